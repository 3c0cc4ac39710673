# resample_ratio() and ratio_stream(): any ratio, at the stated accuracy
# (passband error and images within 10^(-A / 20)), on tones and on white
# noise; the stream's joined blocks are the whole call's bits.

# Ratios down and up, near 1 (a clock's offset in ppm) and far from it.
ratios <- c(44100 / 48000.3, 48000.3 / 44100, 1 + 50e-6, 1 - 50e-6, 0.25, 3.7)

# The times of the outputs of a call, in input samples, and those far
# enough from the signal's ends (n samples) for every tap to meet it.
output_times <- function(y, ratio) (seq_len(NROW(y)) - 1) * (1 / ratio)
inner <- function(t, n, ratio) {
  reach <- 40 / min(1, ratio)
  t > reach & t < n - 1 - reach
}

test_that("a tone below 0.8 of the lower Nyquist rate comes through within 10^(-A/20)", {
  n <- 3000
  for (ratio in ratios) {
    nyquist <- 0.5 * min(1, ratio)
    for (attenuation in c(80, 50)) {
      for (f in c(0.02, 0.4, 0.79) * nyquist) {
        for (complex in c(FALSE, TRUE)) {
          wave <- if (complex) function(t) exp(1i * (2 * pi * f * t + 0.3)) else
            function(t) cos(2 * pi * f * t + 0.3)
          y <- resample_ratio(wave(0:(n - 1)), ratio, attenuation)
          t <- output_times(y, ratio)
          keep <- inner(t, n, ratio)
          expect_true(sum(keep) > n * min(1, ratio) / 2)
          # The error holds the passband's and every image's: each
          # within 10^(-A / 20) of the tone's amplitude, 1.
          expect_lte(max(Mod(y - wave(t))[keep]), 10^(-attenuation / 20),
                     label = sprintf("ratio %.7g, %g dB, f %.4g, complex %s", ratio,
                                     attenuation, f, complex))
        }
      }
    }
  }
})

test_that("a tone at or above the lower Nyquist rate is attenuated by A dB", {
  n <- 6000
  for (ratio in c(44100 / 48000.3, 1 - 50e-6, 0.25, 1 / sqrt(2))) {
    nyquist <- 0.5 * min(1, ratio)
    for (attenuation in c(80, 50)) {
      for (f in c(1, 1.004, 1.1, 1.9) * nyquist) {
        if (f >= 0.5) next
        y <- resample_ratio(cos(2 * pi * f * (0:(n - 1)) + 0.3), ratio, attenuation)
        keep <- inner(output_times(y, ratio), n, ratio)
        expect_lte(max(abs(y[keep])), 10^(-attenuation / 20),
                   label = sprintf("ratio %.7g, %g dB, f %.4g", ratio, attenuation, f))
      }
    }
  }
})

# A periodic signal of period N made of the DFT bins `bins` with the
# complex amplitudes `a`: its value at any time t is the sum itself.
periodic <- function(t, bins, a, N) {
  out <- complex(length(t))
  for (j in split(seq_along(bins), ceiling(seq_along(bins) / 200))) {
    out <- out + as.vector(exp(2i * pi * outer(t, bins[j]) / N) %*% a[j])
  }
  out
}

test_that("white noise: the passband comes through, and what lies above the Nyquist rate does not alias", {
  set.seed(61)
  N <- 2048
  for (ratio in ratios) {
    nyquist <- 0.5 * min(1, ratio)
    for (complex in c(FALSE, TRUE)) {
      # White noise in every bin below 0.8 of the lower Nyquist rate and,
      # where the rate falls, above it, where it would alias.
      positive <- seq_len(N / 2 - 1)
      pass <- c(0, positive[positive / N < 0.8 * nyquist])
      stop <- positive[positive / N >= nyquist]
      if (complex) {
        pass <- c(-rev(pass[-1]), pass)
        stop <- c(-rev(stop), stop)
      }
      gaussian <- function(k) complex(real = rnorm(k), imaginary = rnorm(k))
      a_pass <- gaussian(length(pass))
      a_stop <- gaussian(length(stop))
      samples <- 0:(4 * N - 1)
      x <- periodic(samples, pass, a_pass, N) + periodic(samples, stop, a_stop, N)
      if (!complex) x <- Re(x)
      y <- resample_ratio(x, ratio)
      t <- output_times(y, ratio)
      keep <- t > N & t < 3 * N
      expected <- periodic(t[keep], pass, a_pass, N)
      if (!complex) expected <- Re(expected)
      rms <- function(v) sqrt(mean(Mod(v)^2))
      expect_lte(rms(y[keep] - expected) / rms(x), 1e-4,
                 label = sprintf("ratio %.7g, complex %s", ratio, complex))
    }
  }
})

