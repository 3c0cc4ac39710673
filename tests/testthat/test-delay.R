# fractional_delay_taps(): the delay and the accuracy it states, checked on
# the taps' responses summed directly.

# The error |H(f) - exp(-2i pi f delay)| of taps h at the frequencies f,
# by direct sums.
delay_errors <- function(h, delay, f) {
  j <- seq_along(h) - 1
  response <- as.vector(exp(-2i * pi * outer(f, j)) %*% h)
  Mod(response - exp(-2i * pi * f * delay))
}

test_that("the taps delay every sinusoid of the band by K - 1 + fraction within the stated accuracy", {
  set.seed(1)
  # (bandwidth, attenuation): narrow and wide bands, loose and tight.
  designs <- rbind(c(0.1, 40), c(0.25, 60), c(0.4, 80), c(0.45, 120), c(0.3, 20))
  for (i in seq_len(nrow(designs))) {
    bandwidth <- designs[i, 1]
    attenuation <- designs[i, 2]
    delta <- 10^(-attenuation / 20)
    # Fractions off the design's grid of 1/32, and the extremes.
    fractions <- c(0, 1 / 64, runif(6), 0.5, 1 - 2^-20)
    f <- c(seq(-bandwidth, bandwidth, length.out = 801), runif(50, -bandwidth, bandwidth))
    lengths <- numeric(0)
    for (fraction in fractions) {
      h <- fractional_delay_taps(fraction, bandwidth, attenuation)
      half <- length(h) / 2
      expect_identical(attr(h, "delay"), half - 1 + fraction)
      expect_lte(max(delay_errors(h, attr(h, "delay"), f)), delta,
                 label = sprintf("error at B = %g, A = %g, fraction %g", bandwidth, attenuation, fraction))
      lengths <- c(lengths, length(h))
    }
    # One length whatever the fraction.
    expect_length(unique(lengths), 1)
  }
  # The defaults: 27 taps a side.
  expect_length(fractional_delay_taps(0.5), 54)
})

test_that("a fraction of 0 is the unit impulse exactly, and 1 - fraction mirrors fraction", {
  h <- fractional_delay_taps(0, 0.3, 60)
  half <- length(h) / 2
  expect_identical(as.vector(h), replace(numeric(2 * half), half, 1))
  for (fraction in c(0.1, 0.25, 0.5)) {
    a <- fractional_delay_taps(fraction, 0.3, 60)
    b <- fractional_delay_taps(1 - fraction, 0.3, 60)
    # Tap j of one is tap 2K - 1 - j of the other, shifted by a sample.
    expect_equal(as.vector(a[-1]), rev(as.vector(b[-length(b)])), tolerance = 1e-14)
  }
})

test_that("bad fractional-delay arguments stop with a message naming them", {
  cases <- list(
    list(quote(fractional_delay_taps()), "`fraction` is missing."),
    list(quote(fractional_delay_taps(1)), "`fraction` must be a single number from 0 to 1 (1 excluded), not 1."),
    list(quote(fractional_delay_taps(-0.1)), "`fraction` must be a single number from 0 to 1 (1 excluded), not -0.1."),
    list(quote(fractional_delay_taps(c(0.1, 0.2))), "`fraction` must be a single number from 0 to 1 (1 excluded), not of length 2."),
    list(quote(fractional_delay_taps(0.5, bandwidth = 0.5)), "`bandwidth` must be a single number between 0 and 1/2, not 0.5."),
    list(quote(fractional_delay_taps(0.5, bandwidth = "a")), "`bandwidth` must be a single number between 0 and 1/2, not a character vector."),
    list(quote(fractional_delay_taps(0.5, attenuation = 130)), "`attenuation` must be a single number of dB from 20 to 120, not 130."),
    list(quote(fractional_delay_taps(0.5, bandwidth = 0.4999, attenuation = 120)), "A fractional delay within 120 dB up to 0.4999 cycles per sample needs more than 10000 taps.")
  )
  expect_errors(cases)
})
