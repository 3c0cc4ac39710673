# kaiser_window() against its formula, and the Kaiser-window designs
# (lowpass(), highpass(), bandpass(), bandstop()) checked on their own
# frequency responses and against a plain search over lengths.

test_that("the Kaiser window is its Bessel-function formula", {
  for (n in c(1, 2, 7, 64, 101)) {
    for (beta in c(0, 0.5, 5, 12, 40)) {
      k <- seq_len(n) - 1
      r <- if (n == 1) 0 else 2 * k / (n - 1) - 1
      expected <- besselI(beta * sqrt(1 - r^2), 0) / besselI(beta, 0)
      w <- kaiser_window(n, beta)
      expect_equal(w, expected, tolerance = 1e-13)
      expect_identical(w, rev(w))
    }
  }
  expect_identical(kaiser_window(5, 0), rep(1, 5))
  # exp(800) overflows; the scaled Bessel functions do not.
  w <- kaiser_window(9, 800)
  expect_true(all(is.finite(w)))
  expect_identical(w[5], 1)
  expect_equal(w[1], 1 / besselI(800, 0, expon.scaled = TRUE) * exp(-800))
})

test_that("the Kaiser window holds its limit as beta grows past besselI()'s range", {
  # besselI() gives 0 above 1e5; the window takes I0's asymptotic series
  # there. The reference: exp(-x) I0(x) = (1/pi) integral_0^pi
  # exp(x (cos(u) - 1)) du, so each value is the ratio of two integrals
  # (taken over the few radians where the integrand is not negligible).
  scaled_i0 <- function(x) {
    integrate(function(u) exp(x * (cos(u) - 1)), 0, min(pi, 40 / sqrt(x)),
              rel.tol = 1e-12)$value / pi
  }
  for (beta in c(1e5 + 1, 3e5, 1e7)) {
    w <- kaiser_window(4001, beta)
    k <- 1999:2003  # the middle, where the values are not 0
    r <- beta * sqrt(1 - ((k - 1) / 2000 - 1)^2)
    expected <- vapply(r, scaled_i0, 0) / scaled_i0(beta) * exp(r - beta)
    expect_equal(w[k], expected, tolerance = 1e-9)
  }
  # The limit: 1 in the middle of an odd window, 0 elsewhere.
  expect_identical(kaiser_window(17, 1e300), c(rep(0, 8), 1, rep(0, 8)))
  expect_identical(kaiser_window(6, 1e300), rep(0, 6))
})

# Each design, its bands (lower edge, upper edge, gain) in cycles per
# sample, and Kaiser's estimate of its length.
kaiser_designs <- list(
  list(lowpass, 0.1, 0.04, 60), list(lowpass, 0.25, 0.05, 40),
  list(lowpass, 0.05, 0.01, 80), list(lowpass, 0.2, 0.1, 30),
  list(lowpass, 1 / 6, 1 / 30, 80), list(lowpass, 0.4, 0.02, 100),
  list(lowpass, 0.02, 0.02, 20), list(lowpass, 0.3, 0.15, 50),
  list(highpass, 0.1, 0.04, 60), list(highpass, 0.45, 0.02, 90),
  list(highpass, 0.3, 0.15, 25),
  list(bandpass, c(0.1, 0.3), 0.05, 60), list(bandpass, c(0.02, 0.05), 0.01, 80),
  list(bandpass, c(0.3, 0.45), 0.04, 40),
  list(bandstop, c(0.1, 0.3), 0.05, 60), list(bandstop, c(0.2, 0.22), 0.01, 70),
  list(bandstop, c(0.05, 0.4), 0.08, 30)
)

design_bands <- function(design) {
  cutoff <- design[[2]]
  tw <- design[[3]]
  e <- c(rbind(cutoff - tw / 2, cutoff + tw / 2))
  kind <- if (identical(design[[1]], lowpass)) "lowpass" else if (identical(design[[1]], highpass)) {
    "highpass"
  } else if (identical(design[[1]], bandpass)) "bandpass" else "bandstop"
  switch(kind,
         lowpass = rbind(c(0, e[1], 1), c(e[2], 0.5, 0)),
         highpass = rbind(c(0, e[1], 0), c(e[2], 0.5, 1)),
         bandpass = rbind(c(0, e[1], 0), c(e[2], e[3], 1), c(e[4], 0.5, 0)),
         bandstop = rbind(c(0, e[1], 1), c(e[2], e[3], 0), c(e[4], 0.5, 1)))
}

