# remez() and firls() against scipy's taps for the same designs
# (fixtures/scipy-designs.json, written by tools/scipy-design-references.py
# with the designs of scipy's own tests among them), against their
# definitions where scipy has no design, and their errors.

scipy_designs <- jsonlite::fromJSON(test_path("fixtures", "scipy-designs.json"),
                                    simplifyVector = FALSE)

# A fixture case as the arguments of our function.
design_call <- function(f, case) {
  f(case$n, unlist(case$bands), unlist(case$desired),
    weight = if (!is.null(case$weight)) unlist(case$weight),
    fs = if (is.null(case$fs)) 1 else case$fs,
    type = if (is.null(case$type)) "bandpass" else case$type)
}

case_label <- function(case) {
  sprintf("%s n = %d, bands %s", if (is.null(case$type)) "bandpass" else case$type,
          case$n, paste(unlist(case$bands), collapse = " "))
}

test_that("remez() gives scipy's taps and ripple on the same designs", {
  for (case in scipy_designs$remez) {
    h <- design_call(remez, case)
    expect_length(h, case$n)
    expect_lte(max(abs(as.vector(h) - unlist(case$taps))), 1e-6, label = case_label(case))
    expect_lte(abs(attr(h, "ripple") - case$ripple), 1e-6, label = case_label(case))
  }
})

test_that("remez() taps have the symmetry of their type, and fs only rescales the bands", {
  cases <- list(
    list(20, c(0, 0.2, 0.3, 0.5), 1:0, "bandpass", 1),
    list(21, c(0, 0.2, 0.3, 0.5), 1:0, "bandpass", 1),
    list(20, c(0.05, 0.45), 1, "hilbert", -1),
    list(21, c(0.05, 0.45), 1, "hilbert", -1),
    list(20, c(0, 0.45), 1, "differentiator", -1),
    list(21, c(0, 0.45), 1, "differentiator", -1)
  )
  for (case in cases) {
    h <- as.vector(remez(case[[1]], case[[2]], case[[3]], type = case[[4]]))
    expect_equal(h, case[[5]] * rev(h), tolerance = 1e-13, label = case[[4]])
    # 48 kHz and the same edges in hertz: the same doubles after division.
    expect_identical(remez(case[[1]], case[[2]] * 48000, case[[3]], fs = 48000,
                           type = case[[4]]),
                     remez(case[[1]], case[[2]], case[[3]], type = case[[4]]))
  }
})

test_that("remez() takes a desired amplitude per band edge, linear across the band", {
  # Constant per edge is the design per band.
  expect_identical(remez(41, c(0, 0.2, 0.25, 0.5), c(1, 1, 0, 0)),
                   remez(41, c(0, 0.2, 0.25, 0.5), c(1, 0)))
  # A sloped passband: the error, evaluated on a grid finer than the
  # design's, reaches the ripple and exceeds it only between the design's
  # grid points.
  h <- remez(61, c(0, 0.3, 0.35, 0.5), c(1, 0.5, 0, 0))
  f <- seq(0, 0.3, length.out = 3001)
  amplitude <- Re(freq_response(h, f = f)$response * exp(2i * pi * f * 30))
  error <- abs(amplitude - (1 - 0.5 * f / 0.3))
  expect_lte(max(error), attr(h, "ripple") * (1 + 1e-2))
  expect_gte(max(error), attr(h, "ripple") * (1 - 1e-3))
})

test_that("a design that cannot converge stops with a classed error saying why", {
  cases <- list(
    # Fewer exchanges than the design needs.
    list(quote(remez(101, c(0, 0.2, 0.25, 0.5), c(1, 0), max_iterations = 3)),
         "iterations", "did not converge in 3 iterations"),
    # A ripple below what doubles resolve (scipy fails here too).
    list(quote(remez(201, c(0, 0.1, 0.4, 0.5), c(1, 0))), "alternation",
         "fewer alternations"),
    # Fewer grid points in the bands than the reference needs.
    list(quote(remez(101, c(0, 0.001, 0.002, 0.003), c(1, 0))), "grid",
         "too few grid points")
  )
  for (case in cases) {
    err <- expect_error(eval(case[[1]]), class = "tolmaven_error_design")
    expect_s3_class(err, "tolmaven_error")
    expect_identical(err$outcome, case[[2]])
    expect_match(conditionMessage(err), case[[3]], fixed = TRUE)
    expect_identical(conditionCall(err), case[[1]])
  }
  err <- expect_error(remez(101, c(0, 0.2, 0.25, 0.5), c(1, 0), max_iterations = 3))
  expect_identical(err$iterations, 3L)
  expect_gt(err$ripple, 0)
})

