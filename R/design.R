#' Pulse-shaping filter taps
#'
#' The taps of a pulse-shaping FIR filter: the square-root raised-cosine or
#' raised-cosine pulse, truncated to `span` symbols and sampled at `sps`
#' samples per symbol, then scaled.
#'
#' With \eqn{N = \mathrm{span} \cdot \mathrm{sps}}{N = span * sps} (which must
#' be even), the filter has \eqn{N + 1} taps
#' \deqn{h_k = c \, p(k - N / 2), \qquad k = 0, \ldots, N,}{h[k] = c p(k - N / 2), k = 0, ..., N,}
#' at the sample times \eqn{-N/2, \ldots, N/2}{-N/2, ..., N/2}, centred on
#' time zero, where \eqn{p} is `sqrtrcosine(t, alpha, T = sps)` for
#' `shape = "sqrt"` and `rcosine(t, alpha, T = sps)` for `shape = "normal"`
#' (see those pages for the values at zero, at the zero crossings and at the
#' singular times). The scale \eqn{c} is chosen by `normalize`:
#' * `"energy"`: unit energy, \eqn{\sum_k h_k^2 = 1}{sum(h^2) = 1}, the usual
#'   choice for both shapes (a square-root filter followed by its matched
#'   copy then peaks at exactly the sum of squares, 1, at the sampling
#'   instant);
#' * `"passband"`: unit gain at DC, \eqn{\sum_k h_k = 1}{sum(h) = 1};
#' * `"peak"`: the largest magnitude is exactly 1 (the tap at time zero);
#' * `"none"`: \eqn{c = 1}, the pulse values as they are. Raised-cosine taps
#'   are then exactly 1 at time zero and exactly 0 at every nonzero multiple
#'   of `sps`, so a signal shaped with them passes each symbol value exactly
#'   at its sampling instant.
#'
#' Every tap is finite for almost all parameters. When a sample time misses
#' a singular time of the pulse only by rounding (\eqn{\pm \mathrm{sps} /
#' (2 \alpha)}{+-sps / (2 alpha)} for the raised cosine, \eqn{\pm
#' \mathrm{sps} / (4 \alpha)}{+-sps / (4 alpha)} for the square root), the
#' pulse can be infinite there: `pulse_taps(0.35, 4, 21, "normal")` meets
#' `t = 30`, where `21 / 0.7` is `30.000000000000004`. Such parameters are an
#' error rather than taps that are infinite or `NaN`.
#'
#' @param alpha Roll-off factor: a single number from 0 to 1.
#' @param span Length of the filter in symbols: a single whole number, at
#'   least 1.
#' @param sps Samples per symbol, the symbol period `T` of the pulse: a
#'   single whole number, at least 1. `span * sps` must be even and less
#'   than `2^31 - 1`.
#' @param shape `"sqrt"` (the default) for the square-root raised cosine,
#'   `"normal"` for the raised cosine.
#' @param normalize How the taps are scaled: `"energy"` (the default),
#'   `"passband"`, `"peak"` or `"none"`.
#' @return A double vector of `span * sps + 1` taps, without attributes,
#'   symmetric about its middle element (the tap at time zero).
#' @section Errors:
#' Each bad argument stops with a message that names it and what it
#' accepts: `alpha` missing, `NA` or outside \[0, 1\]; `span` or `sps`
#' missing or not a positive whole number; an odd `span * sps`, or one of
#' `2^31 - 1` or more; a `shape` or `normalize` not among its choices; and
#' parameters for which the pulse is not finite at a tap.
#' @seealso [sqrtrcosine()] and [rcosine()], which give the pulse values.
#' @export
#' @examples
#' # Square-root raised cosine, 2 symbols of 4 samples, unit energy:
#' taps <- pulse_taps(0.25, span = 2, sps = 4)
#' round(taps, 6)
#' #> [1] -0.032888  0.121779  0.318344  0.482876  0.546947  0.482876  0.318344
#' #> [8]  0.121779 -0.032888
#' sum(taps^2)
#' #> [1] 1
#'
#' # Raised-cosine taps as they are: 1 at zero, 0 at multiples of sps.
#' pulse_taps(0.25, span = 2, sps = 4, shape = "normal", normalize = "none")
#' #> [1] 0.0000000 0.2903605 0.6273706 0.8970331 1.0000000 0.8970331 0.6273706
#' #> [8] 0.2903605 0.0000000
pulse_taps <- function(alpha, span, sps, shape = c("sqrt", "normal"),
                       normalize = c("energy", "passband", "peak", "none")) {
  call <- sys.call()
  if (missing(alpha) || missing(span) || missing(sps)) {
    stop_missing(pulse_taps_arguments, environment(), call)
  }
  check_argument(alpha, "rolloff", "alpha", pulse_taps_arguments[["alpha"]], call)
  check_argument(span, "count", "span", pulse_taps_arguments[["span"]], call)
  check_argument(sps, "count", "sps", pulse_taps_arguments[["sps"]], call)
  check_tap_count(span, sps, call)
  shape <- check_choice(shape, c("sqrt", "normal"), "shape", call)
  normalize <- check_choice(normalize, c("energy", "passband", "peak", "none"),
                            "normalize", call)

  half <- as.double(span) * sps / 2
  t <- seq(-half, half)
  pulse <- switch(shape, sqrt = sqrtrcosine, normal = rcosine)
  taps <- pulse(t, alpha, sps)
  check_finite_taps(taps, t, call)
  scale <- switch(normalize,
                  energy = sqrt(sum(taps * taps)),
                  passband = sum(taps),
                  peak = max(abs(taps)),
                  none = 1)
  taps / scale
}

# An odd span * sps would put no tap at time zero. The taps must also fit
# an ordinary R vector: far larger products would only end in R failing to
# allocate, or in a loss of accuracy in the evenness test itself.
check_tap_count <- function(span, sps, call) {
  length <- as.double(span) * sps
  message <- if (length > .Machine$integer.max - 1) {
    "`span * sps` must be less than 2^31 - 1, the taps' count less one."
  } else if (length %% 2 != 0) {
    "`span * sps` must be even, so that the taps centre on time zero."
  }
  if (!is.null(message)) stop(simpleError(message, call = call))
}

pulse_taps_arguments <- c(
  alpha = "a single number from 0 to 1",
  span = "a single whole number of symbols, at least 1",
  sps = "a single whole number of samples, at least 1"
)

# The kernels' exact singular tests let a time that misses a singular time
# by rounding through to the formula, whose denominator can be 0 there.
check_finite_taps <- function(taps, t, call) {
  bad <- t[!is.finite(taps)]
  if (length(bad) > 0L) {
    stop(simpleError(call = call, sprintf(paste(
      "The pulse is not finite at t = %s samples, where a time misses a",
      "singular time of the pulse only by rounding; choose another `alpha`",
      "or `sps`."), paste(bad, collapse = ", "))))
  }
}
