#' Spectra of the pulse-shaping pulses, in closed form
#'
#' The Fourier transform of the raised-cosine or square-root raised-cosine
#' pulse of [pulse()] at the frequencies `f`, in cycles per sample: the
#' ideal spectrum that filter taps made from the pulse approach.
#'
#' With \eqn{\nu = |f| \cdot \mathrm{sps}}{nu = |f| sps}, the frequency in
#' cycles per symbol, the raised cosine's spectrum is
#' \deqn{H(f) = \mathrm{sps} \cdot \begin{cases} 1 & \nu \le \frac{1 - \alpha}{2} \\ \cos^2\left(\frac{\pi}{2 \alpha}\left(\nu - \frac{1 - \alpha}{2}\right)\right) & \frac{1 - \alpha}{2} < \nu < \frac{1 + \alpha}{2} \\ 0 & \nu \ge \frac{1 + \alpha}{2} \end{cases}}{H(f) = sps for nu <= (1 - alpha) / 2, sps cos^2(pi / (2 alpha) (nu - (1 - alpha) / 2)) up to nu = (1 + alpha) / 2, and 0 beyond}
#' and the square root's is \eqn{G(f) = \sqrt{\mathrm{sps} \cdot H(f)}}{G(f) = sqrt(sps H(f))}:
#' the pulses are real and even, so their spectra are too. The scaling is
#' that of the transform over time counted in samples,
#' \eqn{P(f) = \int p(t) e^{-2 \pi i f t} dt}{P(f) = integral of p(t) exp(-2i pi f t) dt}
#' with `p(t) = pulse(t, alpha, sps, shape)`: both spectra are `sps` at
#' zero frequency, and \eqn{G^2 = \mathrm{sps} \cdot H}{G^2 = sps H}, as
#' the square-root pulse convolved with itself is `sps` times the raised
#' cosine.
#'
#' Against filter taps: the DTFT of the untruncated samples
#' `pulse(k, alpha, sps, shape)` over all whole `k` is this spectrum
#' wherever \eqn{|f| \le 1/2}{|f| <= 1/2} and the band edge
#' \eqn{(1 + \alpha) / (2 \cdot \mathrm{sps})}{(1 + alpha) / (2 sps)} lies
#' within 1/2 (otherwise its copies at \eqn{f \pm 1}{f +- 1} add in).
#' [pulse_taps()] with `normalize = "none"` truncates those samples, so its
#' response ([freq_response()]) approaches the spectrum as `span` grows;
#' with `normalize = "passband"` divide the spectrum by `sps` to compare.
#'
#' The band edges are compared in the units of `f`, so a frequency given
#' as `(1 - alpha) / (2 * sps)` gives exactly `sps` and one given as
#' `(1 + alpha) / (2 * sps)` exactly 0. In the transition band the cosine
#' is taken of the distance to the nearer edge (a sine near the upper one),
#' so the values near both edges keep their digits. For `alpha = 0` the
#' spectrum jumps at \eqn{|f| = 1/(2 \cdot \mathrm{sps})}{|f| = 1 / (2 sps)};
#' there it is `sps / 2` for both shapes, the value the transform of
#' \eqn{\sin(\pi u)/(\pi u)}{sin(pi u) / (pi u)} takes at its jump, so
#' \eqn{G^2 = \mathrm{sps} \cdot H}{G^2 = sps H} holds at every other
#' frequency. `NA` gives `NA`, `NaN` gives `NaN`, infinite frequencies 0.
#'
#' @param f Frequencies in cycles per sample: a numeric vector.
#' @inheritParams pulse
#' @return A double vector with the length, names, dim and dimnames of `f`.
#' @section Errors:
#' Each bad argument stops with a message that names it and what was
#' given: `f` not numeric, `alpha` not a single number from 0 to 1, `sps`
#' not a single whole number of at least 1, `shape` not one of its choices.
#' @seealso [freq_response()] for the response of filter taps.
#' @export
#' @examples
#' sps <- 4
#' edges <- c(0, (1 - 0.5) / (2 * sps), 1 / (2 * sps), (1 + 0.5) / (2 * sps))
#' pulse_spectrum(edges, alpha = 0.5, sps = sps, shape = "normal")
#' #> [1] 4 4 2 0
#' pulse_spectrum(edges, alpha = 0.5, sps = sps)^2 / sps
#' #> [1] 4 4 2 0
pulse_spectrum <- function(f, alpha, sps, shape = c("sqrt", "normal")) {
  call <- sys.call()
  stop_missing(call)
  check_arguments(c(f = "numeric_vector", alpha = "rolloff", sps = "samples"),
                  environment(), call)
  shape <- check_choice(shape, c("sqrt", "normal"), "shape", call)
  out <- f
  storage.mode(out) <- "double"
  out[] <- sps * raised_cosine_shape(as.double(f), alpha, sps, shape == "sqrt")
  out
}

