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

test_that("the squared magnitudes add up segment after segment, whatever the blocks", {
  # 16-sample segments: 4096 to a block, so 8749 of them take three blocks,
  # the last of an odd count. A real signal's segments go in pairs as the
  # parts of complex columns.
  set.seed(43)
  w <- hann(16)
  running_sum <- function(columns) {
    power <- 0
    for (z in columns) {
      z <- fft(z)
      power <- power + (Re(z) * Re(z) + Im(z) * Im(z))
    }
    power
  }
  segment <- function(x, j) w * x[8 * j + seq_len(16)]
  z <- complex(real = rnorm(70000), imaginary = rnorm(70000))
  x <- rnorm(70000)
  K <- (70000 - 16) %/% 8 + 1
  complex_power <- running_sum(lapply(seq_len(K) - 1, function(j) segment(z, j)))
  pairs <- lapply(seq(0, K - 1, by = 2), function(j) {
    complex(real = segment(x, j), imaginary = if (j + 1 < K) segment(x, j + 1) else 0)
  })
  real_power <- running_sum(pairs)
  real_power <- (real_power + real_power[c(1, 16:2)]) / 2
  k <- seq_len(16) - 1 - 8
  expect_identical(welch(z, 16)$psd, (complex_power / (K * sum(w * w)))[k %% 16 + 1])
  expect_identical(welch(x, 16, onesided = FALSE)$psd,
                   (real_power / (K * sum(w * w)))[k %% 16 + 1])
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

test_that("bad arguments stop with the argument's name and what was given", {
  cases <- list(
    list(quote(welch()), "`x` is missing."),
    list(quote(welch("a")), "`x` must be a numeric, logical or complex vector, not a character vector."),
    list(quote(welch(matrix(0, 300, 2))), "`x` must be one signal, not a matrix of 2 columns."),
    list(quote(welch(1:10)), "`x` must hold at least `segment` = 256 samples, not 10."),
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
         "`onesided` must be TRUE or FALSE, not a character vector.")
  )
  expect_errors(cases)
})
