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
         3 * 2^31, 2^53 + 2, 1e300, -1e300, seq(-40, 40, by = 0.37))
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

test_that("periods are whole numbers of samples taken in double precision", {
  t <- c(-9, -4, -1, 0, 0.5, 1, 3, 4, 6, 8, 9)
  # A fractional period acts as its truncation.
  expect_identical(call_rcosine(t, 0.35, 4.7), rcosine(t, 0.35, 4))
  # A period below one sample: the value at zero, NaN elsewhere, no crash.
  expect_identical(call_rcosine(c(0, -0, 1, 0.25, -3), 0.5, 0.5),
                   c(1, 1, NaN, NaN, NaN))
  # A NaN period: NaN everywhere but at time zero.
  expect_identical(call_rcosine(c(0, 1, 4, 2^31), 0.5, NaN),
                   c(1, NaN, NaN, NaN))
  # A period beyond 32 bits keeps its value: scaling times and period by a
  # power of two leaves the pulse unchanged.
  expect_identical(rcosine(t * 2^36, 0.35, 4 * 2^36), rcosine(t, 0.35, 4))
  expect_identical(rcosine(c(2^40, 2^41, -3 * 2^40), 0.5, 2^40), c(0, 0, 0))
})

test_that("the pulse is symmetric in time", {
  t <- c(seq(0.25, 50, by = 0.25), 8 / 0.7, 1e10)
  for (alpha in c(0, 0.35, 0.7, 1)) {
    expect_identical(rcosine(-t, alpha, 8), rcosine(t, alpha, 8))
  }
})

test_that("rejected pulse parameters give the rejection result c(0)", {
  rejected <- list(
    list(alpha = numeric(0), T = 4), list(alpha = c(0.5, 0.5), T = 4),
    list(alpha = 0.5, T = numeric(0)), list(alpha = 0.5, T = c(4, 4)),
    list(alpha = -0.1, T = 4), list(alpha = 1 + .Machine$double.eps, T = 4),
    list(alpha = 0.5, T = 0), list(alpha = 0.5, T = -3),
    list(alpha = 0.5, T = -0), list(alpha = NaN, T = -1)
  )
  for (p in rejected) {
    expect_identical(call_rcosine(c(0, 1, 2), p$alpha, p$T), 0)
    expect_identical(call_rcosine(numeric(0), p$alpha, p$T), 0)
  }
})

test_that("the edges of the parameter ranges are accepted", {
  expect_identical(call_rcosine(numeric(0), 0.5, 4), numeric(0))
  expect_identical(call_rcosine(c(0, 4), -0, 4), c(1, 0))
  expect_identical(call_rcosine(c(0, 4), 1, 4), c(1, 0))
  expect_identical(call_rcosine(c(0, 1), NA_real_, 4), c(1, NA))
  expect_length(call_rcosine(1:5, 0, 1), 5)
})

test_that("inputs are left as they were and results carry no attributes", {
  t <- c(a = 0, b = 1.5, c = 3)
  dim(t) <- 3L
  alpha <- c(roll = 0.35)
  T <- structure(4, units = "samples")
  copies <- list(t, alpha, T)
  result <- call_rcosine(t, alpha, T)
  expect_null(attributes(result))
  expect_identical(list(t, alpha, T), copies)
  expect_null(attributes(rcosine(t, alpha, T)))
})

test_that("rcosine() checks its arguments", {
  bad <- list(
    list(t = "1", alpha = 0.5, T = 4, "`t` must be a numeric vector"),
    list(t = list(1), alpha = 0.5, T = 4, "`t` must be a numeric vector"),
    list(t = TRUE, alpha = 0.5, T = 4, "`t` must be a numeric vector"),
    list(t = 1, alpha = NA, T = 4, "`alpha` must be a single number"),
    list(t = 1, alpha = NaN, T = 4, "`alpha` must be a single number"),
    list(t = 1, alpha = c(0.1, 0.2), T = 4, "`alpha` must be a single number"),
    list(t = 1, alpha = -0.1, T = 4, "`alpha` must be a single number"),
    list(t = 1, alpha = 1.5, T = 4, "`alpha` must be a single number"),
    list(t = 1, alpha = "0.5", T = 4, "`alpha` must be a single number"),
    list(t = 1, alpha = 0.5, T = 4.5, "`T` must be a single whole number"),
    list(t = 1, alpha = 0.5, T = 0, "`T` must be a single whole number"),
    list(t = 1, alpha = 0.5, T = 0.5, "`T` must be a single whole number"),
    list(t = 1, alpha = 0.5, T = NA, "`T` must be a single whole number"),
    list(t = 1, alpha = 0.5, T = Inf, "`T` must be a single whole number"),
    list(t = 1, alpha = 0.5, T = c(4, 8), "`T` must be a single whole number"),
    list(t = 1, alpha = 0.5, T = "4", "`T` must be a single whole number")
  )
  for (case in bad) {
    expect_error(rcosine(case$t, case$alpha, case$T), case[[4]], fixed = TRUE)
  }
  expect_error(rcosine(1, 2, 4), class = "simpleError")
  expect_identical(rcosine(1:3, 0.5, 4L), rcosine(c(1, 2, 3), 0.5, 4))
  expect_identical(rcosine(NA_real_, 0.5, 4), NA_real_)
})
