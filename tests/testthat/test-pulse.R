# pulse(): the true pulse at every time, for filter design. The reference
# values come from tools/true-pulses.R (Rmpfr, 256 bits).

true_table <- function() {
  table <- utils::read.csv(test_path("fixtures", "true-pulses.csv"))
  transform(table, alpha = from_hex(alpha), t = from_hex(t))
}

test_that("every tabled value is within 1e-12 of the true pulse", {
  table <- true_table()
  designs <- split(table, table[c("case", "shape", "alpha", "sps")], drop = TRUE)
  for (d in designs) {
    value <- pulse(d$t, d$alpha[1], d$sps[1], d$shape[1])
    error <- abs(value - d$value)
    expect(all(error <= 1e-12),
           sprintf("%s, %s, alpha = %s, sps = %d: off by %.3g at t = %s", d$case[1],
                   d$shape[1], format(d$alpha[1]), d$sps[1], max(error),
                   format(d$t[which.max(error)], digits = 17)))
  }
})

test_that("the designs that defeat the formula get the true pulse", {
  # Each misses a singular time by one rounding: (alpha, sps, shape, t,
  # what the reference formula gives there).
  cases <- list(
    list(0.28, 28, "sqrt", 25), list(0.14, 7, "normal", 25),
    list(0.07, 14, "sqrt", 50), list(0.17, 17, "sqrt", 25),
    list(0.57, 57, "normal", 50), list(0.35, 21, "normal", 30)
  )
  table <- true_table()
  for (case in cases) {
    reference <- switch(case[[3]], sqrt = sqrtrcosine, normal = rcosine)
    formula <- reference(case[[4]], case[[1]], case[[2]])
    true <- table$value[table$alpha == case[[1]] & table$sps == case[[2]] &
                          table$shape == case[[3]] & table$t == case[[4]]]
    expect_length(true, 1L)
    expect_gt(abs(formula - true), 1e-3)
    expect_lt(max(abs(pulse(c(-1, 1) * case[[4]], case[[1]], case[[2]], case[[3]]) - true)),
              1e-12)
  }
})

test_that("away from the singular times pulse() is the reference formula, bit for bit", {
  set.seed(5)
  for (shape in c("sqrt", "normal")) {
    reference <- switch(shape, sqrt = sqrtrcosine, normal = rcosine)
    for (alpha in c(0, 0.1, 0.35, 0.5, 1)) {
      for (sps in c(1, 4, 21)) {
        t <- c(0, -0, round(runif(300, -100, 100), sample(0:3, 300, TRUE)),
               seq(-5 * sps, 5 * sps), NA, NaN, Inf, -Inf, 2^31 + 3, 3 * 2^40)
        s <- singular_times(alpha, sps, shape)
        far <- vapply(t, function(x) !isTRUE(any(abs(abs(x) - s) <= s / 16)), NA)
        expect_same_bits(pulse(t[far], alpha, sps, shape), reference(t[far], alpha, sps))
      }
    }
  }
})

test_that("times so small that the formula would go subnormal give the peak", {
  tiny <- c(5e-324, -5e-324, 2^-1070, 2^-1000)
  expect_identical(pulse(tiny, 0.35, 8, "normal"), rep(1, 4))
  expect_identical(pulse(tiny, 0.35, 8), rep(pulse(0, 0.35, 8), 4))
  expect_identical(pulse(0, 0.5, 8), 1.1366197723675815)
  expect_identical(pulse(c(NA, NaN, Inf, -Inf), 0.35, 8, "normal"), c(NA, NaN, NaN, NaN))
})

test_that("a random scan agrees with high precision to 1e-12", {
  skip_if_not_installed("Rmpfr")
  set.seed(17)
  for (i in 1:40) {
    shape <- sample(c("sqrt", "normal"), 1)
    alpha <- round(runif(1), sample(1:3, 1))
    sps <- sample(c(1:16, 21, 64, 1000), 1)
    s <- singular_times(alpha, sps, shape)
    # Times near a singular time, from one rounding to a few samples away,
    # and anywhere within six symbols.
    near <- if (length(s)) s[2] * (1 + sample(c(-1, 1), 20, TRUE) * 10^-runif(20, 0, 16)) else numeric()
    t <- c(near, -near, runif(20, -6 * sps, 6 * sps))
    error <- abs(pulse(t, alpha, sps, shape) - true_pulse(t, alpha, sps, shape))
    expect(all(error <= 1e-12),
           sprintf("%s, alpha = %s, sps = %d: off by %.3g at t = %.17g", shape,
                   format(alpha), sps, max(error), t[which.max(error)]))
  }
})

test_that("shape takes either name, an abbreviation or the default, and refuses others", {
  t <- c(-8, -3, 0, 2.5, 8)
  sqrt_pulse <- pulse(t, 0.35, 8, "sqrt")
  normal_pulse <- pulse(t, 0.35, 8, "normal")
  expect_false(identical(sqrt_pulse, normal_pulse))
  expect_identical(pulse(t, 0.35, 8), sqrt_pulse)
  for (shape in list("s", "sq", c("sqrt", "normal"), c(a = "sqrt"))) {
    expect_identical(pulse(t, 0.35, 8, shape), sqrt_pulse)
  }
  for (shape in list("n", "norm", c(a = "normal"))) {
    expect_identical(pulse(t, 0.35, 8, shape), normal_pulse)
  }
  must_be <- '`shape` must be one of "sqrt", "normal", not '
  refused <- list(list("x", '"x".'), list("", '"".'), list(NA_character_, "NA."),
                  list(c("sqrt", "sqrt"), "of length 2."),
                  list(factor("sqrt"), 'an object of class "factor".'),
                  list(1, "a double vector."))
  expect_errors(lapply(refused, function(case) {
    list(as.call(list(quote(pulse), quote(t), 0.35, 8, case[[1]])), paste0(must_be, case[[2]]))
  }))
  # The shape is checked before the other arguments, and a good shape
  # leaves their errors as they were.
  expect_error(pulse(t, 2, 8, "x"), paste0(must_be, '"x".'), fixed = TRUE)
  alpha_error <- "`alpha` must be a single number from 0 to 1, not 2."
  for (shape in list("sqrt", "n")) {
    expect_error(pulse(t, 2, 8, shape), alpha_error, fixed = TRUE)
  }
  expect_error(pulse(t, 0.35, shape = "normal"), "`sps` is missing.", fixed = TRUE)
})
