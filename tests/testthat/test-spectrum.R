# pulse_spectrum() against a numerical Fourier transform of pulse(), and
# freq_response() against the DTFT summed plainly in R.

# The Fourier transform of pulse() over time in samples, summed over its
# samples `step` apart out to `symbols` symbols on either side. The pulse
# is band-limited, so the sum is its transform up to the truncation.
pulse_transform <- function(f, alpha, sps, shape, symbols = 2000, step = 0.5) {
  t <- seq(-symbols * sps, symbols * sps, by = step)
  p <- pulse(t, alpha, sps, shape)
  vapply(f, function(ff) step * sum(p * cos(2 * pi * ff * t)), 0)
}

# The DTFT of the taps h at the frequencies f, term by term.
dtft_plain <- function(h, f) {
  k <- seq_along(h) - 1
  vapply(f, function(ff) sum(h * exp(-2i * pi * ff * k)), 0i)
}

test_that("the closed-form spectra are the pulses' Fourier transforms", {
  f <- seq(-0.5, 0.5, length.out = 61)
  for (case in list(list(0.25, 4), list(0.5, 4), list(1, 3), list(0.35, 8))) {
    alpha <- case[[1]]
    sps <- case[[2]]
    upper <- (1 + alpha) / (2 * sps)
    for (shape in c("normal", "sqrt")) {
      # Truncating the square root's slower tails blurs its upper band edge.
      away <- if (shape == "sqrt") abs(abs(f) - upper) > 0.01 else TRUE
      error <- pulse_spectrum(f[away], alpha, sps, shape) -
        pulse_transform(f[away], alpha, sps, shape)
      expect_lt(max(abs(error)) / sps, 1e-6)
    }
  }
})

test_that("the spectra are exact at the band edges and for alpha 0 and 1", {
  sps <- 4
  cases <- list(
    # alpha, f, raised cosine, square root
    list(0.5, c(0, -0.0625, 0.0625, 0.1875, -0.1875, 0.5, Inf), c(4, 4, 4, 0, 0, 0, 0),
         c(4, 4, 4, 0, 0, 0, 0)),
    list(0.35, c((1 - 0.35) / (2 * sps), (1 + 0.35) / (2 * sps)), c(4, 0), c(4, 0)),
    list(0, c(0, 0.1, 0.125, -0.125, 0.13, 0.5), c(4, 4, 2, 2, 0, 0), c(4, 4, 2, 2, 0, 0)),
    list(1, c(0, 0.25, 0.3), c(4, 0, 0), c(4, 0, 0))
  )
  for (case in cases) {
    expect_identical(pulse_spectrum(case[[2]], case[[1]], sps, "normal"), case[[3]])
    expect_identical(pulse_spectrum(case[[2]], case[[1]], sps), case[[4]])
  }
  # Half the symbol rate, in the middle of the transition: half the power.
  expect_equal(pulse_spectrum(0.125, 0.5, 4, "normal"), 2)
  expect_equal(pulse_spectrum(0.125, 1, 4), sqrt(8))
  expect_identical(pulse_spectrum(c(NA, NaN), 0.5, 4), c(NA, NaN))
})

test_that("the square-root spectrum squared is sps times the raised cosine's", {
  f <- c(seq(-0.3, 0.3, by = 0.001), 0.125 + c(-1, 1) * 2^-40)
  for (alpha in c(0.1, 0.35, 0.5, 1)) {
    for (sps in c(2, 4, 7)) {
      expect_equal(pulse_spectrum(f, alpha, sps)^2 / sps,
                   pulse_spectrum(f, alpha, sps, "normal"), tolerance = 1e-14)
    }
  }
})

test_that("the spectrum keeps the shape of its frequencies", {
  f <- matrix(c(0, 0.1, 0.2, 0.3), 2, dimnames = list(c("a", "b"), NULL))
  s <- pulse_spectrum(f, 0.25, 4, "normal")
  expect_identical(dim(s), dim(f))
  expect_identical(dimnames(s), dimnames(f))
  expect_identical(pulse_spectrum(1:2, 0.25, 4), c(0, 0))
})

test_that("responses on grids and at given frequencies are the DTFT", {
  set.seed(31)
  taps <- list(rnorm(1), rnorm(37), rnorm(600),
               complex(real = rnorm(40), imaginary = rnorm(40)))
  # Fast lengths, lengths with a large prime factor (the chirp-z path),
  # and grids shorter than the taps (folded).
  for (h in taps) {
    for (n in c(1, 8, 37, 64, 101, 512)) {
      for (whole in c(FALSE, TRUE)) {
        r <- freq_response(h, n, whole = whole)
        expect_length(r$f, n)
        expect_lt(max(Mod(r$response - dtft_plain(h, r$f))), 1e-12 * sum(Mod(h)))
      }
    }
    f <- runif(50, -2, 2)
    expect_lt(max(Mod(freq_response(h, f = f)$response - dtft_plain(h, f))),
              1e-12 * sum(Mod(h)))
  }
})

