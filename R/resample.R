#' Change a signal's sampling rate by a rational factor
#'
#' Resamples the real or complex signal `x` (a matrix column by column) to
#' `up / down` times its rate: upsampled by `up`, low-pass filtered and
#' downsampled by `down`, in one polyphase [upfirdn()] call, with the
#' filter's delay taken out so that the result lines up with `x`: output
#' \eqn{k}{k} (from 0) is the signal at the time \eqn{k \cdot
#' \mathrm{down} / \mathrm{up}}{k down / up}, in samples of `x`.
#'
#' The factors are first divided by their greatest common divisor (3/2 and
#' 6/4 resample alike). The result has `ceiling(length(x) * up / down)`
#' samples (per column), for the reduced factors and for the given ones
#' alike. With `h = NULL`, equal factors return `x` as [upfirdn()] with
#' the single tap 1 returns it: its values, as double or complex.
#'
#' The filter: with `h = NULL`, a Kaiser-window low-pass as [lowpass()]
#' makes it, at the upsampled rate, with its cutoff at the lower of the two Nyquist rates,
#' \eqn{f_c = 1 / (2 \max(\mathrm{up}, \mathrm{down}))}{fc = 1 / (2
#' max(up, down))} cycles per sample there, a transition band of
#' \eqn{f_c / 5}{fc / 5} centred on it and Kaiser's length and window for
#' 82 dB (which give at least 80 dB whatever the factors), and
#' scales it by `up` (the zeros put in between the samples would otherwise
#' leave `1 / up` of the signal's amplitude). A component of `x` below
#' 0.9 times the lower Nyquist rate then comes through within 1e-4 of its
#' amplitude (the filter's passband ripple, `10^(-80 / 20)`), and a
#' component above 1.1 times it, which would alias, is attenuated by at
#' least 80 dB; between the two the filter rolls off. The first and last
#' \eqn{(m - 1) / (2 \cdot \mathrm{up})}{(m - 1) / (2 up)} samples' worth
#' of the result (for `m` taps) see the signal's ends: the signal is taken
#' as zero outside `x`.
#'
#' Given taps `h` are used as they are: give them the gain `up` and a
#' cutoff at the upsampled rate. Their delay is taken to be
#' `(length(h) - 1) %/% 2` samples at the upsampled rate, the delay of
#' symmetric (linear-phase) taps of odd length; taps of even length delay
#' by half a sample more, which the result keeps. To remove the delay, the
#' taps are preceded by the fewest zeros that make the delay a whole
#' multiple of `down`, so that the kept outputs fall on the signal's
#' times, and that many outputs are dropped from the start.
#'
#' `method` is [upfirdn()]'s: the exact sums by default, or FFTs, within
#' the error bound that `?upfirdn` states (`"fft"`, or `"auto"` where they
#' are expected to be faster), for long filters.
#'
#' @param x The signal: a numeric, logical or complex vector, or a matrix
#'   of signals in its columns.
#' @param up,down The factors: single whole numbers, at least 1; the rate
#'   becomes `up / down` times the rate of `x`.
#' @param h `NULL` to design the filter, or the filter's taps at the
#'   upsampled rate: a numeric, logical or complex vector of at least one
#'   tap.
#' @param method As [upfirdn()]'s: `"direct"` (the default), the exact
#'   sums; `"fft"`, through FFTs within the error bound that `?upfirdn`
#'   states; `"auto"`, through FFTs where they are expected to be faster
#'   and the values are finite.
#' @return A double vector, or a complex one for a complex `x` or `h`, of
#'   `ceiling(length(x) * up / down)` samples; a matrix of that many rows
#'   for a matrix `x`, with its column names.
#' @section Errors:
#' Each bad argument stops with a message that names it and what was
#' given: `x` missing or not numeric, logical or complex; `up` or `down`
#' missing or not a single whole number of at least 1; `h` neither `NULL`
#' nor a vector of taps; `method` not one of its choices.
#' @seealso [upfirdn()], [lowpass()].
#' @export
#' @examples
#' # A sinusoid at 0.05 cycles per sample, taken to 3/2 times the rate:
#' x <- cos(2 * pi * 0.05 * (0:199))
#' y <- resample(x, 3, 2)
#' length(y)
#' #> [1] 300
#' # Away from the ends it is the sinusoid at the new sample times:
#' t <- (0:299) * 2 / 3
#' max(abs(y - cos(2 * pi * 0.05 * t))[60:240]) < 1e-4
#' #> [1] TRUE
resample <- function(x, up, down, h = NULL, method = c("direct", "fft", "auto")) {
  call <- sys.call()
  stop_missing(call)
  check_arguments(c(x = "signal", up = "count", down = "count"), environment(), call)
  check_arguments(c(h = "taps"), environment(), call, or_null = TRUE)
  method <- check_choice(method, names(codes$method), "method", call)
  rows <- NROW(x)
  length_out <- ceiling(rows * as.double(up) / down)
  divisor <- gcd(up, down)
  up <- up / divisor
  down <- down / divisor
  if (is.null(h)) h <- up * resampling_filter(up, down)
  delay <- (length(h) - 1) %/% 2
  lead <- -delay %% down
  h <- as_values(c(numeric(lead), h))
  # Only the outputs kept are computed: those after the delay, as far as
  # the filter's output reaches; rows beyond it are zeros.
  skip <- (delay + lead) / down
  reached <- upfirdn_length(rows, length(h), up, down) - skip
  count <- max(0, min(length_out, reached))
  y <- .Call(tolmaven_upfirdn_range, as_values(x), h, up, down,
             if (count > 0) skip else 0, count, codes$method[[method]])
  if (is.integer(y)) stop_fft_memory(call)
  with_zero_rows(y, length_out - count)
}

# The greatest common divisor of two whole numbers (doubles), by Euclid.
gcd <- function(a, b) if (b == 0) a else gcd(b, a %% b)

# The anti-aliasing low-pass at the upsampled rate, unit gain: Kaiser's
# design for 82 dB, which gives at least 80 dB at every pair of factors
# (checked in the tests) without lowpass()'s check of its response, which
# would cost a tenth of a long call. Equal factors need no filter.
resampling_filter <- function(up, down) {
  if (up == down) return(1)
  cutoff <- 0.5 / max(up, down)
  transition <- cutoff / 5
  windowed_sinc(kaiser_length(82, transition), cutoff, kaiser_beta(82))
}

# y with `short` rows of zeros after its own (elements, for a vector).
with_zero_rows <- function(y, short) {
  if (short <= 0) return(y)
  if (is.matrix(y)) {
    rbind(y, matrix(vector(typeof(y), short * ncol(y)), short))
  } else {
    c(y, vector(typeof(y), short))
  }
}
