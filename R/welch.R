#' Power spectral density of a signal, by Welch's method
#'
#' The averaged modified periodogram of the real or complex signal `x`:
#' `x` is cut into segments of `segment` samples that overlap by `overlap`
#' samples, each is multiplied by the window and transformed with
#' [fft()], and the squared magnitudes are averaged over the segments.
#'
#' With the window \eqn{w} of length \eqn{L} = `segment`, the \eqn{K}
#' segments \eqn{x_j} (samples that do not fill a last segment are left
#' out) and the sampling rate \eqn{f_s} = `fs`, the density at the
#' frequency \eqn{k f_s / L}{k fs / L} is
#' \deqn{P_k = \frac{1}{f_s \sum_n w_n^2} \cdot \frac{1}{K} \sum_j \left| \sum_n w_n x_{j,n} e^{-2 \pi i k n / L} \right|^2,}{P[k] = (1 / (fs sum(w^2))) mean over j of |fft(w * x_j)[k]|^2,}
#' a power spectral density in power per unit of frequency: over all
#' \eqn{L} frequencies it sums, times the spacing \eqn{f_s / L}{fs / L}, to
#' the mean power of the windowed segments, and a white noise of variance
#' \eqn{\sigma^2}{sigma^2} comes out flat at \eqn{\sigma^2 / f_s}{sigma^2 /
#' fs}. Two-sided (`onesided = FALSE`, the default for complex signals) it
#' is given at the \eqn{L} frequencies from \eqn{-\lfloor L/2 \rfloor f_s /
#' L}{-floor(L / 2) fs / L} to below \eqn{f_s / 2}{fs / 2}, centred on zero.
#' One-sided (the default for real signals, whose density is even) it is
#' given from 0 to \eqn{\lfloor L/2 \rfloor f_s / L}{floor(L / 2) fs / L},
#' with the power of each negative frequency added to its positive twin: the
#' values there are doubled, those at 0 and at \eqn{f_s / 2}{fs / 2} kept,
#' so the one-sided density of real white noise is \eqn{2 \sigma^2 /
#' f_s}{2 sigma^2 / fs} and it still integrates to the signal's power.
#' With `fs = sps`, frequencies are in cycles per symbol and the density is
#' per cycle per symbol.
#'
#' The segments go through [mvfft()] as the columns of matrices, a block
#' of them at a time. A real signal's segments are transformed two at a
#' time, one as the real and one as the imaginary part of a complex column:
#' with \eqn{Z = A + iB}{Z = A + iB}, \eqn{|A_k|^2 + |B_k|^2 = (|Z_k|^2 +
#' |Z_{-k}|^2) / 2}{|A[k]|^2 + |B[k]|^2 = (|Z[k]|^2 + |Z[-k]|^2) / 2},
#' exactly, so half the transforms do the work. The gathering under the
#' window and the sums of the squared magnitudes run in compiled code: each
#' frequency's sum adds \eqn{\mathrm{Re}^2 + \mathrm{Im}^2}{Re^2 + Im^2} of
#' one column after another in double precision, so the result is the same
#' on every call, whatever the blocks, and within a few units of rounding of
#' the formula above times the number of segments.
#'
#' @param x The signal: a numeric, logical or complex vector of at least
#'   `segment` samples.
#' @param segment The segment length \eqn{L}, in samples: a single whole
#'   number, at least 1; 256 by default.
#' @param overlap The samples that neighbouring segments share: a single
#'   whole number from 0 to `segment - 1`; half a segment by default.
#' @param window `"hann"` (the default), `"hamming"`, `"blackman"` or
#'   `"rectangular"`, each in its periodic form (the DFT-even one that
#'   averaging over overlapping segments wants: for Hann, \eqn{0.5 - 0.5
#'   \cos(2 \pi n / L)}{0.5 - 0.5 cos(2 pi n / L)}); or the window itself,
#'   a numeric vector of `segment` values, not all zero, such as
#'   `kaiser_window(segment, 8)`. A segment of one sample takes the
#'   window 1 whatever the choice (the periodic Hann formula would give 0
#'   there, and a window's scale cancels out of the density), so
#'   `welch(x, 1)` is the mean power of `x` over `fs`.
#' @param fs The sampling rate: a single positive finite number, 1 by
#'   default (frequencies in cycles per sample).
#' @param onesided `TRUE` for the one-sided density of a real signal;
#'   `FALSE` for the two-sided one, centred on zero, which complex signals
#'   always get.
#' @return An object of class `"tolmaven_psd"`: a list of `f`, the
#'   frequencies, `psd`, the density there, and `fs`, `segment`,
#'   `overlap`, `segments` (the number averaged) and `onesided`.
#'   [plot()][plot.tolmaven_psd] draws it in dB, `as.data.frame()` gives `f`
#'   and `psd`.
#' @section Errors:
#' Each bad argument stops with a message that names it and what was
#' given: `x` missing, not numeric, logical or complex, a matrix of more
#' than one column, or shorter than `segment`; `segment` not a single
#' whole number of at least 1; `overlap` not a whole number from 0 to
#' `segment - 1`; `window` neither a choice nor `segment` finite numbers,
#' not all zero; `fs` not a single positive finite number; `onesided` not
#' `TRUE` or `FALSE`, or `TRUE` for a complex signal.
#' @seealso [freq_response()] for the response of filter taps, and
#'   [pulse_spectrum()] for the pulses' ideal spectra.
#' @export
#' @examples
#' set.seed(1)
#' noise <- rnorm(1e5, sd = 2)
#' p <- welch(noise, segment = 128)
#' p
#' #> Welch power spectral density, one-sided: 65 frequencies from 0 to 0.5
#' #> cycles per sample, 1561 segments of 128 samples overlapping by 64, Hann
#' #> window
#' # Real white noise of variance 4, one-sided: 2 * 4 per cycle per sample.
#' round(mean(p$psd[-c(1, 65)]), 1)
#' #> [1] 8.1
#' plot(p)
welch <- function(x, segment = 256, overlap = segment %/% 2, window = "hann",
                  fs = 1, onesided = !is.complex(x)) {
  call <- sys.call()
  stop_missing(call)
  check_arguments(c(x = "signal", segment = "samples"), environment(), call,
                  must_be = c(x = "a numeric, logical or complex vector"))
  check_signal_length(x, segment, call)
  check_number(overlap, "overlap", "a single whole number from 0 to `segment - 1`",
               function(v) v >= 0 && v < segment && v == trunc(v), call)
  w <- segment_window(window, segment, call)
  check_positive(fs, "fs", call)
  check_flag(onesided, "onesided", call)
  if (onesided && is.complex(x)) {
    stop_argument("onesided", "`onesided` must be FALSE for a complex signal `x`.", call)
  }
  x <- as.vector(x)
  if (!is.complex(x)) x <- as.double(x)
  step <- segment - overlap
  segments <- (length(x) - segment) %/% step + 1
  power <- segment_power(x, step, segments, w)
  density <- power / (segments * fs * sum(w * w))
  spectrum <- arrange_sides(density, onesided)
  structure(list(f = fs * spectrum$f, psd = spectrum$psd, fs = fs,
                 segment = segment, overlap = overlap,
                 segments = segments, onesided = onesided,
                 window = if (is.character(window)) window else "given"),
            class = "tolmaven_psd")
}

