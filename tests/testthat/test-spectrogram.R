# spectrogram(): each column the scaled periodogram of one segment, at the
# time of the segment's middle; against scipy, and its plot.

# Column j of the spectrogram from its definition: segment j detrended,
# windowed, padded to nfft and transformed, |X|^2 over the scale, at the
# bins k / nfft (k from 0).
segment_periodogram <- function(x, j, segment, step, w, nfft, terms, unit) {
  s <- x[j * step + seq_len(segment)]
  t <- seq_len(segment) - (segment + 1) / 2
  if (terms >= 1) s <- s - mean(s)
  if (terms == 2) s <- s - sum(t * s) / sum(t * t) * t
  Mod(fft(c(w * s, numeric(nfft - segment))))^2 / unit
}

test_that("each column is one segment's periodogram, at its middle's time", {
  set.seed(51)
  w <- 0.5 - 0.5 * cos(2 * pi * (0:39) / 40)
  x <- cumsum(rnorm(500))
  z <- complex(real = x, imaginary = rnorm(500))
  cases <- list(list(x, "none", 40), list(x, "constant", 64), list(x, "linear", 41),
                list(z, "linear", 40), list(z, "constant", 50))
  for (case in cases) {
    signal <- case[[1]]
    nfft <- case[[3]]
    terms <- match(case[[2]], c("none", "constant", "linear")) - 1
    s <- spectrogram(signal, 40, 15, detrend = case[[2]], nfft = nfft, fs = 2)
    expect_identical(dim(s$psd), c(length(s$f), 19L))
    expect_equal(s$t, (25 * (0:18) + 20) / 2)
    k <- if (is.complex(signal)) seq_len(nfft) - 1 - nfft %/% 2 else 0:(nfft %/% 2)
    expect_equal(s$f, 2 * k / nfft)
    twice <- if (is.complex(signal)) 1 else ifelse(k == 0 | 2 * k == nfft, 1, 2)
    for (j in c(0, 7, 18)) {
      plain <- segment_periodogram(signal, j, 40, 25, w, nfft, terms, 2 * sum(w^2))
      expect_equal(s$psd[, j + 1], twice * plain[k %% nfft + 1], tolerance = 1e-12,
                   info = paste(case[[2]], nfft, j))
    }
  }
})

test_that("spectrogram() agrees with scipy.signal.spectrogram to 1e-12", {
  # Real and complex signals, one- and two-sided, scalings, detrending and
  # padding (tools/scipy-spectra.py).
  for (case in scipy_spectra("spectrogram")) {
    s <- do.call(spectrogram, c(list(case$x), case$args))
    info <- paste(names(case$args), case$args, sep = " = ", collapse = ", ")
    expect_equal(s$f, case$f, tolerance = 1e-14, info = info)
    expect_equal(s$t, case$t, tolerance = 1e-14, info = info)
    expect_equal(s$psd, case$psd, tolerance = 1e-12, info = info)
  }
})

test_that("a chirp's frequency climbs through the columns", {
  n <- 20000
  t <- 0:(n - 1)
  # From 0.05 to 0.45 cycles per sample: at sample t, 0.05 + 0.4 t / n.
  chirp <- exp(2i * pi * (0.05 * t + 0.2 * t^2 / n))
  s <- spectrogram(chirp, 256, nfft = 1024)
  peak <- s$f[apply(s$psd, 2, which.max)]
  expect_lt(max(abs(peak - (0.05 + 0.4 * s$t / n))), 1 / 1024)
})

test_that("a spectrogram prints what it holds and plots in dB with a key", {
  set.seed(52)
  s <- spectrogram(rnorm(1000), 100, 50, "blackman", fs = 10, scaling = "spectrum")
  expect_identical(paste(capture.output(print(s)), collapse = " "), paste(
    "Spectrogram, power spectrum, one-sided: 51 frequencies from 0 to 5 with fs =",
    "10, 19 segments of 100 samples overlapping by 50, Blackman window; times from",
    "5 to 95 with fs = 10"))
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  grDevices::dev.control("enable")
  mar <- graphics::par("mar")
  expect_identical(withVisible(plot(s)), list(value = s, visible = FALSE))
  expect_gt(length(grDevices::recordPlot()[[1]]), 0)
  expect_identical(graphics::par("mar"), mar)
  # Exact zeros (-Inf dB) take the lowest colour; given limits and no key.
  expect_identical(plot(spectrogram(numeric(300), 100), zlim = c(-10, 0), key = FALSE,
                        useRaster = FALSE)$segments, 5)
})

test_that("bad arguments stop with the argument's name and what was given", {
  cases <- list(
    list(quote(spectrogram()), "`x` is missing."),
    list(quote(spectrogram(list(1))),
         "`x` must be a numeric, logical or complex vector, not a list."),
    list(quote(spectrogram(matrix(0, 300, 2))),
         "`x` must be one signal, not a matrix of 2 columns."),
    list(quote(spectrogram(1:10)), "`x` must hold at least `segment` = 256 samples, not 10."),
    list(quote(spectrogram(1:10, 4, 5)),
         "`overlap` must be a single whole number from 0 to `segment - 1`, not 5."),
    list(quote(spectrogram(1:10, 4, nfft = 2)),
         "`nfft` must be a single whole number from `segment` to 2^31 - 1, not 2."),
    list(quote(spectrogram(1:10, 4, detrend = "quadratic")),
         '`detrend` must be one of "none", "constant", "linear", not "quadratic".'),
    list(quote(spectrogram(1:10 + 1i, 4, onesided = TRUE)),
         "`onesided` must be FALSE for a complex signal `x`.")
  )
  expect_errors(cases)
})
