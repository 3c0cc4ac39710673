#' Fractional-delay filter taps
#'
#' The taps of an FIR filter that delays a band-limited signal by a
#' fraction of a sample: a Kaiser-windowed sinc, shifted by `fraction`,
#' whose length follows from the band the signal occupies and the accuracy
#' asked for. [channel()] builds its fractional delays, sample-rate
#' offsets and fractional path delays from these taps.
#'
#' The \eqn{2K} taps are
#' \deqn{h_j = \frac{\sin(\pi t_j)}{\pi t_j} \, w(t_j), \qquad t_j = j - (K - 1) - \mathrm{fraction}, \quad j = 0, \ldots, 2K - 1,}{h[j] = sinc(t[j]) w(t[j]), t[j] = j - (K - 1) - fraction, j = 0, ..., 2K - 1,}
#' with the continuous Kaiser window \eqn{w(t) = I_0(\beta \sqrt{1 - (t /
#' K)^2}) / I_0(\beta)}{w(t) = I0(beta sqrt(1 - (t / K)^2)) / I0(beta)}
#' and Kaiser's \eqn{\beta} for the attenuation (as in [lowpass()]).
#' The filter delays by \eqn{K - 1 + \mathrm{fraction}}{K - 1 + fraction}
#' samples: output \eqn{n}{n} of `upfirdn(x, h)` (from 0) is the signal at
#' the time \eqn{n - (K - 1) - \mathrm{fraction}}{n - (K - 1) - fraction}.
#' A `fraction` of 0 gives the unit impulse at tap \eqn{K - 1}{K - 1}
#' exactly, all other taps exactly 0.
#'
#' Accuracy: write \eqn{\delta = 10^{-A/20}}{delta = 10^(-A / 20)} for the
#' attenuation \eqn{A}. A complex sinusoid of frequency \eqn{|f| \le}{|f| <=}
#' `bandwidth` (cycles per sample) comes out of the filter within
#' \eqn{\delta}{delta} of its amplitude of the sinusoid delayed exactly,
#' \eqn{|H(f) - e^{-2 \pi i f (K - 1 + \mathrm{fraction})}| \le
#' \delta}{|H(f) - exp(-2i pi f (K - 1 + fraction))| <= delta}; so a signal
#' whose spectrum lies within the band comes out with an rms error of at
#' most \eqn{\delta}{delta} times its rms (away from its ends, where the
#' filter sees the zeros outside it). Kaiser's length formula, for a
#' transition from `bandwidth` to 1/2, starts the design; the error is
#' then checked on a grid of at least 32 frequencies per tap over the band
#' and of fractions every 1/32, and \eqn{K} grows (by a thirty-second,
#' at least one) until it is at most \eqn{0.99 \delta}{0.99 delta} there,
#' which keeps it within \eqn{\delta}{delta} between the grid's points.
#' \eqn{K} depends on `bandwidth` and `attenuation` alone, not on
#' `fraction`: 27 for the defaults.
#'
#' @param fraction The delay beyond \eqn{K - 1}{K - 1} samples: a single
#'   number from 0 to 1 (1 excluded).
#' @param bandwidth The band the signal occupies, \eqn{|f| \le}{|f| <=}
#'   `bandwidth` cycles per sample: a single number between 0 and 1/2 (both
#'   excluded). At 8 samples per symbol a square-root raised-cosine signal
#'   of roll-off 0.35 occupies 0.084.
#' @param attenuation The accuracy, \eqn{-20 \log_{10} \delta}{-20 log10
#'   delta} in dB: a single number from 20 to 120.
#' @return A double vector of \eqn{2K}{2K} taps, with the attribute
#'   `"delay"`, \eqn{K - 1 + \mathrm{fraction}}{K - 1 + fraction}.
#' @section Errors:
#' A `fraction`, `bandwidth` or `attenuation` outside its range stops with
#' a message that names it and what was given.
#' @seealso [channel()], [pulse_taps()] (whose `offset` shifts pulse-shaping
#'   taps), [lowpass()].
#' @export
#' @examples
#' h <- fractional_delay_taps(0.3, bandwidth = 0.25, attenuation = 60)
#' length(h)
#' attr(h, "delay")
#' # A sinusoid at 0.2 cycles per sample, delayed by 0.3 samples more than
#' # the filter's whole samples:
#' x <- exp(2i * pi * 0.2 * (0:199))
#' y <- upfirdn(x, h)[seq_along(x)]
#' n <- 50:150
#' max(Mod(y[n + 1] - exp(2i * pi * 0.2 * (n - attr(h, "delay"))))) < 1e-3
#' #> [1] TRUE
fractional_delay_taps <- function(fraction, bandwidth = 0.4, attenuation = 80) {
  call <- sys.call()
  stop_missing(call)
  check_number(fraction, "fraction", "a single number from 0 to 1 (1 excluded)",
               function(v) v >= 0 && v < 1, call)
  check_delay_accuracy(bandwidth, attenuation, call)
  design <- delay_design(bandwidth, attenuation, call)
  h <- delay_taps(fraction, design)
  attr(h, "delay") <- design$half - 1 + fraction
  h
}