test_that("a response has the same bits whether its transform's plan was kept or made anew", {
  # FFTW's plans of the last lengths are kept between calls, at most 16 of
  # them: after 40 other lengths, the first length's plan is made again.
  set.seed(33)
  h <- rnorm(50)
  z <- complex(real = h, imaginary = rev(h))
  first <- list(freq_response(h, 300), freq_response(z, 300), welch(h, 10, nfft = 30))
  for (n in 301:340) freq_response(h, n)
  again <- list(freq_response(h, 300), freq_response(z, 300), welch(h, 10, nfft = 30))
  expect_identical(again, first)
})

test_that("no frequencies give an empty response", {
  for (h in list(c(1, 1), 1i)) {
    r <- freq_response(h, f = numeric(0))
    expect_identical(r$f, numeric(0))
    expect_identical(r$response, complex(0))
    expect_identical(nrow(as.data.frame(r)), 0L)
  }
})

test_that("the grids are one-sided for real taps and centred when whole", {
  expect_identical(freq_response(1, 4)$f, c(0, 1, 2, 3) / 8)
  expect_identical(freq_response(1, 4, whole = TRUE)$f, c(-2, -1, 0, 1) / 4)
  expect_identical(freq_response(1i, 5)$f, c(-2, -1, 0, 1, 2) / 5)
  expect_identical(freq_response(1, 4, fs = 8)$f, c(0, 1, 2, 3))
  r <- freq_response(c(1, 1), f = c(0.5, 1), fs = 2)
  expect_identical(r$f, c(0.5, 1))
  expect_equal(r$response, c(1 - 1i, 0))
})

test_that("magnitude, phase and group delay come with the response", {
  set.seed(32)
  h <- rnorm(21)
  d <- as.data.frame(freq_response(h, 64))
  expect_named(d, c("f", "response", "db", "phase", "group_delay"))
  expect_identical(d$db, 20 * log10(Mod(d$response)))
  expect_identical(d$phase, Arg(d$response))
  # The group delay against the phase's slope, by a central difference.
  step <- 1e-6
  slope <- (Arg(dtft_plain(h, d$f + step)) - Arg(dtft_plain(h, d$f - step))) /
    (2 * pi * 2 * step)
  expect_equal(d$group_delay, -slope, tolerance = 1e-6)
})

test_that("a linear-phase filter's group delay is (length - 1) / 2 where defined", {
  cases <- list(pulse_taps(0.25, 8, 4), c(1, -2, 0, 2, -1), c(1, 3, 3, 1),
                complex(real = c(1, 2, 1), imaginary = c(1, 0, -1)))
  for (h in cases) {
    r <- freq_response(h, 100, whole = TRUE)
    delay <- as.data.frame(r)$group_delay
    defined <- r$response != 0
    expect_identical(delay[defined], rep((length(h) - 1) / 2, sum(defined)))
    expect_true(all(is.nan(delay[!defined])))
  }
  # An exact zero of the response: c(1, 0, -1) at f = 0.
  expect_identical(as.data.frame(freq_response(c(1, 0, -1), f = c(0, 0.25)))$group_delay,
                   c(NaN, 1))
})

test_that("a response prints what it holds", {
  printed <- function(x) paste(capture.output(print(x)), collapse = " ")
  expect_identical(printed(freq_response(c(1, 2, 1), 16)),
                   paste("Frequency response of 3 real taps at 16 frequencies from 0",
                         "to 0.4688 cycles per sample"))
  expect_identical(printed(freq_response(1i, f = 0.1, fs = 8)),
                   paste("Frequency response of 1 complex tap at 1 frequency from",
                         "0.1 to 0.1 with fs = 8"))
})

test_that("plots draw the responses and spectra, overlays and ideal included", {
  file <- tempfile(fileext = ".pdf")
  grDevices::pdf(file)
  on.exit({
    grDevices::dev.off()
    unlink(file)
  })
  r1 <- freq_response(pulse_taps(0.25, 4, 4, "normal", "passband"), 256)
  r2 <- freq_response(pulse_taps(0.25, 8, 4, "normal", "passband"), 256)
  expect_identical(plot(r1), r1)
  expect_identical(plot(r1, r2, phase = TRUE, labels = c("4", "8"),
                        ideal = function(f) pulse_spectrum(f, 0.25, 4, "normal") / 4),
                   r1)
  expect_identical(graphics::par("mfrow"), c(1L, 1L))
  p <- welch(rnorm(1000), 100)
  expect_identical(plot(p, list(p), labels = c("a", "b")), p)
})

