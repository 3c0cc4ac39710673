#' Kaiser window
#'
#' The `n` values of the Kaiser window with shape parameter `beta`,
#' \deqn{w_k = \frac{I_0\left(\beta \sqrt{1 - (2k / (n - 1) - 1)^2}\right)}{I_0(\beta)}, \qquad k = 0, \ldots, n - 1,}{w[k] = I0(beta sqrt(1 - (2k / (n - 1) - 1)^2)) / I0(beta), k = 0, ..., n - 1,}
#' with \eqn{I_0}{I0} the modified Bessel function of the first kind of
#' order 0 ([besselI()]). The window is symmetric, peaks at 1 in the
#' middle and falls to \eqn{1 / I_0(\beta)}{1 / I0(beta)} at the ends;
#' `beta = 0` is the rectangular window, and a larger `beta` trades a
#' wider main lobe for lower side lobes. The ratio of Bessel functions is
#' formed from their exponentially scaled values, so a large `beta` does
#' not overflow. `n = 1` gives 1.
#'
#' @param n The number of values: a single whole number, at least 1.
#' @param beta The shape parameter: a single finite number, 0 or more.
#' @return A double vector of `n` values.
#' @section Errors:
#' `n` not a single whole number of at least 1, or `beta` not a single
#' finite number of 0 or more, stops with a message that names it and
#' what was given.
#' @seealso [lowpass()], which designs filters with it.
#' @export
#' @examples
#' round(kaiser_window(7, beta = 5), 4)
#' #> [1] 0.0367 0.3282 0.7753 1.0000 0.7753 0.3282 0.0367
kaiser_window <- function(n, beta) {
  call <- sys.call()
  if (missing(n) || missing(beta)) stop_missing(call)
  check_arguments(c(n = "count"), environment(), call)
  check_number(beta, "beta", "a single finite number, 0 or more",
               function(v) v >= 0, call)
  kaiser_values(n, beta)
}

kaiser_values <- function(n, beta) {
  if (n == 1) return(1)
  # From the middle, so that the window is symmetric to the bit.
  half <- (n - 1) / 2
  position <- (seq_len(n) - 1 - half) / half
  r <- beta * sqrt(pmax(0, 1 - position * position))
  besselI(r, 0, expon.scaled = TRUE) / besselI(beta, 0, expon.scaled = TRUE) *
    exp(r - beta)
}