test_that("designs meet their attenuation and transition on their responses", {
  for (design in kaiser_designs) {
    h <- design[[1]](design[[2]], design[[3]], design[[4]])
    label <- paste(deparse(design[[1]])[[1]], paste(design[-1], collapse = " "))
    m <- length(h)
    expect_identical(m %% 2, 1)
    expect_identical(h, rev(h))
    # Kaiser's length, or more where the check asked for more.
    expect_gte(m, ceiling((design[[4]] - 8) / (2.285 * 2 * pi * design[[3]])) + 1)
    # The response on a grid finer than the check's own, by direct sums.
    f <- seq(0, 0.5, length.out = 20 * m)
    magnitude <- Mod(freq_response(h, f = f)$response)
    delta <- 10^(-design[[4]] / 20)
    bands <- design_bands(design)
    for (b in seq_len(nrow(bands))) {
      inside <- f >= bands[b, 1] & f <= bands[b, 2]
      if (bands[b, 3] == 1) {
        expect_lte(max(abs(magnitude[inside] - 1)), delta * 1.01, label = label)
      } else {
        expect_lte(max(20 * log10(magnitude[inside])), -design[[4]] + 0.1, label = label)
      }
    }
    # Down about 6 dB at each cutoff, the middle of its transition.
    expect_equal(Mod(freq_response(h, f = design[[2]])$response), rep(0.5, length(design[[2]])),
                 tolerance = 0.03, label = label)
  }
  # Where Kaiser's estimate suffices it is the length: 92 made odd.
  expect_length(lowpass(0.1, 0.04, 60), 93)
})

# The length search written plainly: every odd length from Kaiser's
# estimate up, checked in full on the grid of 16 points per tap (at least
# 4096) over [0, 1/2), as lowpass() searched before it screened lengths.
plain_search <- function(design) {
  a <- design[[4]]
  beta <- if (a > 50) 0.1102 * (a - 8.7) else if (a >= 21) 0.5842 * (a - 21)^0.4 + 0.07886 * (a - 21) else 0
  m <- ceiling((a - 8) / (2.285 * 2 * pi * design[[3]])) + 1
  m <- m + (m %% 2 == 0)
  bands <- design_bands(design)
  delta <- 10^(-a / 20)
  repeat {
    t <- seq_len(m) - 1 - (m - 1) / 2
    r <- beta * sqrt(pmax(0, 1 - (t / ((m - 1) / 2))^2))
    w <- besselI(r, 0, TRUE) / besselI(beta, 0, TRUE) * exp(r - beta)
    sinc_term <- function(c) {
      x <- 2 * pi * c * t
      2 * c * ifelse(t == 0, 1, sin(x) / x)
    }
    cut <- design[[2]]
    ideal <- switch(as.character(nrow(bands) * 10 + bands[1, 3]),
                    `21` = sinc_term(cut),
                    `20` = (t == 0) - sinc_term(cut),
                    `30` = sinc_term(cut[2]) - sinc_term(cut[1]),
                    `31` = (t == 0) - (sinc_term(cut[2]) - sinc_term(cut[1])))
    taps <- ideal * w
    n <- stats::nextn(max(4096, 16 * m))
    f <- (seq_len(n) - 1) / (2 * n)
    magnitude <- Mod(stats::fft(c(taps, numeric(2 * n - m)) + 0i)[seq_len(n)])
    meets <- all(vapply(seq_len(nrow(bands)), function(b) {
      inside <- f >= bands[b, 1] & f <= bands[b, 2]
      all(abs(magnitude[inside] - bands[b, 3]) <= delta)
    }, NA))
    if (meets) return(m)
    m <- m + 2
  }
}

test_that("the length is the shortest from Kaiser's estimate up that meets the bands", {
  # Designs that go past the estimate, some by many lengths (meeting the
  # bands is not monotone in the length), and the default design.
  for (design in c(kaiser_designs[c(3, 5, 6, 7, 10, 13, 16)],
                   list(list(lowpass, 0.25, 0.05, 60), list(lowpass, 0.1, 0.01, 80),
                        list(bandpass, c(0.15, 0.2), 0.02, 50)))) {
    h <- design[[1]](design[[2]], design[[3]], design[[4]])
    expect_length(h, plain_search(design))
  }
})

