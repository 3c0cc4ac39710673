#' Power spectral density of a signal, by Welch's method
#'
#' The averaged modified periodogram of the real or complex signal `x` (or
#' of each column of a matrix of channels): `x` is cut into segments of
#' `segment` samples that overlap by `overlap` samples, each (less its mean
#' or its straight line, with `detrend`) is multiplied by the window,
#' padded with zeros to `nfft` points and transformed, and the squared
#' magnitudes are averaged over the segments: their mean, or their median
#' corrected for its bias.
#'
#' With the window \eqn{w} of length \eqn{L} = `segment`, the \eqn{K}
#' segments \eqn{x_j} (samples that do not fill a last segment are left
#' out), detrended, \eqn{N} = `nfft` and the sampling rate \eqn{f_s} =
#' `fs`, the density at the frequency \eqn{k f_s / N}{k fs / N} is
#' \deqn{P_k = \frac{1}{f_s \sum_n w_n^2} \cdot \frac{1}{K} \sum_j \left| \sum_{n < L} w_n x_{j,n} e^{-2 \pi i k n / N} \right|^2,}{P[k] = (1 / (fs sum(w^2))) mean over j of |fft(c(w * x_j, zeros))[k]|^2,}
#' a power spectral density in power per unit of frequency (`scaling =
#' "density"`, the default): over all \eqn{N} frequencies it sums, times
#' the spacing \eqn{f_s / N}{fs / N}, to the mean power of the windowed
#' segments, and a white noise of variance \eqn{\sigma^2}{sigma^2} comes
#' out flat at \eqn{\sigma^2 / f_s}{sigma^2 / fs}. With `scaling =
#' "spectrum"` the factor \eqn{1 / (f_s \sum_n w_n^2)}{1 / (fs sum(w^2))}
#' is \eqn{1 / (\sum_n w_n)^2}{1 / sum(w)^2} instead, the power spectrum:
#' a sinusoid of amplitude \eqn{a}{a} at a bin's frequency reads its power
#' there, \eqn{a^2 / 2}{a^2 / 2} one-sided (half of it at each of \eqn{\pm
#' f}{+-f} two-sided), whatever the rate and the window. Two-sided
#' (`onesided = FALSE`, the default for complex signals) the result is
#' given at the \eqn{N} frequencies from \eqn{-\lfloor N/2 \rfloor f_s /
#' N}{-floor(N / 2) fs / N} to below \eqn{f_s / 2}{fs / 2}, centred on zero.
#' One-sided (the default for real signals, whose spectrum is even) it is
#' given from 0 to \eqn{\lfloor N/2 \rfloor f_s / N}{floor(N / 2) fs / N},
#' with the power of each negative frequency added to its positive twin: the
#' values there are doubled, those at 0 and at \eqn{f_s / 2}{fs / 2} kept,
#' so the one-sided density of real white noise is \eqn{2 \sigma^2 /
#' f_s}{2 sigma^2 / fs} and it still integrates to the signal's power.
#' With `fs = sps`, frequencies are in cycles per symbol and the density is
#' per cycle per symbol.
#'
#' With `average = "median"` each frequency takes the median of its \eqn{K}
#' periodograms, robust to bursts that a few segments hold, divided by the
#' median's bias: for noise the periodograms at a frequency are
#' exponentially distributed, and the median of \eqn{K} of them expects
#' \eqn{\sum_{l=1}^{K'} (-1)^{l+1} / l}{sum over l = 1 ... K' of (-1)^(l +
#' 1) / l} times their mean, with \eqn{K'}{K'} the odd one of \eqn{K} and
#' \eqn{K - 1}{K - 1} (the mean of the two middle values of an even count
#' expects the same as the median of one fewer), the correction
#' `scipy.signal.welch()` makes.
#'
#' The periodograms are those of [spectrogram()], computed one segment
#' after another with FFTW's transforms (of real data for a real signal);
#' the mean adds them in order, so it is the mean of the spectrogram's
#' columns, to the bit, and the same arguments give the same bits on every
#' call. Each is within a few units of rounding of the formula above. The
#' plans of FFTW for the last few lengths are kept for the calls that
#' follow, since making one costs more than a short transform.
#'
#' @param x The signal: a numeric, logical or complex vector of at least
#'   `segment` samples, or a matrix of such signals in its columns (the
#'   channels), each analysed alone.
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
#'   there, and a window's scale cancels out of the result), so
#'   `welch(x, 1)` is the mean power of `x` over `fs`.
#' @param fs The sampling rate: a single positive finite number, 1 by
#'   default (frequencies in cycles per sample).
#' @param onesided `TRUE` for the one-sided spectrum of a real signal;
#'   `FALSE` for the two-sided one, centred on zero, which complex signals
#'   always get.
#' @param scaling `"density"` (the default) for a power spectral density,
#'   power per unit of frequency; `"spectrum"` for the power in each bin.
#' @param detrend What each segment loses before it is windowed:
#'   `"none"` (the default), `"constant"`, its mean, or `"linear"`, its
#'   straight line fitted by least squares (both parts of a complex
#'   signal).
#' @param nfft The length of each transform, at least `segment`: the
#'   segments are padded with zeros to it, for a finer grid of
#'   frequencies. A single whole number, `segment` by default.
#' @param average `"mean"` (the default) or `"median"`, with its bias
#'   corrected, of the segments' periodograms.
#' @return An object of class `"tolmaven_psd"`: a list of `f`, the
#'   frequencies, `psd`, the spectrum there (a matrix of one column per
#'   channel for a matrix `x`, with its column names), and `fs`,
#'   `segment`, `overlap`, `nfft`, `segments` (the number averaged),
#'   `onesided`, `window`, `scaling`, `detrend` and `average`.
#'   [plot()][plot.tolmaven_psd] draws it in dB, `as.data.frame()` gives
#'   `f` and `psd` (one column per channel).
#' @section Errors:
#' Each bad argument stops with a message that names it and what was
#' given: `x` missing, not numeric, logical or complex, or of fewer than
#' `segment` samples; `segment` not a single whole number of at least 1;
#' `overlap` not a whole number from 0 to `segment - 1`; `window` neither
#' a choice nor `segment` finite numbers, not all zero (nor summing to zero
#' for `scaling = "spectrum"`); `fs` not a single positive finite number;
#' `onesided` not `TRUE` or `FALSE`, or `TRUE` for a complex signal;
#' `scaling`, `detrend` or `average` not one of its choices; `nfft` not a
#' whole number from `segment` to \eqn{2^{31} - 1}{2^31 - 1}.
#' @seealso [spectrogram()] for the periodograms over time,
#'   [freq_response()] for the response of filter taps, and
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
#'
#' # A tone of amplitude 2 (power 2, 3 dB) at 1 kHz reads its power at any
#' # rate with scaling = "spectrum":
#' tone_db <- sapply(c(8000, 16000, 48000), function(fs) {
#'   tone <- 2 * cos(2 * pi * 1000 * (0:(fs - 1)) / fs)
#'   s <- welch(tone, segment = fs / 100, fs = fs, scaling = "spectrum")
#'   10 * log10(max(s$psd))
#' })
#' round(tone_db, 2)
#' #> [1] 3.01 3.01 3.01
welch <- function(x, segment = 256, overlap = segment %/% 2, window = "hann",
                  fs = 1, onesided = !is.complex(x),
                  scaling = c("density", "spectrum"),
                  detrend = c("none", "constant", "linear"), nfft = segment,
                  average = c("mean", "median")) {
  call <- sys.call()
  stop_missing(call)
  plan <- segment_plan(x, segment, overlap, window, fs, onesided, scaling,
                       detrend, nfft, channels = TRUE, environment(), call)
  average <- check_choice(average, c("mean", "median"), "average", call)
  psd <- if (average == "mean") {
    segment_spectra(plan, summed = TRUE, call) / plan$segments
  } else {
    median_spectra(segment_spectra(plan, summed = FALSE, call), plan)
  }
  if (plan$channels > 1L) {
    dim(psd) <- c(length(plan$rows), plan$channels)
    dimnames(psd) <- list(NULL, colnames(x))
  }
  structure(c(list(f = plan$f, psd = psd), plan$about, list(average = average)),
            class = "tolmaven_psd")
}

