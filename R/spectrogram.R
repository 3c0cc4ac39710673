#' Spectrogram: the short-time spectrum of a signal
#'
#' The power spectrum of the real or complex signal `x` over time: `x` is
#' cut into segments of `segment` samples that overlap by `overlap`
#' samples, each (less its mean or straight line, with `detrend`) is
#' multiplied by the window, padded with zeros to `nfft` points and
#' transformed, and its squared magnitudes, scaled, make one column of the
#' result. The segments, window, scaling and sides are those of
#' [welch()], which averages these columns: `welch()` of the same
#' arguments is the mean of the spectrogram's columns.
#'
#' With the window \eqn{w} of length \eqn{L} = `segment`, the segment
#' \eqn{x_j} starting at sample \eqn{j \cdot (L - \mathrm{overlap})}{j (L -
#' overlap)} (from 0; samples that do not fill a last segment are left
#' out), detrended, and \eqn{N} = `nfft`, column \eqn{j} at the frequency
#' \eqn{k f_s / N}{k fs / N} is
#' \deqn{S_{k,j} = \frac{1}{U} \left| \sum_{n < L} w_n x_{j,n} e^{-2 \pi i k n / N} \right|^2,}{S[k, j] = |fft(c(w * x_j, zeros))[k]|^2 / U,}
#' with \eqn{U = f_s \sum_n w_n^2}{U = fs sum(w^2)} for `scaling =
#' "density"`, a power spectral density (power per unit of frequency), or
#' \eqn{U = (\sum_n w_n)^2}{U = sum(w)^2} for `scaling = "spectrum"`, the
#' power of each bin: a sinusoid of amplitude \eqn{a}{a} at a bin's
#' frequency reads \eqn{a^2 / 4}{a^2 / 4} there two-sided, \eqn{a^2 / 2}{a^2
#' / 2} one-sided. One-sided (the default for real signals) the rows are
#' the frequencies from 0 to \eqn{\lfloor N/2 \rfloor f_s / N}{floor(N / 2)
#' fs / N}, those with a negative twin doubled; two-sided (`onesided =
#' FALSE`, always for complex signals) the \eqn{N} frequencies centred on
#' zero, from \eqn{-\lfloor N/2 \rfloor f_s / N}{-floor(N / 2) fs / N} to
#' below \eqn{f_s / 2}{fs / 2}. The time of a column is the middle of its
#' segment, \eqn{(j (L - \mathrm{overlap}) + L / 2) / f_s}{(j (L - overlap)
#' + L / 2) / fs}.
#'
#' The transforms are FFTW's, one segment after another, each within a few
#' units of rounding of the formula; the same arguments give the same bits
#' on every call.
#'
#' @inheritParams welch
#' @param x The signal: a numeric, logical or complex vector (or a matrix
#'   of one column) of at least `segment` samples.
#' @return An object of class `"tolmaven_spectrogram"`: a list of `f`, the
#'   frequencies (rows), `t`, the times of the segments' middles (columns),
#'   in the units of `1 / fs`, `psd`, the matrix of the spectra, and `fs`,
#'   `segment`, `overlap`, `nfft`, `segments`, `onesided`, `window`,
#'   `scaling` and `detrend`. [plot()][plot.tolmaven_spectrogram] draws it
#'   in dB against time and frequency.
#' @section Errors:
#' Each bad argument stops with a message that names it and what was
#' given, as for [welch()], and `x` a matrix of more than one column.
#' @seealso [welch()], the average over the segments.
#' @export
#' @examples
#' # A chirp from 0.05 to 0.45 cycles per sample over 20000 samples, in noise.
#' set.seed(1)
#' n <- 20000
#' t <- 0:(n - 1)
#' chirp <- cos(2 * pi * (0.05 * t + 0.2 * t^2 / n)) + rnorm(n, sd = 0.1)
#' s <- spectrogram(chirp, segment = 256, fs = 8000)
#' s
#' #> Spectrogram, power spectral density, one-sided: 129 frequencies from 0
#' #> to 4000 with fs = 8000, 155 segments of 256 samples overlapping by 128,
#' #> Hann window; times from 0.016 to 2.48 with fs = 8000
#' dim(s$psd)
#' #> [1] 129 155
#' # The strongest frequency of the first and last segments, in Hz:
#' s$f[apply(s$psd[, c(1, 155)], 2, which.max)]
#' #> [1]  406.25 3562.50
#' plot(s)
spectrogram <- function(x, segment = 256, overlap = segment %/% 2,
                        window = "hann", fs = 1, onesided = !is.complex(x),
                        scaling = c("density", "spectrum"),
                        detrend = c("none", "constant", "linear"),
                        nfft = segment) {
  call <- sys.call()
  stop_missing(call)
  plan <- segment_plan(x, segment, overlap, window, fs, onesided, scaling,
                       detrend, nfft, channels = FALSE, environment(), call)
  if (plan$segments > .Machine$integer.max) {
    stop_tolmaven("size", sprintf(paste(
      "`x` gives %s segments, more than a matrix holds (%d columns): take a",
      "longer step, `segment - overlap`."), format(plan$segments), .Machine$integer.max),
      call)
  }
  psd <- segment_spectra(plan, summed = FALSE, call)
  dim(psd) <- c(length(plan$rows), plan$segments)
  t <- ((seq_len(plan$segments) - 1) * plan$step + segment / 2) / fs
  structure(c(list(f = plan$f, t = t, psd = psd), plan$about),
            class = "tolmaven_spectrogram")
}

#' @export
print.tolmaven_spectrogram <- function(x, ...) {
  what <- if (x$scaling == "density") "power spectral density" else "power spectrum"
  text <- sprintf("Spectrogram, %s, %s: %s; times from %s to %s %s", what,
                  sides_text(x$onesided), segments_text(x),
                  format(min(x$t), digits = 4), format(max(x$t), digits = 4),
                  time_unit(x$fs))
  writeLines(strwrap(text, width = 0.9 * getOption("width")))
  invisible(x)
}