test_that("with fs, the taps are those of the design in cycles per sample", {
  for (design in kaiser_designs) {
    for (fs in c(48000, 8000, 2)) {
      expect_identical(design[[1]](design[[2]] * fs, design[[3]] * fs, design[[4]], fs = fs),
                       design[[1]](design[[2]], design[[3]], design[[4]]))
    }
  }
})

test_that("the taps are the windowed ideal response", {
  for (case in list(c(60, 0.1102 * (60 - 8.7)),
                    c(40, 0.5842 * (40 - 21)^0.4 + 0.07886 * (40 - 21)), c(15, 0))) {
    h <- lowpass(0.125, 0.05, case[[1]])
    m <- length(h)
    t <- seq_len(m) - 1 - (m - 1) / 2
    ideal <- ifelse(t == 0, 0.25, sin(2 * pi * 0.125 * t) / (pi * t))
    expect_equal(h, ideal * kaiser_window(m, case[[2]]), tolerance = 1e-14)
  }
})

test_that("bad arguments stop with the argument's name and what was given", {
  cases <- list(
    list(quote(kaiser_window(0, 1)), "`n` must be a single whole number, at least 1, not 0."),
    list(quote(kaiser_window(4, -1)), "`beta` must be a single finite number, 0 or more, not -1."),
    list(quote(kaiser_window(4)), "`beta` is missing."),
    list(quote(lowpass(0.5, 0.1)), "`cutoff` must be a single number between 0 and 1/2, not 0.5."),
    list(quote(lowpass("a", 0.1)),
         "`cutoff` must be a single number between 0 and 1/2, not a character vector."),
    list(quote(lowpass(0.1, 0.3)),
         "`transition` must be a single positive number, the band within (0, 1/2) around `cutoff`, not 0.3."),
    list(quote(lowpass(0.1, 0)),
         "`transition` must be a single positive number, the band within (0, 1/2) around `cutoff`, not 0."),
    list(quote(lowpass(0.1, 0.01, Inf)),
         "`attenuation` must be a single finite number of dB, at least 1, not Inf."),
    list(quote(lowpass(0.1, 1e-9)), "The design needs more than 1e+07 taps."),
    list(quote(lowpass(0.1)), "`transition` is missing."),
    list(quote(lowpass(4000, 100, fs = 8000)),
         "`cutoff` must be a single number between 0 and fs / 2 = 4000, not 4000."),
    list(quote(lowpass(1000, 3000, fs = 8000)),
         "`transition` must be a single positive number, the band within (0, fs / 2 = 4000) around `cutoff`, not 3000."),
    list(quote(lowpass(0.1, 0.01, fs = 0)), "`fs` must be a single positive finite number, not 0."),
    list(quote(highpass(0.6, 0.01)), "`cutoff` must be a single number between 0 and 1/2, not 0.6."),
    list(quote(bandpass(0.1, 0.01)),
         "`cutoff` must be two increasing numbers between 0 and 1/2, not 0.1."),
    list(quote(bandpass(c(0.3, 0.1), 0.01)),
         "`cutoff` must be two increasing numbers between 0 and 1/2, not c(0.3, 0.1)."),
    list(quote(bandstop(c(0.1, 0.15), 0.05)),
         "`transition` must be a single positive number, the bands within (0, 1/2) around `cutoff`, apart, not 0.05."),
    list(quote(bandstop(c(0.1, 0.45), 0.12)),
         "`transition` must be a single positive number, the bands within (0, 1/2) around `cutoff`, apart, not 0.12.")
  )
  expect_errors(cases)
})

test_that("an attenuation beyond what doubles resolve is refused at once, naming the limit", {
  # It ran for minutes and then failed with "missing value where
  # TRUE/FALSE needed".
  for (call in list(quote(lowpass(0.25, 0.1, attenuation = 1e6)),
                    quote(bandstop(c(0.1, 0.3), 0.05, 251)))) {
    err <- expect_error(eval(call), class = "tolmaven_error_argument")
    expect_s3_class(err, "tolmaven_error")
    expect_identical(err$arg, "attenuation")
    expect_match(conditionMessage(err), "`attenuation` must be at most 250 dB", fixed = TRUE)
  }
  # The limit itself is designed, and meets its bands.
  h <- lowpass(0.25, 0.1, 250)
  magnitude <- Mod(freq_response(h, f = seq(0.3, 0.5, length.out = 4000))$response)
  expect_lte(max(magnitude), 10^(-250 / 20))
  err <- expect_error(lowpass(0.1, 1e-9), class = "tolmaven_error_design")
})