test_that("plots name their axes' units and, where the rates differ, each curve's rate", {
  tone <- function(fs) cos(2 * pi * 1000 * (0:(fs / 4 - 1)) / fs)
  at_8k <- welch(tone(8000), 256, fs = 8000)
  at_48k <- welch(tone(48000), 1536, fs = 48000)
  taps <- pulse_taps(0.25, 4, 4, "normal", "passband")
  cases <- list(
    list(quote(plot(at_8k, at_48k)),
         c("Power spectral density", "frequency (Hz)", "density (dB/Hz)", "fs = 8000 Hz",
           "fs = 48000 Hz")),
    list(quote(plot(at_8k, list(at_48k), labels = c("a", "b"))),
         c("a, fs = 8000 Hz", "b, fs = 48000 Hz")),
    list(quote(plot(welch(tone(8000), 256, scaling = "spectrum"))),
         c("Power spectrum", "frequency (cycles per sample)", "power (dB)")),
    list(quote(plot(welch(cbind(l = tone(8000), r = tone(8000)), 256))),
         c("frequency (cycles per sample)", "density (dB per cycle per sample)", "l", "r")),
    # A spectrum of one channel beside one of several is named by its place.
    list(quote(plot(at_8k, welch(cbind(tone(8000), tone(8000)), 256, fs = 8000))),
         c("spectrum 1", "channel 1", "channel 2")),
    list(quote(plot(welch(cbind(l = tone(8000), r = tone(8000)), 256, fs = 8000), at_48k)),
         c("l, fs = 8000 Hz", "r, fs = 8000 Hz", "spectrum 2, fs = 48000 Hz")),
    list(quote(plot(welch(tone(8000), 256, fs = 4), unit = "cycles per symbol")),
         c("frequency (cycles per symbol)", "density (dB per cycle per symbol)")),
    list(quote(plot(freq_response(taps, 64, fs = 4), freq_response(taps, 64, fs = 8))),
         c("frequency (Hz)", "17 taps, fs = 4 Hz", "17 taps, fs = 8 Hz")),
    list(quote(plot(freq_response(taps, 64, fs = 4), unit = "cycles per symbol")),
         "frequency (cycles per symbol)"),
    list(quote(plot(spectrogram(tone(8000), 64, fs = 8000))),
         c("time (s)", "frequency (Hz)", "dB/Hz")),
    list(quote(plot(spectrogram(tone(8000), 64, scaling = "spectrum"))),
         c("time (samples)", "frequency (cycles per sample)", "dB"))
  )
  for (case in cases) {
    drawn <- drawn_text(eval(case[[1]]))
    expect_true(all(case[[2]] %in% drawn),
                label = paste(setdiff(case[[2]], drawn), collapse = ", "))
  }
  # One rate: no rate in the legend.
  expect_false(any(grepl("fs =", drawn_text(plot(at_8k, at_8k, labels = c("a", "b"))))))
})

test_that("bad arguments stop with the argument's name and what was given", {
  cases <- list(
    list(quote(pulse_spectrum("a", 0.5, 4)), "`f` must be a numeric vector, not a character vector."),
    list(quote(pulse_spectrum(0, 2, 4)), "`alpha` must be a single number from 0 to 1, not 2."),
    list(quote(pulse_spectrum(0, 0.5, 0.5)),
         "`sps` must be a single whole number of samples, at least 1, not 0.5."),
    list(quote(pulse_spectrum(0, 0.5)), "`sps` is missing."),
    list(quote(pulse_spectrum(0, 0.5, 4, "x")),
         '`shape` must be one of "sqrt", "normal", not "x".'),
    list(quote(freq_response()), "`h` is missing."),
    list(quote(freq_response(numeric(0))),
         "`h` must be a numeric, logical or complex vector of at least one tap, not of length 0."),
    list(quote(freq_response("a")),
         "`h` must be a numeric, logical or complex vector of at least one tap, not a character vector."),
    list(quote(freq_response(1, 0)), "`n` must be a single whole number, at least 1, not 0."),
    list(quote(freq_response(1, f = "a")), "`f` must be NULL or a numeric vector, not a character vector."),
    list(quote(freq_response(1, whole = NA)), "`whole` must be TRUE or FALSE, not NA."),
    list(quote(freq_response(1, fs = -1)), "`fs` must be a single positive finite number, not -1."),
    list(quote(freq_response(1, fs = c(1, 2))),
         "`fs` must be a single positive finite number, not of length 2.")
  )
  expect_errors(cases)
  # A method's error names the method's call, as R's own methods do.
  mixed <- quote(plot(welch(1:300, 64), list(welch(1:300, 64),
                                             welch(1:300, 64, scaling = "spectrum"))))
  expect_errors(list(list(mixed, paste('`y` must hold spectra of the scaling of `x`,',
                                       '"density", not "spectrum".'))), exact = FALSE)
})
