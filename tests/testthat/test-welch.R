# welch(): its scaling against white noise and sinusoids of known power,
# its sides, and against the averaged periodogram written plainly.

# The averaged modified periodogram from its definition, segment by
# segment, at the frequencies k / L (k from 0), scaled as a density.
welch_plain <- function(x, segment, overlap, w, fs = 1) {
  starts <- seq(0, length(x) - segment, by = segment - overlap)
  power <- 0
  for (s in starts) power <- power + Mod(fft(x[s + seq_len(segment)] * w))^2
  power / (length(starts) * fs * sum(w^2))
}

hann <- function(n) 0.5 - 0.5 * cos(2 * pi * (seq_len(n) - 1) / n)

test_that("the density is the averaged periodogram, each side arranged", {
  set.seed(41)
  cases <- list(list(rnorm(1000), 64, 32), list(rnorm(999), 50, 0),
                list(rnorm(300), 7, 3), list(rnorm(64), 64, 10),
                # Segments in three blocks of the transforms, the last of
                # an odd count.
                list(rnorm(70000), 16, 8),
                list(complex(real = rnorm(800), imaginary = rnorm(800)), 100, 60),
                list(complex(real = rnorm(90), imaginary = rnorm(90)), 9, 4))
  for (case in cases) {
    x <- case[[1]]
    segment <- case[[2]]
    plain <- welch_plain(x, segment, case[[3]], hann(segment), fs = 3)
    p <- welch(x, segment, case[[3]], fs = 3, onesided = FALSE)
    k <- seq_len(segment) - 1 - segment %/% 2
    expect_equal(p$f, 3 * k / segment)
    expect_equal(p$psd, plain[k %% segment + 1], tolerance = 1e-12)
    if (!is.complex(x)) {
      one <- welch(x, segment, case[[3]], fs = 3)
      k <- 0:(segment %/% 2)
      twice <- ifelse(k == 0 | 2 * k == segment, 1, 2)
      expect_equal(one$f, 3 * k / segment)
      expect_equal(one$psd, twice * plain[k + 1], tolerance = 1e-12)
    }
  }
})

test_that("the mean adds the spectrogram's columns one after another, whatever the ranges", {
  # 16-sample segments 8 apart: 37499 of them take three ranges between
  # checks for an interrupt. The mean is the sum of the periodograms in
  # order, so it has the bits of the spectrogram's columns added in R.
  set.seed(43)
  x <- rnorm(3e5)
  z <- complex(real = x, imaginary = rev(x))
  in_order <- function(s) Reduce(`+`, split(s$psd, col(s$psd))) / ncol(s$psd)
  for (args in list(list(x), list(x, onesided = FALSE), list(z),
                    list(x, detrend = "linear", nfft = 20, scaling = "spectrum"))) {
    p <- do.call(welch, c(args, segment = 16))
    expect_identical(p$segments, 37499)
    expect_identical(p$psd, in_order(do.call(spectrogram, c(args, segment = 16))))
  }
})

test_that("white noise of variance s^2 comes out flat at s^2 / fs", {
  set.seed(42)
  n <- 2^18
  cases <- list(list(rnorm(n, sd = 3), FALSE, 9), list(rnorm(n, sd = 3), TRUE, 18),
                list(complex(real = rnorm(n), imaginary = rnorm(n)) * sqrt(2), FALSE, 4))
  for (case in cases) {
    for (fs in c(1, 8)) {
      p <- welch(case[[1]], 256, fs = fs, onesided = case[[2]])
      inner <- if (case[[2]]) -c(1, length(p$psd)) else TRUE
      # About 2000 segments, half overlapping: each value within about a
      # tenth (a spread of 3 percent), their mean within a percent.
      expect_lt(max(abs(p$psd[inner] * fs / case[[3]] - 1)), 0.12)
      expect_lt(abs(mean(p$psd[inner]) * fs / case[[3]] - 1), 0.01)
    }
  }
})

