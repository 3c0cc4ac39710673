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
  stop_missing(call)
  check_arguments(c(n = "count"), environment(), call)
  check_number(beta, "beta", argument_phrases[["nonnegative"]],
               function(v) v >= 0, call)
  kaiser_values(n, beta)
}

kaiser_values <- function(n, beta) {
  if (n == 1) return(1)
  # From the middle, so that the window is symmetric to the bit.
  half <- (n - 1) / 2
  kaiser_at((seq_len(n) - 1 - half) / half, beta)
}

# The Kaiser window at positions u from -1 to 1 of its half-width, from
# the exponentially scaled Bessel functions so that a large beta does not
# overflow.
kaiser_at <- function(u, beta) {
  r <- beta * sqrt(pmax(0, 1 - u * u))
  scaled_bessel_i0(r) / scaled_bessel_i0(beta) * exp(r - beta)
}

# exp(-x) I0(x): besselI()'s, but above 1e5, where besselI() gives up and
# returns 0, the asymptotic series (2 pi x)^(-1/2) (1 + 1 / (8x) +
# 9 / (2 (8x)^2) + 225 / (6 (8x)^3)), whose next term is below 1e-20 of
# the sum there.
scaled_bessel_i0 <- function(x) {
  value <- besselI(x, 0, expon.scaled = TRUE)
  large <- x > 1e5
  if (any(large)) {
    u <- 1 / (8 * x[large])
    value[large] <- (1 + u * (1 + u * (9 / 2 + u * 225 / 6))) /
      (sqrt(2 * pi) * sqrt(x[large]))
  }
  value
}

#' FIR filters by the Kaiser window method
#'
#' The taps of a linear-phase low-pass, high-pass, band-pass or band-stop
#' filter: the ideal response, cut off at `cutoff`, truncated by a Kaiser
#' window whose length and shape follow from the stopband attenuation and
#' the transition width asked for.
#'
#' The design, for an attenuation of \eqn{A} dB and a transition width
#' \eqn{\Delta f}{df} (in cycles per sample, `transition / fs`;
#' \eqn{\Delta\omega = 2 \pi \Delta f}{dw = 2 pi df}), by Kaiser's
#' formulas:
#' \deqn{\beta = \begin{cases} 0.1102 (A - 8.7) & A > 50 \\ 0.5842 (A - 21)^{0.4} + 0.07886 (A - 21) & 21 \le A \le 50 \\ 0 & A < 21 \end{cases}}{beta = 0.1102 (A - 8.7) for A > 50; 0.5842 (A - 21)^0.4 + 0.07886 (A - 21) for 21 <= A <= 50; 0 below 21}
#' and the length \eqn{m = \lceil (A - 8) / (2.285 \Delta\omega) \rceil + 1}{m = ceiling((A - 8) / (2.285 dw)) + 1},
#' made odd (one more tap where it is even), so that the filter delays
#' every frequency by the whole number \eqn{(m - 1)/2}{(m - 1) / 2} of
#' samples (and so that a high-pass or band-stop filter can pass 1/2).
#' With \eqn{t_k = k - (m - 1)/2}{t[k] = k - (m - 1) / 2} and \eqn{w}{w}
#' = `kaiser_window(m, beta)`, the low-pass taps for a cutoff \eqn{f_c}{fc}
#' (cycles per sample) are
#' \deqn{h_k = 2 f_c \, \frac{\sin(2 \pi f_c t_k)}{2 \pi f_c t_k} \, w_k,}{h[k] = 2 fc sinc(2 fc t[k]) w[k],}
#' the high-pass taps the windowed \eqn{\delta_k}{delta[k]} minus that
#' (1 in the middle), and the band-pass taps the windowed difference of
#' the low-pass responses at the upper and lower cutoffs (the band-stop
#' taps \eqn{\delta}{delta} minus that). They are not rescaled: the windowed
#' ideal response keeps its passband ripple symmetric about 1, which a
#' rescaling to exactly 1 would shift by up to \eqn{\delta}{delta}
#' (below).
#'
#' Each transition band is centred on its cutoff. The filter passes its
#' passbands with gain within \eqn{1 \pm \delta}{1 +- delta},
#' \eqn{\delta = 10^{-A/20}}{delta = 10^(-A / 20)}, and attenuates its
#' stopbands by at least \eqn{A} dB; at a cutoff itself it is down about
#' 6 dB. Kaiser's length formula is an estimate that now and then falls
#' short by a fraction of a dB, and a band-pass or band-stop filter's two
#' edges add their ripples, so each design is checked on its own response
#' (a grid of at least 16 frequencies per tap over \eqn{[0, 1/2)}, where
#' every band must hold) and lengthened by two taps at a time until it
#' meets them: the result is the shortest odd length from the estimate up
#' that does. (Whether a length meets its bands is not monotone in the
#' length, so every length is judged in turn; most are ruled out cheaply,
#' on the grid points next to the band edges, and only the rest are checked
#' on the whole grid.)
#'
#' With `fs`, the cutoffs and the transition are in its units (hertz, say)
#' and the taps are those of the same design in cycles per sample,
#' `cutoff / fs` and `transition / fs`.
#'
#' @param cutoff The cutoff, in the units of `fs`: for `lowpass()` and
#'   `highpass()`, a single number between 0 and `fs / 2` (both excluded);
#'   for `bandpass()` and `bandstop()`, the lower and upper cutoff, in
#'   increasing order.
#' @param transition The width of each transition band, centred on its
#'   cutoff, in the units of `fs`: a single positive number that keeps
#'   the bands inside \eqn{(0, f_s / 2)}{(0, fs / 2)} and apart.
#' @param attenuation The stopband attenuation, in dB: a single number from
#'   1 to 250; 60 by default. (Beyond 250 dB, \eqn{\delta}{delta} nears the
#'   rounding of the response computed in doubles, which no design can be
#'   checked against.)
#' @param fs The sampling rate, the unit of `cutoff` and `transition`: a
#'   single positive number; 1 by default, for cycles per sample.
#' @return A double vector of an odd number of taps, symmetric.
#' @section Errors:
#' Each bad argument stops with a message that names it and what was
#' given: `cutoff` not a number (or two increasing numbers) between 0 and
#' `fs / 2`; `transition` not positive, or one that takes a band to 0 or
#' `fs / 2` or makes the bands meet; `attenuation` below 1 or not a finite
#' number; `fs` not positive. An attenuation above 250 dB stops with an
#' error of class `tolmaven_error_argument` (and `tolmaven_error`) naming
#' the limit, and a design of more than 10^7 taps with one of class
#' `tolmaven_error_design`.
#' @seealso [kaiser_window()]; [remez()] and [firls()] for equiripple and
#'   least-squares designs; [freq_response()] to see the response;
#'   [resample()], which designs its filter as `lowpass()` does.
#' @export
#' @examples
#' h <- lowpass(cutoff = 0.1, transition = 0.04, attenuation = 60)
#' length(h)
#' #> [1] 93
#' r <- as.data.frame(freq_response(h, f = c(0, 0.08, 0.1, 0.12, 0.3)))
#' round(r$db, 1)
#' #> [1]   0.0   0.0  -6.0 -66.7 -86.4
#'
#' # The same filter at 48 kHz: a cutoff of 4.8 kHz and a transition of
#' # 1.92 kHz.
#' identical(lowpass(4800, 1920, fs = 48000), h)
#' #> [1] TRUE
#'
#' # A band-pass filter from 1 to 3 kHz at 16 kHz, 80 dB down outside.
#' b <- bandpass(c(1000, 3000), 400, attenuation = 80, fs = 16000)
#' r <- as.data.frame(freq_response(b, f = c(500, 2000, 3500), fs = 16000))
#' round(r$db, 1)
#' #> [1] -105.4    0.0  -98.4
lowpass <- function(cutoff, transition, attenuation = 60, fs = 1) {
  call <- sys.call()
  stop_missing(call)
  targets <- kaiser_targets(environment(), call, 1L)
  kaiser_filter(targets, cutoffs = targets$cutoff, signs = 1, impulse = 0,
                bands = rbind(c(0, targets$edges[[1]], 1), c(targets$edges[[2]], 0.5, 0)),
                call = call)
}