# The spectrum over its value at zero frequency: 1 in the passband, the
# raised-cosine transition (or its square root), 0 in the stopband.
raised_cosine_shape <- function(f, alpha, sps, root) {
  a <- abs(f)
  lower <- (1 - alpha) / (2 * sps)
  upper <- (1 + alpha) / (2 * sps)
  value <- rep(NA_real_, length(a))
  value[is.nan(f)] <- NaN
  value[which(a <= lower)] <- 1
  value[which(a >= upper)] <- 0
  if (alpha == 0) value[which(a == lower)] <- 0.5
  inside <- which(a > lower & a < upper)
  from_lower <- (a[inside] - lower) * sps
  from_upper <- (upper - a[inside]) * sps
  near_lower <- from_lower <= from_upper
  root_value <- ifelse(near_lower, cos(pi / (2 * alpha) * from_lower),
                       sin(pi / (2 * alpha) * from_upper))
  value[inside] <- if (root) root_value else root_value * root_value
  value
}

#' Frequency response of FIR filter taps
#'
#' The response \eqn{H(f) = \sum_k h_k e^{-2 \pi i f k}}{H(f) = sum over k
#' of h[k] exp(-2i pi f k)} (`k` from 0) of the filter with taps `h`, on a
#' grid of `n` frequencies or at the frequencies `f`, with its magnitude in
#' dB, phase and group delay.
#'
#' The grid: for `whole = FALSE` (the default for real taps, whose response
#' at \eqn{-f} is the conjugate of that at \eqn{f}) the `n` frequencies
#' \eqn{k / (2n)}{k / (2n)}, \eqn{k = 0, \ldots, n - 1}, from 0 up to but
#' not including 1/2; for `whole = TRUE` (the default for complex taps)
#' the `n` frequencies \eqn{k / n}, centred: from
#' \eqn{-\lfloor n/2 \rfloor / n}{-floor(n / 2) / n} up to below 1/2. The
#' grid is computed with one FFT (FFTW's) of the taps folded onto the circle
#' of `n` points (`2 * n` for the one-sided grid), which is exact for taps
#' longer than the grid too; real taps take FFTW's transform of real data,
#' whose bins above the middle are the conjugates of those below. FFTW's
#' plans for the last few lengths are kept for the calls that follow,
#' since making one costs more than the transform itself. At given
#' frequencies `f` the sum is evaluated directly, each angle reduced to a
#' fraction of a turn first. Both agree with the sum written plainly to
#' within about `1e-14 * sum(Mod(h))`.
#'
#' `as.data.frame()` gives, for each frequency: `response` (complex),
#' `db`, \eqn{20 \log_{10}|H(f)|}{20 log10 |H(f)|} (`-Inf` where the
#' response is 0), `phase`, `Arg(response)` in radians, and `group_delay`,
#' \eqn{-d\varphi / d\omega}{-d phase / d omega} in samples. The group
#' delay is \eqn{c + \mathrm{Re}(\bar H D) / |H|^2}{c + Re(Conj(H) D) /
#' |H|^2} with \eqn{c = (m - 1) / 2}{c = (m - 1) / 2} for `m` taps and
#' \eqn{D}{D} the response of the taps \eqn{(k - c) h_k}{(k - c) h[k]}; for
#' taps that are symmetric or antisymmetric (conjugate-symmetric for
#' complex taps), the linear-phase filters, it is exactly `c`. Where the
#' response is exactly 0 it is `NaN`.
#'
#' @param h The filter's taps: a numeric, logical or complex vector of at
#'   least one tap.
#' @param n The number of frequencies of the grid: a single whole number,
#'   at least 1. Ignored when `f` is given.
#' @param f `NULL` for the grid, or the frequencies at which to evaluate
#'   the response, in the units of `fs`: a numeric vector.
#' @param whole `FALSE` for the one-sided grid from 0 to 1/2, `TRUE` for the
#'   two-sided grid from -1/2 to 1/2 (in cycles per sample).
#' @param fs The sampling rate: frequencies are given and returned in
#'   cycles per sample times `fs` (`fs = sps` counts them in cycles per
#'   symbol). A single positive finite number, 1 by default.
#' @return An object of class `"tolmaven_response"`: a list of `f`, the
#'   frequencies, `response`, the complex response there, `taps` and `fs`.
#'   [plot()][plot.tolmaven_response] draws it, `as.data.frame()` adds the
#'   magnitude in dB, the phase and the group delay.
#' @section Errors:
#' Each bad argument stops with a message that names it and what was
#' given: `h` missing, not numeric, logical or complex, or without taps;
#' `n` not a single whole number of at least 1; `f` not numeric; `whole`
#' not `TRUE` or `FALSE`; `fs` not a single positive finite number.
#' @seealso [pulse_spectrum()], the ideal spectrum of the pulses;
#'   [lowpass()]; [welch()] for the spectrum of a signal.
#' @export
#' @examples
#' taps <- pulse_taps(0.25, span = 8, sps = 4, shape = "normal",
#'                    normalize = "passband")
#' r <- freq_response(taps, n = 1024)
#' r
#' #> Frequency response of 33 real taps at 1024 frequencies from 0 to 0.4995
#' #> cycles per sample
#' # Down about 6 dB at half the symbol rate (the untruncated pulse: 6.02):
#' round(as.data.frame(freq_response(taps, f = 1 / 8))$db, 2)
#' #> [1] -5.95
#' # A symmetric filter delays every frequency by (m - 1) / 2 samples:
#' unique(as.data.frame(r)$group_delay[1:100])
#' #> [1] 16
#' plot(r, ideal = function(f) pulse_spectrum(f, 0.25, 4, "normal") / 4)
freq_response <- function(h, n = 512, f = NULL, whole = is.complex(h), fs = 1) {
  call <- sys.call()
  stop_missing(call)
  check_arguments(c(h = "taps", n = "count"), environment(), call)
  # The defaults of f and fs need no check: short calls feel what checks
  # cost.
  if (!is.null(f)) {
    check_arguments(c(f = "numeric_vector"), environment(), call, or_null = TRUE)
  }
  check_flag(whole, "whole", call)
  if (!identical(fs, 1)) check_positive(fs, "fs", call)
  if (is.logical(h) || is.integer(h)) h <- as.double(h)
  grid <- NULL
  if (is.null(f)) {
    grid <- list(n = n, whole = whole)
    f <- grid_frequencies(n, whole)
    if (fs != 1) f <- fs * f
  }
  out <- list(f = f, response = response_values(h, f / fs, grid, call), taps = h,
              fs = fs, grid = grid)
  class(out) <- "tolmaven_response"
  out
}