test_that("a sinusoid's power is the integral of its peak", {
  n <- 1e5
  t <- seq_len(n) - 1
  cases <- list(list(3 * cos(2 * pi * 0.1234 * t + 1), 4.5, 0.1234),
                list(2 * exp(2i * pi * -0.2 * t), 4, -0.2),
                list(2 * exp(2i * pi * 0.3071 * t), 4, 0.3071))
  for (case in cases) {
    # A tapered window keeps the peak's power within a few bins of it.
    for (window in c("hann", "hamming", "blackman")) {
      p <- welch(case[[1]], 512, window = window, fs = 10)
      peak <- abs(p$f - 10 * case[[3]]) < 10 * 8 / 512
      spacing <- 10 / 512
      expect_equal(sum(p$psd[peak]) * spacing, case[[2]], tolerance = 0.01,
                   info = window)
      expect_lte(abs(p$f[which.max(p$psd)] - 10 * case[[3]]), spacing / 2)
    }
  }
})

test_that("segments of one to three samples give the periodogram with every window", {
  # One sample's window is 1 whatever its name (periodic Hann's formula
  # gives 0 there), so the density is the mean power over fs; from two
  # samples on, each window is its periodic formula.
  set.seed(44)
  x <- rnorm(50)
  z <- complex(real = x, imaginary = rev(x))
  angle <- function(n) 2 * pi * (seq_len(n) - 1) / n
  windows <- list(hann = hann,
                  hamming = function(n) 0.54 - 0.46 * cos(angle(n)),
                  blackman = function(n) 0.42 - 0.5 * cos(angle(n)) + 0.08 * cos(2 * angle(n)),
                  rectangular = function(n) rep(1, n))
  for (name in names(windows)) {
    for (segment in 1:3) {
      w <- if (segment == 1) 1 else windows[[name]](segment)
      for (signal in list(x, z)) {
        p <- welch(signal, segment, 0, name, fs = 2, onesided = FALSE)
        k <- seq_len(segment) - 1 - segment %/% 2
        expect_equal(p$psd, welch_plain(signal, segment, 0, w, fs = 2)[k %% segment + 1],
                     tolerance = 1e-12, info = paste(name, segment))
      }
    }
    expect_equal(welch(x, 1, window = name, fs = 2)$psd, mean(x^2) / 2, info = name)
    expect_equal(welch(z, 1, window = name)$psd, mean(Mod(z)^2), info = name)
  }
})

test_that("a window may be given, and complex signals are two-sided", {
  set.seed(43)
  x <- rnorm(4000)
  w <- kaiser_window(100, 6)
  expect_equal(welch(x, 100, window = w, onesided = FALSE)$psd[51:100],
               welch_plain(x, 100, 50, w)[1:50], tolerance = 1e-12)
  z <- complex(real = x, imaginary = rev(x))
  p <- welch(z, 100)
  expect_false(p$onesided)
  expect_identical(range(p$f), c(-0.5, 0.49))
  expect_identical(welch(as.integer(x > 0), 100)$psd, welch(as.double(x > 0), 100)$psd)
  expect_identical(welch(x > 0, 100)$psd, welch(as.double(x > 0), 100)$psd)
})

test_that("a spectrum prints what it holds", {
  printed <- paste(capture.output(print(welch(rnorm(1000), 100, 0, "rectangular"))),
                   collapse = " ")
  expect_identical(printed, paste(
    "Welch power spectral density, one-sided: 51 frequencies from 0 to 0.5",
    "cycles per sample, 10 segments of 100 samples overlapping by 0,",
    "Rectangular window"))
  expect_identical(names(as.data.frame(welch(rnorm(300), 64))), c("f", "psd"))
})

test_that("welch() agrees with scipy.signal.welch to 1e-12 on every option", {
  # Sides, scalings, detrending, padding, means and medians of odd and even
  # counts, windows named and given, a matrix of channels and one sample a
  # segment (tools/scipy-spectra.py).
  for (case in scipy_spectra("welch")) {
    p <- do.call(welch, c(list(case$x), case$args))
    info <- paste(names(case$args), case$args, sep = " = ", collapse = ", ")
    expect_equal(p$f, case$f, tolerance = 1e-14, info = info)
    expect_equal(unname(p$psd), case$psd, tolerance = 1e-12, info = info)
  }
})