window_choices <- c("hann", "hamming", "blackman", "rectangular")
scaling_choices <- c("density", "spectrum")

# The segments of welch() and spectrogram() from their arguments, checked:
# the signal's values (a matrix of them where `channels` allows one), the
# window, the segments' step and count, the transform's length and
# detrending code, and for each row of the result the bin of the transform
# it reads (rows, from 0) and its scale, with its frequency; `about`, what
# the result records of them.
segment_plan <- function(x, segment, overlap, window, fs, onesided, scaling,
                         detrend, nfft, channels, env, call) {
  checked <- check_segment_arguments(x, segment, overlap, window, fs, onesided,
                                     scaling, detrend, nfft, channels, env, call)
  w <- checked$w
  step <- segment - overlap
  segments <- (NROW(x) - segment) %/% step + 1
  bins <- segment_bins(nfft, onesided, is.complex(x))
  unit <- if (checked$scaling == "density") fs * sum(w * w) else sum(w)^2
  if (!channels || NCOL(x) == 1L) x <- as.vector(x)
  list(x = as_values(x), w = w, step = step, segments = segments, nfft = nfft,
       detrend = codes$detrend[[checked$detrend]], rows = bins$rows,
       scale = bins$twins / unit, f = fs * bins$k / nfft, channels = NCOL(x),
       about = list(fs = fs, segment = segment, overlap = overlap, nfft = nfft,
                    segments = segments, onesided = onesided,
                    window = checked$window, scaling = checked$scaling,
                    detrend = checked$detrend))
}