#' @rdname lowpass
#' @export
highpass <- function(cutoff, transition, attenuation = 60, fs = 1) {
  call <- sys.call()
  stop_missing(call)
  targets <- kaiser_targets(environment(), call, 1L)
  kaiser_filter(targets, cutoffs = targets$cutoff, signs = -1, impulse = 1,
                bands = rbind(c(0, targets$edges[[1]], 0), c(targets$edges[[2]], 0.5, 1)),
                call = call)
}

#' @rdname lowpass
#' @export
bandpass <- function(cutoff, transition, attenuation = 60, fs = 1) {
  call <- sys.call()
  stop_missing(call)
  targets <- kaiser_targets(environment(), call, 2L)
  e <- targets$edges
  kaiser_filter(targets, cutoffs = targets$cutoff, signs = c(-1, 1), impulse = 0,
                bands = rbind(c(0, e[[1]], 0), c(e[[2]], e[[3]], 1), c(e[[4]], 0.5, 0)),
                call = call)
}

#' @rdname lowpass
#' @export
bandstop <- function(cutoff, transition, attenuation = 60, fs = 1) {
  call <- sys.call()
  stop_missing(call)
  targets <- kaiser_targets(environment(), call, 2L)
  e <- targets$edges
  kaiser_filter(targets, cutoffs = targets$cutoff, signs = c(1, -1), impulse = 1,
                bands = rbind(c(0, e[[1]], 1), c(e[[2]], e[[3]], 0), c(e[[4]], 0.5, 1)),
                call = call)
}

# The most attenuation a design is checked to: delta = 10^(-A / 20) is
# then 3.2e-13, a few thousand roundings of 1, above the rounding of the
# response of a long filter computed in doubles.
max_attenuation <- 250