test_that("scaling = \"spectrum\" reads a tone's power at its frequency, at any rate and window", {
  # A tone of amplitude 2 at 1 kHz on a bin of the grid: power 2 one-sided,
  # half of it at each of +-1 kHz two-sided; complex, all of it at +1 kHz.
  for (fs in c(8000, 16000, 48000)) {
    t <- 0:(fs - 1) / fs
    tone <- 2 * cos(2 * pi * 1000 * t + 0.3)
    for (window in c("hann", "hamming", "blackman", "rectangular")) {
      one <- welch(tone, fs / 100, window = window, fs = fs, scaling = "spectrum")
      expect_equal(one$psd[one$f == 1000], 2, tolerance = 1e-12, info = fs)
      two <- welch(tone, fs / 100, window = window, fs = fs, scaling = "spectrum",
                   onesided = FALSE)
      expect_equal(two$psd[abs(two$f) == 1000], c(1, 1), tolerance = 1e-12, info = fs)
      z <- welch(2 * exp(2i * pi * 1000 * t), fs / 100, window = window, fs = fs,
                 scaling = "spectrum")
      expect_equal(z$psd[z$f == 1000], 4, tolerance = 1e-12, info = fs)
    }
  }
})

test_that("the median, its bias taken out, reads the noise under bursts that the mean takes in", {
  set.seed(45)
  x <- rnorm(2^17)
  for (segments in c(1023, 1024)) {
    burst <- x[seq_len((segments + 1) * 64)]
    p <- welch(burst, 128, average = "median")
    expect_identical(p$segments, segments)
    # About a thousand segments of white noise: the median within a few
    # percent of the level 2, as the mean is.
    expect_lt(abs(mean(p$psd[2:64]) / 2 - 1), 0.03)
    # Bursts of 1000 times the noise's amplitude, each in 2 of every 100
    # segments.
    hit <- burst
    for (start in seq(1, length(hit), by = 64 * 100)) hit[start + 0:63] <- 1000 * hit[start + 0:63]
    expect_lt(abs(mean(welch(hit, 128, average = "median")$psd[2:64]) / 2 - 1), 0.06)
    expect_gt(mean(welch(hit, 128)$psd[2:64]) / 2, 1000)
  }
})

test_that("detrending takes a segment's mean or line out, whatever they were", {
  set.seed(46)
  x <- rnorm(2000)
  z <- complex(real = x, imaginary = rev(x))
  t <- seq_along(x)
  for (signal in list(x, z)) {
    for (window in c("hann", "rectangular")) {
      level <- welch(signal, 100, window = window, detrend = "constant")$psd
      expect_equal(welch(signal + 5, 100, window = window, detrend = "constant")$psd,
                   level, tolerance = 1e-10)
      line <- welch(signal, 100, window = window, detrend = "linear")$psd
      expect_equal(welch(signal + 5 - 0.01 * t, 100, window = window, detrend = "linear")$psd,
                   line, tolerance = 1e-10)
    }
    # Without detrending the constant shows at 0.
    expect_gt(welch(signal + 5, 100)$psd[which(welch(signal, 100)$f == 0)], 100)
  }
})

test_that("a matrix's channels are each the spectrum of its column", {
  set.seed(47)
  x <- cbind(left = rnorm(1000), right = rnorm(1000, sd = 2))
  for (average in c("mean", "median")) {
    p <- welch(x, 64, detrend = "linear", nfft = 100, average = average)
    expect_identical(dimnames(p$psd), list(NULL, c("left", "right")))
    expect_identical(p$psd[, "left"], welch(x[, 1], 64, detrend = "linear", nfft = 100,
                                             average = average)$psd)
    expect_identical(p$psd[, "right"], welch(x[, 2], 64, detrend = "linear", nfft = 100,
                                              average = average)$psd)
  }
  z <- matrix(complex(real = rnorm(600), imaginary = rnorm(600)), ncol = 3)
  pz <- welch(z, 50)
  expect_identical(dim(pz$psd), c(50L, 3L))
  expect_identical(pz$psd[, 3], welch(z[, 3], 50)$psd)
  expect_named(as.data.frame(p), c("f", "psd.left", "psd.right"))
  # A matrix of one column is one signal.
  expect_identical(welch(x[, 1, drop = FALSE], 64)$psd, welch(x[, 1], 64)$psd)
})

test_that("a spectrum's print says which options made it", {
  set.seed(48)
  x <- cbind(rnorm(1000), rnorm(1000))
  printed <- function(p) paste(capture.output(print(p)), collapse = " ")
  expect_identical(printed(welch(x, 100, 50, "hamming", fs = 8, scaling = "spectrum",
                                 detrend = "constant", nfft = 128, average = "median")),
                   paste("Welch power spectrum, one-sided, 2 channels: 65 frequencies",
                         "from 0 to 4 with fs = 8, 19 segments of 100 samples overlapping",
                         "by 50, each less its mean, padded to 128 points, Hamming window,",
                         "their median"))
  expect_identical(printed(welch(x[, 1] + 0i, 10, 0, "rect", detrend = "linear")),
                   paste("Welch power spectral density, two-sided: 10 frequencies from",
                         "-0.5 to 0.4 cycles per sample, 100 segments of 10 samples",
                         "overlapping by 0, each less its straight line, Rectangular window"))
})

