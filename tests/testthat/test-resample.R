# resample(): a band-limited signal lines up, sample for sample, with the
# same signal at the new rate.

# A sum of sinusoids, at the times t in samples of the original rate, with
# frequencies below `top` cycles per sample; the amplitudes sum to 1.
tones <- function(t, top, complex = FALSE) {
  f <- top * c(0.05, 0.31, 0.62, 0.87)
  a <- c(0.4, 0.3, 0.2, 0.1)
  phase <- c(0.3, 2.1, -1.2, 0.7)
  wave <- if (complex) function(x) exp(1i * x) else cos
  Reduce(`+`, Map(function(f, a, p) a * wave(2 * pi * f * t + p), f, a, phase))
}

test_that("a band-limited signal resampled is the signal at the new rate", {
  n <- 2000
  for (factors in list(c(3, 2), c(2, 3), c(160, 147), c(1, 4), c(5, 1), c(1, 1))) {
    up <- factors[[1]]
    down <- factors[[2]]
    # Well inside both bands: 0.9 of the lower Nyquist rate, in cycles per
    # original sample.
    top <- 0.9 * 0.5 * min(1, up / down)
    for (complex in c(FALSE, TRUE)) {
      x <- tones(seq_len(n) - 1, top, complex)
      y <- resample(x, up, down)
      expect_length(y, ceiling(n * up / down))
      t <- (seq_along(y) - 1) * down / up
      # Away from the ends, where the filter meets the signal's edges.
      m <- 80 * max(up, down) / up
      inner <- t > m & t < n - 1 - m
      # The filter's ripple and attenuation are 1e-4 of the amplitudes'
      # sum, which is 1.
      expect_lt(max(Mod(y - tones(t, top, complex))[inner]), 1e-4)
    }
  }
})

test_that("the default filter attenuates 80 dB with 1e-4 of ripple at any factors", {
  for (factors in list(c(2, 1), c(3, 2), c(7, 11), c(12, 5), c(1, 4), c(160, 147))) {
    up <- factors[[1]]
    down <- factors[[2]]
    h <- tolmaven:::resampling_filter(up, down)
    cutoff <- 0.5 / max(up, down)
    f <- seq(0, 0.5, length.out = 16 * length(h))
    magnitude <- Mod(freq_response(h, f = f)$response)
    expect_lte(max(magnitude[f >= 1.1 * cutoff]), 1e-4)
    expect_lte(max(abs(magnitude[f <= 0.9 * cutoff] - 1)), 1e-4)
  }
})

test_that("factors are reduced, and lengths are ceiling(n * up / down)", {
  set.seed(51)
  x <- rnorm(101)
  expect_identical(resample(x, 6, 4), resample(x, 3, 2))
  expect_identical(resample(x, 7, 7), resample(x, 1, 1))
  for (n in c(0, 1, 2, 7, 100, 101)) {
    for (factors in list(c(3, 2), c(2, 3), c(1, 4), c(147, 160))) {
      expect_length(resample(x[seq_len(n)], factors[[1]], factors[[2]]),
                    ceiling(n * factors[[1]] / factors[[2]]))
    }
  }
  # With up = down, the signal passes with the filter's ripple only.
  expect_lt(max(abs(resample(tones(0:499, 0.4), 2, 2) - tones(0:499, 0.4))[50:450]), 1e-4)
})

test_that("a matrix is resampled column by column, complex signals too", {
  set.seed(52)
  m <- matrix(rnorm(300), 100, dimnames = list(NULL, c("a", "b", "c")))
  y <- resample(m, 3, 2)
  expect_identical(dim(y), c(150L, 3L))
  expect_identical(colnames(y), c("a", "b", "c"))
  for (j in 1:3) expect_identical(y[, j], resample(m[, j], 3, 2))
  z <- complex(real = m[, 1], imaginary = m[, 2])
  expect_equal(resample(z, 2, 3), complex(real = resample(m[, 1], 2, 3),
                                          imaginary = resample(m[, 2], 2, 3)))
})

test_that("given taps are used as they are, their delay taken out", {
  x <- c(1, 2, 3, 4)
  # Linear interpolation by 2: taps of gain 2, delay 1.
  expect_identical(resample(x, 2, 1, h = c(0.5, 1, 0.5)), c(1, 1.5, 2, 2.5, 3, 3.5, 4, 2))
  # Every second sample, through an identity filter of odd length.
  expect_identical(resample(1:9, 1, 2, h = c(0, 0, 1, 0, 0)), c(1, 3, 5, 7, 9))
  # A delay that is not a multiple of down, and taps shorter than the
  # result needs: the outputs past the filtered signal are zeros.
  expect_identical(resample(1:9, 1, 3, h = c(0, 1, 0)), c(1, 4, 7))
  expect_identical(resample(1:3, 4, 1, h = 1), c(1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0))
  expect_identical(resample(1:4, 1, 1, h = c(1, 1)), c(1, 3, 5, 7))
  expect_identical(resample(c(1, 2), 1, 1, h = 1i), c(1i, 2i))
})

test_that("bad arguments stop with the argument's name and what was given", {
  cases <- list(
    list(quote(resample(1:4, 3)), "`down` is missing."),
    list(quote(resample("a", 3, 2)),
         "`x` must be a numeric, logical or complex vector or matrix, not a character vector."),
    list(quote(resample(1:4, 0, 2)), "`up` must be a single whole number, at least 1, not 0."),
    list(quote(resample(1:4, 1.5, 2)), "`up` must be a single whole number, at least 1, not 1.5."),
    list(quote(resample(1:4, 3, c(2, 4))),
         "`down` must be a single whole number, at least 1, not of length 2."),
    list(quote(resample(1:4, 3, NA)), "`down` must be a single whole number, at least 1, not NA."),
    list(quote(resample(1:4, 3, 2, h = numeric(0))),
         "`h` must be NULL or a numeric, logical or complex vector of at least one tap, not of length 0."),
    list(quote(resample(1:4, 3, 2, h = "a")),
         "`h` must be NULL or a numeric, logical or complex vector of at least one tap, not a character vector.")
  )
  expect_errors(cases)
})
