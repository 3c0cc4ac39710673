test_that("sinc is 1 at both zeros and sin(x) / x elsewhere", {
  expect_identical(sinc(c(0, -0)), c(1, 1))
  expect_identical(sinc(numeric(0)), numeric(0))
  # A subnormal takes the quotient, which is exactly 1.
  expect_identical(sinc(c(5e-324, -5e-324, 2^-1074 * 3)), c(1, 1, 1))
  # Multiples of pi are not snapped to zero.
  expect_gt(sinc(pi), 0)
  expect_identical(signif(sinc(pi), 2), 3.9e-17)
  expect_equal(sinc(c(pi / 2, -pi / 2)), c(2 / pi, 2 / pi), tolerance = 1e-15)
})

test_that("NA, NaN and infinities give NA or NaN, without a warning", {
  warned <- FALSE
  withCallingHandlers(
    value <- sinc(c(NA, NaN, Inf, -Inf)),
    warning = function(w) warned <<- TRUE
  )
  expect_identical(value, c(NA, NaN, NaN, NaN))
  expect_false(warned)
})

test_that("sinc agrees bit for bit with sin(x) / x in plain R", {
  set.seed(7)
  x <- c(-0, 0, pi, -pi, pi / 2, 1e-300, 5e-324, 1e300, -1e300, 2^31,
         NaN, NA, Inf, -Inf, runif(500, -100, 100), rnorm(500, sd = 1e-6))
  expect_same_bits(sinc(x), sinc_plain(x))
})

test_that("sinc keeps the length and order of x", {
  expect_identical(rev(sinc(1:10)), sinc(10:1))
  expect_null(attributes(call_sinc(matrix(c(1, 2, 0, 4), 2))))
})

test_that("sinc() takes numeric vectors only", {
  expect_identical(sinc(1:3), call_sinc(c(1, 2, 3)))
  for (bad in list("1", TRUE, list(1), NULL, 1i)) {
    expect_error(sinc(bad), "`x` must be a numeric vector", fixed = TRUE)
  }
  expect_error(call_sinc("1"), "not compatible with requested type", fixed = TRUE)
})