test_that("firls() gives scipy's taps on the same designs", {
  for (case in scipy_designs$firls) {
    h <- design_call(firls, case)
    expect_lte(max(abs(h - unlist(case$taps))), 1e-10, label = case_label(case))
  }
})

test_that("firls() solves the least-squares problem where the bands leave it undetermined", {
  # scipy's rank-deficient cases (its fs = 2): the normal equations are
  # singular to working precision, so the taps are one of many that fit
  # the bands to rounding; each fits them.
  for (case in list(list(21, c(0, 0.1, 0.9, 1)), list(101, c(0, 0.01, 0.99, 1)))) {
    h <- firls(case[[1]], case[[2]], c(1, 1, 0, 0), fs = 2)
    pass <- Mod(freq_response(h, f = seq(0, case[[2]][2], length.out = 200), fs = 2)$response)
    stop <- Mod(freq_response(h, f = seq(case[[2]][3], 1, length.out = 200), fs = 2)$response)
    expect_lte(max(abs(pass - 1)), 1e-7)
    expect_lte(max(stop), 1e-7)
  }
})

# The least-squares taps from Gauss-Legendre quadrature of the error over
# each band (exact for these trigonometric polynomials), for the types
# scipy does not design.
gauss_legendre <- function(k) {
  j <- seq_len(k - 1)
  jacobi <- matrix(0, k, k)
  jacobi[cbind(j, j + 1)] <- jacobi[cbind(j + 1, j)] <- j / sqrt(4 * j^2 - 1)
  e <- eigen(jacobi, symmetric = TRUE)
  list(x = e$values, w = 2 * e$vectors[1, ]^2)
}

quadrature_least_squares <- function(n, bands, desired, weight, type) {
  antisymmetric <- type != "bandpass"
  odd <- n %% 2 == 1
  nu <- if (odd) 2 * (if (antisymmetric) seq_len((n - 1) / 2) else seq_len((n + 1) / 2) - 1) else 2 * seq_len(n / 2) - 1
  basis <- function(f) if (antisymmetric) sin(pi * outer(f, nu)) else cos(pi * outer(f, nu))
  q <- gauss_legendre(2 * n + 20)
  gram <- 0
  v <- 0
  for (b in seq_len(length(bands) / 2)) {
    lo <- bands[2 * b - 1]
    hi <- bands[2 * b]
    f <- (lo + hi) / 2 + (hi - lo) / 2 * q$x
    w <- q$w * (hi - lo) / 2 * weight[b]
    d <- desired[2 * b - 1] + (desired[2 * b] - desired[2 * b - 1]) * (f - lo) / (hi - lo)
    if (type == "differentiator") d <- d * f
    phi <- basis(f)
    gram <- gram + crossprod(phi * w, phi)
    v <- v + crossprod(phi * w, d)
  }
  c <- drop(solve(gram, v))
  if (!antisymmetric) {
    if (odd) return(c(rev(c[-1] / 2), c[[1]], c[-1] / 2))
    return(c(rev(c / 2), c / 2))
  }
  if (odd) c(rev(c / 2), 0, -c / 2) else c(rev(c / 2), -c / 2)
}