test_that("a spectrum saved before the options existed still prints and plots", {
  # The fields welch() returned before these options: a density of the mean
  # periodogram, neither detrended nor padded.
  now <- welch(rnorm(1000), 100, 0, "rectangular")
  earlier <- structure(unclass(now)[c("f", "psd", "fs", "segment", "overlap", "segments",
                                     "onesided", "window")], class = "tolmaven_psd")
  printed <- function(p) capture.output(print(p))
  expect_identical(printed(earlier), printed(now))
  pdf(NULL)
  on.exit(dev.off())
  expect_identical(plot(earlier, now), earlier)
})

test_that("bad arguments stop with the argument's name and what was given", {
  cases <- list(
    list(quote(welch()), "`x` is missing."),
    list(quote(welch("a")),
         "`x` must be a numeric, logical or complex vector or matrix, not a character vector."),
    list(quote(welch(1:10)), "`x` must hold at least `segment` = 256 samples, not 10."),
    list(quote(welch(matrix(0, 10, 2))),
         "`x` must hold at least `segment` = 256 samples a column, not 10."),
    list(quote(welch(1:10, 2.5)),
         "`segment` must be a single whole number of samples, at least 1, not 2.5."),
    list(quote(welch(1:10, 4, 4)),
         "`overlap` must be a single whole number from 0 to `segment - 1`, not 4."),
    list(quote(welch(1:10, 4, -1)),
         "`overlap` must be a single whole number from 0 to `segment - 1`, not -1."),
    list(quote(welch(1:10, 4, window = "kaiser")),
         '`window` must be one of "hann", "hamming", "blackman", "rectangular", not "kaiser".'),
    list(quote(welch(1:10, 4, window = c(1, 2))),
         '`window` must be 4 finite numbers, not all zero, or one of "hann", "hamming", "blackman", "rectangular".'),
    list(quote(welch(1:10, 4, window = numeric(4))),
         '`window` must be 4 finite numbers, not all zero, or one of "hann", "hamming", "blackman", "rectangular".'),
    # Values whose squares are no longer a finite positive energy.
    list(quote(welch(1:10, 4, window = rep(1e-170, 4))),
         "`window` must have a positive finite energy, sum(window^2), not 0."),
    list(quote(welch(1:10, 4, window = c(1e200, 1, 1, 1))),
         "`window` must have a positive finite energy, sum(window^2), not Inf."),
    list(quote(welch(1:10, 4, fs = 0)), "`fs` must be a single positive finite number, not 0."),
    list(quote(welch(1:10 + 0i, 4, onesided = TRUE)),
         "`onesided` must be FALSE for a complex signal `x`."),
    list(quote(welch(1:10, 4, onesided = "yes")),
         "`onesided` must be TRUE or FALSE, not a character vector."),
    list(quote(welch(1:10, 4, scaling = "power")),
         '`scaling` must be one of "density", "spectrum", not "power".'),
    list(quote(welch(1:10, 4, detrend = TRUE)),
         '`detrend` must be one of "none", "constant", "linear", not a logical vector.'),
    list(quote(welch(1:10, 4, average = "mode")),
         '`average` must be one of "mean", "median", not "mode".'),
    list(quote(welch(1:10, 4, nfft = 3)),
         "`nfft` must be a single whole number from `segment` to 2^31 - 1, not 3."),
    list(quote(welch(1:10, 4, nfft = 8.5)),
         "`nfft` must be a single whole number from `segment` to 2^31 - 1, not 8.5."),
    list(quote(welch(1:10, 4, nfft = 2^31)),
         "`nfft` must be a single whole number from `segment` to 2^31 - 1, not 2147483648."),
    list(quote(welch(1:10, 4, window = c(1, -1, 1, -1), scaling = "spectrum")),
         '`window` must not sum to zero for `scaling = "spectrum"`.')
  )
  expect_errors(cases)
})