# Stops at the first bad argument of welch() or spectrogram(); else the
# window's values, and the names of the window, scaling and detrending
# chosen.
check_segment_arguments <- function(x, segment, overlap, window, fs, onesided,
                                    scaling, detrend, nfft, channels, env, call) {
  check_arguments(c(x = "signal", segment = "samples"), env, call,
                  must_be = if (!channels) c(x = "a numeric, logical or complex vector"))
  check_signal_length(x, segment, channels, call)
  check_number(overlap, "overlap", "a single whole number from 0 to `segment - 1`",
               function(v) v >= 0 && v < segment && v == trunc(v), call)
  w <- segment_window(window, segment, call)
  check_positive(fs, "fs", call)
  check_flag(onesided, "onesided", call)
  if (onesided && is.complex(x)) {
    stop_argument("onesided", "`onesided` must be FALSE for a complex signal `x`.", call)
  }
  scaling <- check_choice(scaling, scaling_choices, "scaling", call)
  detrend <- check_choice(detrend, names(codes$detrend), "detrend", call)
  check_number(nfft, "nfft", "a single whole number from `segment` to 2^31 - 1",
               function(v) v >= segment && v <= .Machine$integer.max && v == trunc(v),
               call)
  if (scaling == "spectrum" && sum(w) == 0) {
    stop_argument("window", "`window` must not sum to zero for `scaling = \"spectrum\"`.",
                  call)
  }
  list(w = w, scaling = scaling, detrend = detrend,
       window = if (is.character(window)) check_choice(window, window_choices, "window", call)
                else "given")
}

# The rows of a spectrum of nfft bins: their bins k (from -floor(nfft / 2)
# two-sided, from 0 one-sided), the transform's bin each reads (a real
# signal's negative frequencies read the bins they mirror), and 2 where a
# one-sided row holds its negative twin's power too.
segment_bins <- function(nfft, onesided, complex) {
  k <- if (onesided) 0:(nfft %/% 2) else seq_len(nfft) - 1 - nfft %/% 2
  list(k = k, rows = as.integer(if (complex) k %% nfft else abs(k)),
       twins = if (onesided) ifelse(k == 0 | 2 * k == nfft, 1, 2) else rep(1, nfft))
}

