test_that("time zero gives the peak 1 - alpha + 4 alpha / pi", {
  expect_identical(sqrtrcosine(c(0, -0), 0, 8), c(1, 1))
  expect_identical(sqrtrcosine(c(0, -0), 0.5, 8), rep(1.1366197723675815, 2))
  expect_identical(sqrtrcosine(c(0, -0), 1, 8), rep(1.2732395447351628, 2))
})

test_that("the singular times +-T / (4 alpha) take the closed-form limit", {
  expect_identical(signif(sqrtrcosine(c(4, -4), 0.5, 8), 5), rep(0.57863, 2))
  expect_identical(signif(sqrtrcosine(c(8, -8), 0.25, 8), 5), rep(-0.064237, 2))
  expect_equal(sqrtrcosine(c(2, -2), 1, 8), c(1, 1), tolerance = 1e-15)
  # Only the exact double: one step above, the denominator rounds to zero.
  singular <- 3 / 0.88
  expect_identical(singular, 3.409090909090909)
  expect_true(is.finite(sqrtrcosine(singular, 0.22, 3)))
  expect_true(is.infinite(sqrtrcosine(3.4090909090909096, 0.22, 3)))
})

test_that("alpha = 0 gives sin(pi u) / (pi u) with no sample snapped to zero", {
  value <- sqrtrcosine(c(8, -8, 16, -16), 0, 8)
  expect_identical(signif(value, 2), c(3.9e-17, 3.9e-17, -3.9e-17, -3.9e-17))
  # The infinite singular times are reached only by infinite times.
  expect_identical(sqrtrcosine(c(Inf, -Inf), 0, 8), c(NaN, NaN))
})

test_that("special times and parameters give NaN where the formula does", {
  expect_identical(sqrtrcosine(c(NA, NaN, Inf, -Inf), 0.35, 8), c(NA, NaN, NaN, NaN))
  # A time so small that t / T is zero: 0 / 0.
  expect_identical(sqrtrcosine(5e-324, 0.35, 8), NaN)
  # A period below one sample: the peak at zero, NaN elsewhere.
  peak <- sqrtrcosine(0, 0.35, 8)
  expect_identical(call_sqrtrcosine(c(0, -0, 1, Inf, NaN), 0.35, 0.5),
                   c(peak, peak, NaN, NaN, NaN))
  # A NaN roll-off spoils every element, time zero included.
  expect_identical(call_sqrtrcosine(c(0, 1, 2), NaN, 8), rep(NaN, 3))
})

test_that("sqrtrcosine agrees bit for bit with the formula written in plain R", {
  t <- c(-0, 0, 1, -3, 4, -4, 7, 8, 12, 0.5, 2.75, 1e-3, 3 / 0.88,
         3.4090909090909096, 8 / 1.4, 2, 30, NaN, NA, Inf, -Inf, 5e-324,
         2^31, -2^31, 2^53 + 2, 1e300, -1e300, seq(-40, 40, by = 0.37))
  for (alpha in c(0, 0.22, 0.25, 0.35, 0.5, 0.75, 1)) {
    for (T in c(1, 3, 4, 8, 21)) {
      expect_same_bits(sqrtrcosine(t, alpha, T), sqrtrcosine_plain(t, alpha, T))
    }
  }
})

test_that("the square-root pulse is symmetric in time", {
  t <- c(seq(0.25, 50, by = 0.25), 8 / 1.4, 1e10)
  for (alpha in c(0, 0.35, 0.7, 1)) {
    expect_identical(sqrtrcosine(-t, alpha, 8), sqrtrcosine(t, alpha, 8))
  }
})