window_choices <- c("hann", "hamming", "blackman", "rectangular")

check_signal_length <- function(x, segment, call) {
  if (is.matrix(x) && ncol(x) != 1L) {
    stop_argument("x", sprintf("`x` must be one signal, not a matrix of %d columns.",
                               ncol(x)), call)
  }
  if (length(x) < segment) {
    stop_argument("x", sprintf("`x` must hold at least `segment` = %s samples, not %d.",
                               format(segment), length(x)), call)
  }
}

# The window of length n: a named choice, in its periodic form, or given.
# One sample's named window is 1: periodic Hann's 0 there would leave the
# density 0 / 0.
segment_window <- function(window, n, call) {
  if (is.numeric(window) && !is.object(window)) {
    if (length(window) != n || !all(is.finite(window)) || all(window == 0)) {
      stop_argument("window", sprintf(paste("`window` must be %d finite numbers, not all",
                                            "zero, or one of %s."),
                                      n, paste0('"', window_choices, '"', collapse = ", ")),
                    call)
    }
    # Tiny or huge values can square to 0 or Inf, which the density
    # divides by.
    energy <- sum(as.double(window)^2)
    if (!(energy > 0 && is.finite(energy))) {
      stop_argument("window", sprintf(
        "`window` must have a positive finite energy, sum(window^2), not %s.",
        format(energy)), call)
    }
    return(as.double(window))
  }
  name <- check_choice(window, window_choices, "window", call)
  if (n == 1) return(1)
  angle <- 2 * pi * (seq_len(n) - 1) / n
  switch(name,
         hann = 0.5 - 0.5 * cos(angle),
         hamming = 0.54 - 0.46 * cos(angle),
         blackman = 0.42 - 0.5 * cos(angle) + 0.08 * cos(2 * angle),
         rectangular = rep(1, n))
}