#' Low-pass FIR filter by the Kaiser window method
#'
#' The taps of a linear-phase low-pass filter: the ideal low-pass
#' response, cut off at `cutoff` cycles per sample, truncated by a Kaiser
#' window whose length and shape follow from the stopband attenuation and
#' the transition width asked for.
#'
#' The design, for an attenuation of \eqn{A} dB, a transition width
#' \eqn{\Delta f}{df} and a cutoff \eqn{f_c}{fc} (in cycles per sample;
#' \eqn{\Delta\omega = 2 \pi \Delta f}{dw = 2 pi df}), by Kaiser's
#' formulas:
#' \deqn{\beta = \begin{cases} 0.1102 (A - 8.7) & A > 50 \\ 0.5842 (A - 21)^{0.4} + 0.07886 (A - 21) & 21 \le A \le 50 \\ 0 & A < 21 \end{cases}}{beta = 0.1102 (A - 8.7) for A > 50; 0.5842 (A - 21)^0.4 + 0.07886 (A - 21) for 21 <= A <= 50; 0 below 21}
#' and the length \eqn{m = \lceil (A - 8) / (2.285 \Delta\omega) \rceil + 1}{m = ceiling((A - 8) / (2.285 dw)) + 1},
#' made odd (one more tap where it is even), so that the filter delays
#' every frequency by the whole number \eqn{(m - 1)/2}{(m - 1) / 2} of
#' samples. The taps are
#' \deqn{h_k = 2 f_c \, \frac{\sin(2 \pi f_c t_k)}{2 \pi f_c t_k} \, w_k, \qquad t_k = k - \frac{m - 1}{2},}{h[k] = 2 fc sinc(2 fc t[k]) w[k], t[k] = k - (m - 1) / 2,}
#' with \eqn{w}{w} = `kaiser_window(m, beta)`. They are not rescaled:
#' the windowed ideal response keeps its passband ripple symmetric about
#' 1, which a rescaling to exactly 1 at zero frequency would shift by up
#' to \eqn{\delta}{delta} (below).
#'
#' The filter passes \eqn{[0, f_c - \Delta f / 2]}{[0, fc - df / 2]} with
#' gain within \eqn{1 \pm \delta}{1 +- delta}, \eqn{\delta = 10^{-A/20}}{delta =
#' 10^(-A / 20)}, and attenuates \eqn{[f_c + \Delta f / 2, 1/2]}{[fc + df / 2,
#' 1/2]} by at least \eqn{A} dB; at the cutoff itself it is down about 6 dB.
#' Kaiser's length formula is an estimate that now and then falls short by
#' a fraction of a dB, so the design is checked on its response (a grid of
#' at least 16 frequencies per tap over \eqn{[0, 1/2)}) and lengthened by
#' two taps at a time until it meets both bands there.
#'
#' @param cutoff The cutoff, in cycles per sample: a single number between
#'   0 and 1/2 (both excluded).
#' @param transition The width of the transition band, centred on the
#'   cutoff, in cycles per sample: a single positive number that keeps the
#'   band inside \eqn{(0, 1/2)}.
#' @param attenuation The stopband attenuation, in dB: a single number, at
#'   least 1; 60 by default.
#' @return A double vector of an odd number of taps, symmetric.
#' @section Errors:
#' Each bad argument stops with a message that names it and what was
#' given: `cutoff` not a single number between 0 and 1/2; `transition` not
#' positive, or one that reaches 0 or 1/2; `attenuation` below 1 or not a
#' finite number; a design of more than 10^7 taps.
#' @seealso [kaiser_window()]; [freq_response()] to see the response;
#'   [resample()], which designs its filter here.
#' @export
#' @examples
#' h <- lowpass(cutoff = 0.1, transition = 0.04, attenuation = 60)
#' length(h)
#' #> [1] 93
#' r <- as.data.frame(freq_response(h, f = c(0, 0.08, 0.1, 0.12, 0.3)))
#' round(r$db, 1)
#' #> [1]   0.0   0.0  -6.0 -66.7 -86.4
lowpass <- function(cutoff, transition, attenuation = 60) {
  call <- sys.call()
  if (missing(cutoff) || missing(transition)) stop_missing(call)
  check_number(cutoff, "cutoff", "a single number between 0 and 1/2",
               function(v) v > 0 && v < 0.5, call)
  check_number(transition, "transition",
               "a single positive number, the band within (0, 1/2) around `cutoff`",
               function(v) v > 0 && cutoff - v / 2 > 0 && cutoff + v / 2 < 0.5, call)
  check_number(attenuation, "attenuation", "a single finite number of dB, at least 1",
               function(v) v >= 1, call)
  kaiser_lowpass(cutoff, transition, attenuation, call)
}

kaiser_beta <- function(attenuation) {
  a <- attenuation
  if (a > 50) 0.1102 * (a - 8.7) else if (a >= 21) {
    0.5842 * (a - 21)^0.4 + 0.07886 * (a - 21)
  } else {
    0
  }
}

kaiser_length <- function(attenuation, transition) {
  m <- ceiling((attenuation - 8) / (2.285 * 2 * pi * transition)) + 1
  max(1, m + (m %% 2 == 0))
}

# Most taps a design may have: beyond, a call is far more likely a mistake
# than a filter anyone wants.
max_lowpass_taps <- 1e7

kaiser_lowpass <- function(cutoff, transition, attenuation, call) {
  beta <- kaiser_beta(attenuation)
  m <- kaiser_length(attenuation, transition)
  repeat {
    if (m > max_lowpass_taps) {
      stop_tolmaven("design", sprintf("The design needs more than %g taps.",
                                      max_lowpass_taps), call)
    }
    h <- windowed_sinc(m, cutoff, beta)
    if (meets_bands(h, cutoff, transition, attenuation)) return(h)
    m <- m + 2
  }
}

windowed_sinc <- function(m, cutoff, beta) {
  t <- seq_len(m) - 1 - (m - 1) / 2
  x <- 2 * pi * cutoff * t
  ideal <- 2 * cutoff * ifelse(t == 0, 1, sin(x) / x)
  ideal * kaiser_values(m, beta)
}

# Whether the taps hold the passband within 1 +- delta and the stopband
# at delta or below, delta = 10^(-A / 20), on a grid of 16 frequencies or
# more per tap.
meets_bands <- function(h, cutoff, transition, attenuation) {
  n <- stats::nextn(max(4096, 16 * length(h)))
  f <- grid_frequencies(n, whole = FALSE)
  magnitude <- Mod(dtft_circle(h, 2 * n)[seq_len(n)])
  delta <- 10^(-attenuation / 20)
  pass <- f <= cutoff - transition / 2
  stop <- f >= cutoff + transition / 2
  all(abs(magnitude[pass] - 1) <= delta) && all(magnitude[stop] <= delta)
}
