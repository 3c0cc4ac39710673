# kaiser_window() against its formula, and lowpass() designs checked on
# their own frequency responses.

test_that("the Kaiser window is its Bessel-function formula", {
  for (n in c(1, 2, 7, 64, 101)) {
    for (beta in c(0, 0.5, 5, 12, 40)) {
      k <- seq_len(n) - 1
      r <- if (n == 1) 0 else 2 * k / (n - 1) - 1
      expected <- besselI(beta * sqrt(1 - r^2), 0) / besselI(beta, 0)
      w <- kaiser_window(n, beta)
      expect_equal(w, expected, tolerance = 1e-13)
      expect_identical(w, rev(w))
    }
  }
  expect_identical(kaiser_window(5, 0), rep(1, 5))
  # exp(800) overflows; the scaled Bessel functions do not.
  w <- kaiser_window(9, 800)
  expect_true(all(is.finite(w)))
  expect_identical(w[5], 1)
  expect_equal(w[1], 1 / besselI(800, 0, expon.scaled = TRUE) * exp(-800))
})

test_that("designs meet their attenuation and transition on their responses", {
  designs <- rbind(
    c(cutoff = 0.1, transition = 0.04, attenuation = 60),
    c(0.25, 0.05, 40),
    c(0.05, 0.01, 80),
    c(0.2, 0.1, 30),
    c(1 / 6, 1 / 30, 80),
    c(0.4, 0.02, 100),
    c(0.02, 0.02, 20),
    c(0.3, 0.15, 50)
  )
  for (i in seq_len(nrow(designs))) {
    s <- designs[i, ]
    h <- lowpass(s[[1]], s[[2]], s[[3]])
    m <- length(h)
    expect_identical(m %% 2, 1)
    expect_identical(h, rev(h))
    # Kaiser's length, or more where the check asked for more.
    estimate <- ceiling((s[[3]] - 8) / (2.285 * 2 * pi * s[[2]])) + 1
    expect_gte(m, estimate)
    # The response on a grid finer than the check's own, by direct sums.
    f <- seq(0, 0.5, length.out = 20 * m)
    magnitude <- Mod(freq_response(h, f = f)$response)
    delta <- 10^(-s[[3]] / 20)
    pass <- f <= s[[1]] - s[[2]] / 2
    stop <- f >= s[[1]] + s[[2]] / 2
    expect_lte(max(abs(magnitude[pass] - 1)), delta * 1.01)
    expect_lte(max(20 * log10(magnitude[stop])), -s[[3]] + 0.1)
    # Down about 6 dB at the cutoff, the middle of the transition.
    expect_equal(Mod(freq_response(h, f = s[[1]])$response), 0.5, tolerance = 0.02)
  }
  # Where Kaiser's estimate suffices it is the length: 92 made odd.
  expect_length(lowpass(0.1, 0.04, 60), 93)
})

test_that("the taps are the windowed ideal response", {
  for (case in list(c(60, 0.1102 * (60 - 8.7)),
                    c(40, 0.5842 * (40 - 21)^0.4 + 0.07886 * (40 - 21)), c(15, 0))) {
    h <- lowpass(0.125, 0.05, case[[1]])
    m <- length(h)
    t <- seq_len(m) - 1 - (m - 1) / 2
    ideal <- ifelse(t == 0, 0.25, sin(2 * pi * 0.125 * t) / (pi * t))
    expect_equal(h, ideal * kaiser_window(m, case[[2]]), tolerance = 1e-14)
  }
})

test_that("bad arguments stop with the argument's name and what was given", {
  cases <- list(
    list(quote(kaiser_window(0, 1)), "`n` must be a single whole number, at least 1, not 0."),
    list(quote(kaiser_window(4, -1)), "`beta` must be a single finite number, 0 or more, not -1."),
    list(quote(kaiser_window(4)), "`beta` is missing."),
    list(quote(lowpass(0.5, 0.1)), "`cutoff` must be a single number between 0 and 1/2, not 0.5."),
    list(quote(lowpass("a", 0.1)),
         "`cutoff` must be a single number between 0 and 1/2, not a character vector."),
    list(quote(lowpass(0.1, 0.3)),
         "`transition` must be a single positive number, the band within (0, 1/2) around `cutoff`, not 0.3."),
    list(quote(lowpass(0.1, 0)),
         "`transition` must be a single positive number, the band within (0, 1/2) around `cutoff`, not 0."),
    list(quote(lowpass(0.1, 0.01, Inf)),
         "`attenuation` must be a single finite number of dB, at least 1, not Inf."),
    list(quote(lowpass(0.1, 1e-9)), "The design needs more than 1e+07 taps."),
    list(quote(lowpass(0.1)), "`transition` is missing.")
  )
  expect_errors(cases)
})