# The sum over the segments of |fft(w * segment)|^2, at the frequencies
# k / L for k = 0, ..., L - 1, for `segments` segments `step` apart. The
# segments go through mvfft() a block of columns at a time, small enough to
# stay in the processor's cache from the gather to the sum; a routine
# gathers each block under the window (those of a real signal in pairs, as
# complex columns) and one adds its squared magnitudes, re^2 + im^2, to the
# running sums, segment after segment, so the sums have the same bits
# whatever the blocks.
segment_power <- function(x, step, segments, w) {
  n <- length(w)
  per_block <- min(segments, max(2L, (welch_block %/% n) %/% 2L * 2L))
  power <- numeric(n)
  for (first in seq(1L, segments, by = per_block)) {
    count <- min(per_block, segments - first + 1L)
    columns <- .Call(tolmaven_windowed_segments, x, (first - 1) * step, step,
                     count, w)
    power <- .Call(tolmaven_add_squared_magnitudes, power, stats::mvfft(columns))
  }
  if (is.complex(x)) return(power)
  (power + power[c(1L, if (n > 1) n:2)]) / 2
}

# Elements of a block of segments: 2^16, a megabyte of complex numbers.
welch_block <- 65536L

# The density at k / L, k = 0, ..., L - 1, as a centred two-sided or a
# one-sided spectrum (frequencies in cycles per sample).
arrange_sides <- function(density, onesided) {
  n <- length(density)
  if (!onesided) {
    k <- seq_len(n) - 1 - n %/% 2
    return(list(f = k / n, psd = density[k %% n + 1]))
  }
  k <- 0:(n %/% 2)
  mirror <- (n - k) %% n
  doubled <- density[k + 1] + ifelse(mirror == k, 0, density[mirror + 1])
  list(f = k / n, psd = doubled)
}

#' @export
as.data.frame.tolmaven_psd <- function(x, ...) data.frame(f = x$f, psd = x$psd)

#' @export
print.tolmaven_psd <- function(x, ...) {
  window <- if (x$window == "given") "given window" else {
    paste0(toupper(substring(x$window, 1, 1)), substring(x$window, 2), " window")
  }
  text <- sprintf(paste("Welch power spectral density, %s: %d frequencies from %s",
                        "to %s %s, %d segment%s of %d samples overlapping by %d, %s"),
                  if (x$onesided) "one-sided" else "two-sided", length(x$f),
                  format(min(x$f), digits = 4), format(max(x$f), digits = 4),
                  frequency_unit(x$fs), x$segments,
                  if (x$segments == 1L) "" else "s", x$segment, x$overlap, window)
  writeLines(strwrap(text, width = 0.9 * getOption("width")))
  invisible(x)
}