# The arguments of a Kaiser-window design (the frame `env` of lowpass() or
# a sibling), checked: cutoff (`count` of them) and transition in cycles
# per sample, the attenuation, and the edges of the transition bands,
# cutoff -+ transition / 2, in increasing order.
kaiser_targets <- function(env, call, count) {
  fs <- env$fs
  check_positive(fs, "fs", call)
  nyquist <- if (identical(fs, 1)) "1/2" else sprintf("fs / 2 = %s", describe_value(fs / 2))
  cutoff <- env$cutoff
  if (count == 1L) {
    check_number(cutoff, "cutoff", sprintf("a single number between 0 and %s", nyquist),
                 function(v) v > 0 && v / fs < 0.5, call)
  } else {
    check_numbers(cutoff, "cutoff",
                  sprintf("two increasing numbers between 0 and %s", nyquist),
                  function(v) length(v) == 2 && v[[1]] > 0 && v[[2]] > v[[1]] &&
                    v[[2]] / fs < 0.5, call)
  }
  c_norm <- as.double(cutoff) / fs
  transition <- env$transition
  edges_of <- function(tw) c(rbind(c_norm - tw / 2, c_norm + tw / 2))
  within <- if (count == 1L) {
    "the band within (0, 1/2) around `cutoff`"
  } else {
    "the bands within (0, 1/2) around `cutoff`, apart"
  }
  if (!identical(fs, 1)) within <- sub("1/2", nyquist, within, fixed = TRUE)
  check_number(transition, "transition", sprintf("a single positive number, %s", within),
               function(v) {
                 e <- edges_of(v / fs)
                 v > 0 && e[[1]] > 0 && e[[length(e)]] < 0.5 && all(diff(e) > 0)
               }, call)
  attenuation <- env$attenuation
  check_number(attenuation, "attenuation", "a single finite number of dB, at least 1",
               function(v) v >= 1, call)
  if (attenuation > max_attenuation) {
    stop_argument("attenuation", sprintf(
      "`attenuation` must be at most %g dB, where the ripple 10^(-A / 20) nears the rounding of a response in doubles, not %s.",
      max_attenuation, describe_value(attenuation)), call)
  }
  tw <- as.double(transition) / fs
  list(cutoff = c_norm, transition = tw, attenuation = as.double(attenuation),
       edges = edges_of(tw))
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

# The shortest odd length from Kaiser's estimate up whose taps meet the
# bands (a matrix of one row per band: lower edge, upper edge, gain) on
# the check grid: the core's screen passes over the lengths it can rule
# out, and each length it cannot is checked in full.
kaiser_filter <- function(targets, cutoffs, signs, impulse, bands, call) {
  beta <- kaiser_beta(targets$attenuation)
  delta <- 10^(-targets$attenuation / 20)
  m <- kaiser_length(targets$attenuation, targets$transition)
  ideal <- rbind(cutoffs, signs)
  checked <- t(bands)
  repeat {
    found <- .Call(tolmaven_kaiser_screen, m, max_lowpass_taps, ideal, impulse,
                   beta, checked, delta)
    m <- found[[1]]
    if (m > max_lowpass_taps) {
      stop_tolmaven("design", sprintf("The design needs more than %g taps.",
                                      max_lowpass_taps), call)
    }
    h <- kaiser_taps(m, cutoffs, signs, impulse, beta)
    if (meets_bands(h, bands, delta, found[[2]])) return(h)
    m <- m + 2
  }
}

windowed_sinc <- function(m, cutoff, beta) {
  t <- seq_len(m) - 1 - (m - 1) / 2
  x <- 2 * pi * cutoff * t
  ideal <- 2 * cutoff * ifelse(t == 0, 1, sin(x) / x)
  ideal * kaiser_values(m, beta)
}

# The windowed ideal response: the low-pass of windowed_sinc() itself, the
# others its sinc terms with their signs and the impulse in the middle.
kaiser_taps <- function(m, cutoffs, signs, impulse, beta) {
  if (identical(signs, 1) && impulse == 0) return(windowed_sinc(m, cutoffs, beta))
  t <- seq_len(m) - 1 - (m - 1) / 2
  ideal <- impulse * (t == 0)
  for (i in seq_along(cutoffs)) {
    x <- 2 * pi * cutoffs[[i]] * t
    ideal <- ideal + signs[[i]] * (2 * cutoffs[[i]] * ifelse(t == 0, 1, sin(x) / x))
  }
  ideal * kaiser_values(m, beta)
}

# Whether the taps hold every band (lower edge, upper edge, gain: a row of
# `bands`) within gain +- delta on the grid of n frequencies k / (2n),
# k = 0 .. n - 1, from the transform of the taps padded to 2n.
meets_bands <- function(h, bands, delta, n) {
  f <- seq.int(0, n - 1) / (2 * n)
  magnitude <- Mod(stats::fft(as.complex(c(h, numeric(2 * n - length(h)))))[seq_len(n)])
  for (b in seq_len(nrow(bands))) {
    inside <- f >= bands[b, 1] & f <= bands[b, 2]
    if (!all(abs(magnitude[inside] - bands[b, 3]) <= delta)) return(FALSE)
  }
  TRUE
}