# seq.int() of whole numbers is a compact integer sequence: the division
# is the one pass over it.
grid_frequencies <- function(n, whole) {
  if (whole) seq.int(-(n %/% 2), n - 1 - n %/% 2) / n else seq.int(0, n - 1) / (2 * n)
}

# The DTFT of h on the grid, or at the frequencies f (cycles per sample).
response_values <- function(h, f, grid, call = NULL) {
  if (is.null(grid)) return(dtft_at(h, f))
  n <- grid$n
  if (grid$whole) {
    dtft_grid(h, n, call = call)[(seq_len(n) - 1 - n %/% 2) %% n + 1]
  } else {
    dtft_grid(h, 2 * n, n, call = call)
  }
}

# Linear-phase taps: symmetric or antisymmetric about their middle,
# conjugate-wise for complex taps.
is_linear_phase <- function(h) {
  mirrored <- Conj(rev(h))
  isTRUE(all(h == mirrored)) || isTRUE(all(h == -mirrored))
}

group_delay <- function(x) {
  h <- x$taps
  centre <- (length(h) - 1) / 2
  response <- x$response
  delay <- if (is_linear_phase(h)) {
    rep(centre, length(response))
  } else {
    moment <- response_values((seq_along(h) - 1 - centre) * h, x$f / x$fs, x$grid)
    centre + Re(Conj(response) * moment) / (Re(response)^2 + Im(response)^2)
  }
  delay[response == 0] <- NaN
  delay
}

#' @export
as.data.frame.tolmaven_response <- function(x, ...) {
  data.frame(f = x$f, response = x$response, db = 20 * log10(Mod(x$response)),
             phase = Arg(x$response), group_delay = group_delay(x))
}

#' @export
print.tolmaven_response <- function(x, ...) {
  m <- length(x$taps)
  where <- if (length(x$f) == 0L) "at no frequency" else {
    sprintf("at %d frequenc%s from %s to %s", length(x$f),
            if (length(x$f) == 1L) "y" else "ies", format(min(x$f), digits = 4),
            format(max(x$f), digits = 4))
  }
  text <- sprintf("Frequency response of %d %s tap%s %s %s", m,
                  if (is.complex(x$taps)) "complex" else "real",
                  if (m == 1L) "" else "s", where, frequency_unit(x$fs))
  writeLines(strwrap(text, width = 0.9 * getOption("width")))
  invisible(x)
}

# How frequencies are counted: cycles per sample, times fs.
frequency_unit <- function(fs) {
  if (fs == 1) "cycles per sample" else sprintf("with fs = %s", format(fs))
}

# How times are counted: samples, over fs.
time_unit <- function(fs) {
  if (fs == 1) "samples" else sprintf("with fs = %s", format(fs))
}