test_that("output k is at k / ratio: as many outputs as times before the end", {
  # n, ratio, outputs
  cases <- list(
    list(10, 2, 20), list(10, 0.5, 5), list(11, 0.5, 6), list(10000, 1 + 50e-6, 10001),
    list(10000, 1 - 50e-6, 10000), list(48000, 44100 / 48000.3, 44100), list(1, 0.01, 1),
    list(0, 3.7, 0), list(7, 1e3, 7000)
  )
  for (case in cases) {
    expect_length(resample_ratio(numeric(case[[1]]), case[[2]]), case[[3]])
  }
  # Ratio 1 and 2: outputs on the samples are the samples, within the
  # passband's ripple, for a band-limited signal.
  x <- cos(2 * pi * 0.05 * (0:999))
  for (ratio in c(1, 2)) {
    y <- resample_ratio(x, ratio)
    on_samples <- seq(1, length(y), by = ratio)
    keep <- 100:800
    expect_lte(max(abs(y[on_samples] - x)[keep]), 1e-4)
  }
  m <- cbind(a = x, b = -x)
  y <- resample_ratio(m, 0.8)
  expect_identical(colnames(y), c("a", "b"))
  expect_identical(y[, "b"], resample_ratio(-x, 0.8))
  expect_identical(resample_ratio(c(TRUE, FALSE, TRUE), 1.5),
                   resample_ratio(c(1, 0, 1), 1.5))
})

test_that("a ratio stream's joined outputs are resample_ratio() of the whole, for any cuts", {
  set.seed(62)
  for (ratio in c(ratios, 0.01, 50)) {
    for (shape in c("real", "complex", "matrix")) {
      n <- 1500
      x <- spread_doubles(n)
      if (shape == "complex") x <- complex(real = x, imaginary = spread_doubles(n))
      if (shape == "matrix") x <- cbind(a = x, b = spread_doubles(n))
      s <- ratio_stream(ratio, attenuation = 60)
      expected <- resample_ratio(x, ratio, attenuation = 60)
      for (trial in 1:3) {
        cuts <- sort(c(sample(n, trial * 4, replace = TRUE), 1, n, n))
        expect_identical_bits(resampled_in_blocks(s, x, cuts), expected,
                              info = sprintf("ratio %.7g, %s, cuts %s", ratio, shape,
                                             paste(cuts, collapse = " ")))
      }
    }
  }
  # Blocks shorter than the interpolators, from the first sample on.
  x <- spread_doubles(200)
  expect_identical_bits(resampled_in_blocks(ratio_stream(0.3), x, 2:200), resample_ratio(x, 0.3))
})

test_that("a ratio stream is a value that saveRDS() keeps, and refuses what it did not make", {
  set.seed(63)
  x <- complex(real = rnorm(3000), imaginary = rnorm(3000))
  s <- ratio_stream(1 + 50e-6)
  first <- resample_block(s, x[1:1000])
  path <- tempfile(fileext = ".rds")
  on.exit(unlink(path))
  saveRDS(first$stream, path)
  resumed <- resample_block(readRDS(path), x[-(1:1000)])
  expect_identical_bits(c(first$y, resumed$y, resample_flush(resumed$stream)$y),
                        resample_ratio(x, 1 + 50e-6))
  expect_output(print(first$stream), "<ratio_stream> ratio 1.00005, 80 dB")
  flushed <- resample_flush(first$stream)$stream
  expect_identical(flushed[c("history", "seen")], s[c("history", "seen")])

  moved <- first$stream
  moved$emitted <- moved$emitted - 1
  short <- first$stream
  short$history <- short$history[-1]
  banked <- first$stream
  banked$bank <- banked$bank[-1]
  state <- paste("`stream` holds a state that ratio_stream() does not make: its bank,",
                 "rates, held samples or place in the signal were changed.")
  cases <- list(
    list(quote(resample_block(moved, x)), state),
    list(quote(resample_block(short, x)), state),
    list(quote(resample_flush(banked)), state),
    list(quote(resample_block(first$stream, matrix(1, 2, 2))),
         "`x` must be a vector like the earlier blocks, not a matrix of 2 columns."),
    list(quote(resample_block(resample_block(s, 1:9)$stream, 1i)),
         paste("`x` is complex but the earlier blocks were real; start the stream",
               "with a complex block (`x + 0i`) to resample a complex signal.")),
    list(quote(resample_block(s, "a")),
         "`x` must be a numeric, logical or complex vector or matrix, not a character vector."),
    list(quote(resample_ratio(1:4)), "`ratio` is missing."),
    list(quote(resample_ratio(1:4, 0)), "`ratio` must be a single number from 1e-3 to 1e3, not 0."),
    list(quote(resample_ratio(1:4, 2000)),
         "`ratio` must be a single number from 1e-3 to 1e3, not 2000."),
    list(quote(ratio_stream(0.5, attenuation = 120)),
         "`attenuation` must be a single number of dB from 20 to 110, not 120."),
    list(quote(resample_ratio(list(1), 0.5)),
         "`x` must be a numeric, logical or complex vector or matrix, not a list.")
  )
  expect_errors(cases)
})

test_that("resample_ratio() stops at an interrupt soon, holding nothing", {
  skip_on_cran()
  skip_on_os("windows")
  got <- interrupt_trials(2e7, trials = 3, calls = "^resample_ratio$")
  expect_setequal(got$type, c("double", "complex"))
  expect_true(all(got$interrupted == 3), label = paste(got$type, got$interrupted))
  expect_true(all(got$latency < 0.5), label = paste(got$latency, collapse = " "))
  expect_true(all(got$held < 5), label = paste(got$held, collapse = " "))
})