# The interpolation's accuracy arguments, checked; shared with channel().
check_delay_accuracy <- function(bandwidth, attenuation, call) {
  check_number(bandwidth, "bandwidth", "a single number between 0 and 1/2",
               function(v) v > 0 && v < 0.5, call)
  check_number(attenuation, "attenuation", "a single number of dB from 20 to 120",
               function(v) v >= 20 && v <= 120, call)
}

# Most taps on each side of a design: beyond, the band reaches so close to
# 1/2 that a call is far more likely a mistake than a filter anyone wants.
max_delay_half <- 5000

# The half-length K and window shape of fractional-delay taps that meet
# the band and the accuracy (see fractional_delay_taps()), for checked
# arguments.
delay_design <- function(bandwidth, attenuation, call) {
  beta <- kaiser_beta(attenuation)
  half <- ceiling(kaiser_length(attenuation, 0.5 - bandwidth) / 2)
  limit <- 0.99 * 10^(-attenuation / 20)
  repeat {
    if (half > max_delay_half) {
      stop_tolmaven("design", sprintf(
        "A fractional delay within %g dB up to %g cycles per sample needs more than %d taps.",
        attenuation, bandwidth, 2 * max_delay_half), call)
    }
    design <- list(half = half, beta = beta, bandwidth = bandwidth,
                   attenuation = attenuation)
    if (delay_error(design) <= limit) return(design)
    half <- half + ceiling(half / 32)
  }
}

# The taps h[j] = sinc(t[j]) w(t[j]), t[j] = j - (K - 1) - fraction, for a
# fraction from 0 to 1 (both included: 1 gives the impulse at tap K).
# sinpi() makes the taps at whole t exactly 0, and the one at t = 0
# exactly 1.
delay_taps <- function(fraction, design) {
  half <- design$half
  t <- seq_len(2 * half) - half - fraction
  s <- ifelse(t == 0, 1, sinpi(t) / (pi * t))
  s * kaiser_at(t / half, design$beta)
}

# The largest error |H(f) exp(2i pi f (K - 1 + fraction)) - 1| of the
# design's taps over the band, on a grid of at least 32 frequencies per
# tap (and the band's edge), at the fractions 1/32, ..., 1/2. The others
# mirror these: the taps of 1 - fraction are those of fraction reversed,
# and a fraction of 0 is exact.
delay_error <- function(design) {
  size <- 2^ceiling(log2(max(4096, 64 * design$half / design$bandwidth)))
  bins <- seq_len(floor(design$bandwidth * size) + 1) - 1
  f <- c(bins / size, design$bandwidth)
  worst <- 0
  for (fraction in seq_len(16) / 32) {
    h <- delay_taps(fraction, design)
    response <- c(dtft_circle(h, size)[bins + 1], dtft_at(h, design$bandwidth))
    shift <- exp(2i * pi * ((f * (design$half - 1 + fraction)) %% 1))
    worst <- max(worst, Mod(response * shift - 1))
  }
  worst
}

# The interpolators of a sample-rate offset: rows p = 0, ..., L of c(p /
# L), where c(mu) holds the taps c[i] (i = -K + 1, ..., K) that give the
# signal at the time k + mu from the samples k + i (the taps of
# delay_taps(1 - mu) reversed). Between two rows an output is interpolated
# linearly, which adds at most (2 pi B / L)^2 / 8 to the rows' error for a
# sinusoid at |f| <= B: the rows are designed for half the error asked for
# and L (a power of 2) makes the interpolation's share at most the other
# half.
interpolator_bank <- function(bandwidth, attenuation, call) {
  design <- delay_design(bandwidth, attenuation + 20 * log10(2), call)
  delta <- 10^(-attenuation / 20)
  phases <- 2^max(1, ceiling(log2(2 * pi * bandwidth / sqrt(4 * delta))))
  rows <- vapply(seq(0, phases) / phases, function(mu) rev(delay_taps(1 - mu, design)),
                 numeric(2 * design$half))
  list(taps = as.vector(rows), phases = phases, half = design$half)
}