check_signal_length <- function(x, segment, channels, call) {
  if (!channels && is.matrix(x) && ncol(x) != 1L) {
    stop_argument("x", sprintf("`x` must be one signal, not a matrix of %d columns.",
                               ncol(x)), call)
  }
  if (NROW(x) < segment) {
    stop_argument("x", sprintf("`x` must hold at least `segment` = %s samples%s, not %d.",
                               format(segment), if (is.matrix(x)) " a column" else "",
                               NROW(x)), call)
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

# The routine's periodograms of the plan's segments: their rows for every
# segment of every channel, or (summed) their sums over each channel's
# segments, added one segment after another.
segment_spectra <- function(plan, summed, call) {
  out <- .Call(tolmaven_segment_spectra, plan$x, plan$step, plan$segments, plan$w,
               plan$nfft, plan$detrend, plan$rows, plan$scale, summed)
  if (is.null(out)) stop_transform_failed("nfft", plan$nfft, call)
  out
}

# Each row's median over each channel's segments, over the median's bias:
# the periodogram of noise at a frequency is an exponential variable, and
# the median of K of them expects sum((-1)^(l + 1) / l) for l = 1 ... K'
# times their mean, K' the odd number of K and K - 1 (for an even K, the
# mean of the two middle values expects the same as for K - 1).
median_spectra <- function(columns, plan) {
  K <- plan$segments
  odd <- K - (K + 1) %% 2
  l <- seq_len(odd)
  bias <- sum((-1)^(l + 1) / l)
  per_channel <- array(columns, c(length(plan$rows), K, plan$channels))
  medians <- apply(per_channel, c(1, 3), stats::median) / bias
  if (plan$channels == 1L) as.vector(medians) else medians
}

#' @export
as.data.frame.tolmaven_psd <- function(x, ...) data.frame(f = x$f, psd = x$psd)

# Spectra saved before welch() took scaling, detrend, nfft and average
# hold none of those fields: they were densities of the mean of
# periodograms, neither detrended nor padded.
psd_fields <- function(x) {
  earlier <- list(scaling = "density", average = "mean", detrend = "none", nfft = x$segment)
  absent <- setdiff(names(earlier), names(x))
  x[absent] <- earlier[absent]
  x
}

#' @export
print.tolmaven_psd <- function(x, ...) {
  p <- psd_fields(x)
  what <- if (p$scaling == "density") "power spectral density" else "power spectrum"
  channels <- NCOL(p$psd)
  text <- sprintf("Welch %s, %s%s: %s%s", what, sides_text(p$onesided),
                  if (channels > 1L) sprintf(", %d channels", channels) else "",
                  segments_text(p), if (p$average == "median") ", their median" else "")
  writeLines(strwrap(text, width = 0.9 * getOption("width")))
  invisible(x)
}

sides_text <- function(onesided) if (onesided) "one-sided" else "two-sided"

# The frequencies and the segments of a spectrum or a spectrogram, in
# words.
segments_text <- function(x) {
  window <- if (x$window == "given") "given window" else {
    paste0(toupper(substring(x$window, 1, 1)), substring(x$window, 2), " window")
  }
  sprintf(paste("%d frequencies from %s to %s %s, %d segment%s of %d samples",
                "overlapping by %d%s%s, %s"),
          length(x$f), format(min(x$f), digits = 4), format(max(x$f), digits = 4),
          frequency_unit(x$fs), x$segments, if (x$segments == 1L) "" else "s",
          x$segment, x$overlap,
          switch(x$detrend, none = "", constant = ", each less its mean",
                 linear = ", each less its straight line"),
          if (x$nfft > x$segment) sprintf(", padded to %d points", x$nfft) else "",
          window)
}