test_that("firls() minimises the integrated squared error for every type and parity", {
  cases <- list(
    list(30, c(0, 0.2, 0.3, 0.5), c(1, 1, 0, 0), c(1, 4), "bandpass"),
    list(31, c(0, 0.1, 0.15, 0.35, 0.4, 0.5), c(0, 0, 1, 0.5, 0, 0), c(3, 1, 3), "bandpass"),
    list(31, c(0.05, 0.45), c(1, 1), 1, "hilbert"),
    list(30, c(0.05, 0.5), c(1, 1), 1, "hilbert"),
    list(31, c(0, 0.4), c(1, 1), 1, "differentiator"),
    list(24, c(0, 0.3, 0.4, 0.5), c(2, 2, 0, 0), c(1, 10), "differentiator")
  )
  for (case in cases) {
    h <- firls(case[[1]], case[[2]], case[[3]], weight = case[[4]], type = case[[5]])
    expect_equal(h, quadrature_least_squares(case[[1]], case[[2]], case[[3]], case[[4]], case[[5]]),
                 tolerance = 1e-9, label = paste(case[[5]], case[[1]]))
  }
  # One value per band is that value at both edges.
  expect_identical(firls(21, c(0, 0.2, 0.3, 0.5), c(1, 0)),
                   firls(21, c(0, 0.2, 0.3, 0.5), c(1, 1, 0, 0)))
})

test_that("bad arguments stop with the argument's name and what was given", {
  cases <- list(
    list(quote(remez(0, c(0, 0.5), 1)), "`n` must be a single whole number, at least 1, not 0."),
    list(quote(remez(1, c(0.1, 0.4), 1, type = "hilbert")),
         "`n` must be a single whole number, at least 2, not 1."),
    list(quote(remez(11, c(0, 0.3, 0.2, 0.5), 1:0)),
         "`bands` must be increasing band edges from 0 to fs / 2 = 0.5, in pairs, not c(0, 0.3, 0.2, 0.5)."),
    list(quote(remez(11, c(0, 0.3, 0.3, 0.5), 1:0)),
         "`bands` must be increasing band edges from 0 to fs / 2 = 0.5, in pairs, not c(0, 0.3, 0.3, 0.5)."),
    list(quote(remez(11, c(0, 0.3, 0.4), 1:0)),
         "`bands` must be increasing band edges from 0 to fs / 2 = 0.5, in pairs, not c(0, 0.3, 0.4)."),
    list(quote(remez(11, c(0, 3000, 4000, 6000), 1:0, fs = 8000)),
         "`bands` must be increasing band edges from 0 to fs / 2 = 4000, in pairs, not c(0, 3000, 4000, 6000)."),
    list(quote(remez(11, c(0, 0.3, 0.4, 0.5), 1:3)),
         "`desired` must be finite numbers, one per band (2) or one per band edge (4), not c(1, 2, 3)."),
    list(quote(remez(11, c(0, 0.3, 0.4, 0.5), c(1, NA))),
         "`desired` must be finite numbers, one per band (2) or one per band edge (4), not c(1, NA)."),
    list(quote(remez(11, c(0, 0.3, 0.4, 0.5), 1:0, weight = c(1, 0))),
         "`weight` must be 2 positive numbers, one per band, not c(1, 0)."),
    list(quote(remez(11, c(0, 0.3, 0.4, 0.5), 1:0, fs = -1)),
         "`fs` must be a single positive finite number, not -1."),
    list(quote(remez(11, c(0, 0.3, 0.4, 0.5), 1:0, type = "lowpass")),
         '`type` must be one of "bandpass", "differentiator", "hilbert", not "lowpass".'),
    list(quote(remez(11, c(0, 0.3, 0.4, 0.5), 1:0, grid_density = 0)),
         "`grid_density` must be a single whole number, at least 1, not 0."),
    list(quote(remez(11, c(0, 0.3, 0.4, 0.5))), "`desired` is missing."),
    list(quote(firls(11, c(0, 0.3, 0.2, 0.5), c(1, 1, 0, 0))),
         "`bands` must be nondecreasing band edges from 0 to fs / 2 = 0.5, in pairs, not c(0, 0.3, 0.2, 0.5)."),
    list(quote(firls(11, c(0, 0.3, 0.3, 0.3), c(1, 1, 0, 0))),
         "`bands` must be nondecreasing band edges from 0 to fs / 2 = 0.5, in pairs, not c(0, 0.3, 0.3, 0.3)."),
    list(quote(firls(11, list(0, 0.5), c(1, 1))),
         "`bands` must be nondecreasing band edges from 0 to fs / 2 = 0.5, in pairs, not a list.")
  )
  expect_errors(cases)
})
