test_that("raised-cosine values for T = 4 match the reference table", {
  # Ten significant digits where sin or cos takes part.
  cases <- data.frame(
    alpha = c(0.5, 0.5, 0.5, 0.5, 0.5, 0, 0.25, 0.25),
    t     = c(1, -1, 2, 3, 5, 2, 9, -9),
    value = c(0.8872360718, 0.8872360718, 0.6002108774, 0.2625037243,
              -0.1225017380, 0.6366197724, 0.07347158171, 0.07347158171)
  )
  for (i in seq_len(nrow(cases))) {
    with(cases[i, ], expect_identical(signif(rcosine(t, alpha, 4), 10), value))
  }
})

test_that("time zero gives 1 and the nonzero multiples of T give exactly 0", {
  expect_identical(rcosine(c(0, -0, 4, -4, 8), 0.5, 4), c(1, 1, 0, 0, 0))
  # alpha = 0.5 puts the singular times at +-T: the zero crossing wins.
  expect_identical(rcosine(c(-8, 8), 0.25, 4), c(0, 0))
  expect_identical(call_rcosine(c(0, 4, 8, 2), NaN, 4), c(1, 0, 0, NaN))
})

test_that("the singular times take the two-point mean, not the limit", {
  expect_identical(signif(rcosine(c(1, -1), 1, 2), 10), rep(0.5000001175, 2))
  expect_identical(signif(rcosine(2, 0.75, 3), 10), 0.3247596027)
  # 21 / 0.7 is 30.000000000000004, so t = 30 takes the formula, whose
  # denominator rounds to exactly zero.
  expect_true(is.infinite(rcosine(30, 0.35, 21)))
})

test_that("rcosine agrees bit for bit with the rules written in plain R", {
  t <- c(-0, 0, 1, -3, 7, 8, 12, 0.5, -0.5, 8.5, 2.75, 1e-3, 4 / 0.9,
         8 / 0.7, -8 / 0.7, 3 / 0.44, 30, NaN, NA, Inf, -Inf,
         5e-324, -5e-324, 2^-1030, 2^31, -2^31, 2^31 - 8, 2^31 + 3,
         3 * 2^31, 2^53 + 2, 1e300, -1e300, seq(-40, 40, by = 0.37),
         # A multiple of 1, 2, 3 and 21 near 2^31, and its neighbours one
         # step of the last bit away, which are not multiples.
         2^31 - 2, 2^31 - 2 + 2^-22, 2^31 - 2 - 2^-22)
  for (alpha in c(0, 0.22, 0.25, 0.35, 0.45, 0.5, 0.75, 1)) {
    for (T in c(1, 3, 4, 8, 21)) {
      expect_same_bits(rcosine(t, alpha, T), rcosine_plain(t, alpha, T))
    }
  }
})

test_that("fractional times take the formula, not a zero crossing", {
  expect_identical(signif(rcosine(c(0.5, -0.5), 0.25, 4), 10),
                   rep(0.9736060455, 2))
  expect_identical(signif(rcosine(c(8.5, -8.5), 0.25, 4), 10),
                   rep(0.04358719352, 2))
  expect_true(all(rcosine(c(0.1, 0.9, 4.5, 7.999), 0.3, 4) != 0))
  # A singular time whose truncation is a multiple of T takes the two-point
  # mean, close to the limit (pi / 4) sinc(1 / (2 alpha)).
  singular <- 4 / 0.9
  limit <- pi / 4 * sin(pi / 0.9) / (pi / 0.9)
  expect_equal(rcosine(singular, 0.45, 4), limit, tolerance = 1e-4)
})

test_that("NA, NaN and infinite times give NA or NaN, whatever the period", {
  for (T in c(1, 2, 3, 4, 8)) {
    expect_identical(rcosine(c(NA, NaN, Inf, -Inf), 0.35, T),
                     c(NA, NaN, NaN, NaN))
  }
})

test_that("the pulse is symmetric in time", {
  t <- c(seq(0.25, 50, by = 0.25), 8 / 0.7, 1e10)
  for (alpha in c(0, 0.35, 0.7, 1)) {
    expect_identical(rcosine(-t, alpha, 8), rcosine(t, alpha, 8))
  }
})

test_that("the period is taken in double precision, not through 32 bits", {
  t <- c(-9, -4, -1, 0, 0.5, 1, 3, 4, 6, 8, 9)
  # A period below one sample: the value at zero, NaN elsewhere, no crash.
  expect_identical(call_rcosine(c(0, -0, 1, 0.25, -3), 0.5, 0.5),
                   c(1, 1, NaN, NaN, NaN))
  # A period beyond 32 bits keeps its value: scaling times and period by a
  # power of two leaves the pulse unchanged.
  expect_identical(rcosine(t * 2^36, 0.35, 4 * 2^36), rcosine(t, 0.35, 4))
  expect_identical(rcosine(c(2^40, 2^41, -3 * 2^40), 0.5, 2^40), c(0, 0, 0))
})
