#' Pulse-shaping pulses, accurate at every time
#'
#' The raised-cosine or square-root raised-cosine pulse at the times `t`,
#' for the roll-off factor `alpha` and `sps` samples per symbol: the true
#' value at every time, for filter design. Use it, or [pulse_taps()], rather
#' than [rcosine()] and [sqrtrcosine()] when the values must be right near
#' the pulse's singular times.
#'
#' With \eqn{u = t / \mathrm{sps}}{u = t / sps}, the time in symbol periods,
#' the pulses are
#' \deqn{h(u) = \frac{\sin(\pi u)}{\pi u} \cdot \frac{\cos(\pi \alpha u)}{1 - (2 \alpha u)^2}}{h(u) = sinc(u) cos(pi alpha u) / (1 - (2 alpha u)^2)}
#' for `shape = "normal"`, peak 1, and, for `shape = "sqrt"`, the
#' square-root raised cosine without its factor \eqn{1 / T}{1 / T}, peak
#' \eqn{1 - \alpha + 4 \alpha / \pi}{1 - alpha + 4 alpha / pi}:
#' \deqn{g(u) = \frac{\sin(\pi u (1 - \alpha)) + 4 \alpha u \cos(\pi u (1 + \alpha))}{\pi u \left(1 - (4 \alpha u)^2\right)}.}{g(u) = [sin(pi u (1 - alpha)) + 4 alpha u cos(pi u (1 + alpha))] / [pi u (1 - (4 alpha u)^2)].}
#'
#' Both formulas are 0 / 0 at their singular times
#' \eqn{t = \pm \mathrm{sps} / (2 \alpha)}{t = +-sps / (2 alpha)} and
#' \eqn{t = \pm \mathrm{sps} / (4 \alpha)}{t = +-sps / (4 alpha)}, and
#' computed as written they lose digits to cancellation anywhere near them,
#' so badly that a time one rounding away from a singular time can give an
#' infinite value. Within 1/32 of a singular time, `pulse()` computes an
#' exact rearrangement of the formula instead, in which the distance to the
#' singular time is formed without cancellation (by an exact product) and
#' enters only through \eqn{\sin(y) / y}{sin(y) / y}:
#' \deqn{h(u) = \frac{\pi}{2} \cdot \frac{\sin(\pi u)}{\pi u} \cdot \frac{\sin y}{y} \Big/ (1 + 2 \alpha |u|), \qquad y = \pi \alpha \left(|u| - \frac{1}{2 \alpha}\right),}{h(u) = (pi / 2) sinc(u) (sin(y) / y) / (1 + 2 alpha |u|), y = pi alpha (|u| - 1 / (2 alpha)),}
#' \deqn{g(u) = \frac{\frac{\pi}{2} \frac{\sin y}{y} \cos(\pi |u| - \frac{\pi}{4}) - \cos(\pi |u| (1 + \alpha))}{\pi |u| (1 + 4 \alpha |u|)}, \qquad y = \pi \alpha \left(|u| - \frac{1}{4 \alpha}\right).}{g(u) = [(pi / 2) (sin(y) / y) cos(pi |u| - pi / 4) - cos(pi |u| (1 + alpha))] / [pi |u| (1 + 4 alpha |u|)], y = pi alpha (|u| - 1 / (4 alpha)).}
#' Elsewhere it computes the formula as [rcosine()] and [sqrtrcosine()] do,
#' with their exact 1 at time zero and exact zeros of the raised cosine at
#' the nonzero multiples of `sps`, and gives the same bits as they do.
#'
#' Accuracy: taking `t`, `alpha` and `sps` as the exact numbers their
#' doubles hold, every value is within 1e-12 of the pulse's exact value
#' (in practice within a few units of 1e-16), at a singular time, one
#' rounding off it, or anywhere near it. A nonzero time so small that
#' `t / sps` underflows to 0 gives the peak. `NA` gives `NA`; `NaN`, `Inf`
#' and `-Inf` give `NaN`.
#'
#' @inheritParams rcosine
#' @param sps Samples per symbol, the symbol period of the pulse: a single
#'   whole number, at least 1.
#' @param shape `"sqrt"` (the default) for the square-root raised cosine,
#'   `"normal"` for the raised cosine; a unique abbreviation will do.
#' @return A double vector with the length, names, dim and dimnames of `t`.
#' @section Errors:
#' Each bad argument stops with a message that names it, says what it must
#' be and what was given: `t` missing or not numeric (classed numbers whose
#' stored values are not their numbers, such as factors, dates and
#' `bit64::integer64`, are refused); `alpha` missing, not a single number,
#' `NA` or outside \[0, 1\]; `sps` missing or not a single whole number of
#' at least 1; `shape` not one of its choices.
#' @seealso [pulse_taps()] for filter taps; [rcosine()] and
#'   [sqrtrcosine()], the package's reference formulas.
#' @export
#' @examples
#' # 28 / (4 * 0.28) is 25.000000000000004, so t = 25 misses the singular
#' # time by one rounding: the formula returns noise there, pulse() the
#' # pulse.
#' sqrtrcosine(25, 0.28, 28)
#' #> [1] 0.08912677
#' pulse(25, 0.28, 28)
#' #> [1] 0.03911344
#'
#' # At the singular time itself, the limit.
#' pulse(c(-1, 1), alpha = 1, sps = 2, shape = "normal")
#' #> [1] 0.5 0.5
pulse <- function(t, alpha, sps, shape = c("sqrt", "normal")) {
  # A short call's cost is mostly its R: as in rcosine(), nargs() is the
  # test where missing() on each argument would cost a tenth of the call,
  # so an argument left blank, pulse(1, , 8), meets R's own error. Four
  # arguments need no more; with three, a missing shape takes the first
  # choice. The routine takes a shape named in full (checking it in R, or
  # making the default vector, would cost more than the rest of the call),
  # set before .Call because an if () among its arguments costs as much
  # again.
  if (nargs() != 4L) {
    if (nargs() != 3L || !missing(shape)) stop_missing(sys.call())
    shape <- "sqrt"
  }
  value <- .Call(tolmaven_pulse_checked, t, alpha, sps, shape)
  if (is.integer(value)) value <- pulse_refused(value, environment(), sys.call())
  value
}

# When pulse()'s routine refuses an argument: a shape not named in full
# (reported as the 4th argument) is resolved by check_choice(), or refused
# there, and the routine called again; any other argument stops.
pulse_refused <- function(code, env, call) {
  if (code[[1L]] == 4L) {
    shape <- check_choice(env$shape, names(codes$shape), "shape", call)
    code <- .Call(tolmaven_pulse_checked, env$t, env$alpha, env$sps, shape)
    if (!is.integer(code)) return(code)
  }
  stop_reported(code, pulse_kinds_of_design, env, call)
}

pulse_kinds_of_design <- c(t = "numeric_vector", alpha = "rolloff", sps = "samples")

#' Pulse-shaping filter taps
#'
#' The taps of a pulse-shaping FIR filter: the square-root raised-cosine or
#' raised-cosine pulse, truncated to `span` symbols and sampled at `sps`
#' samples per symbol, then scaled.
#'
#' With \eqn{N = \mathrm{span} \cdot \mathrm{sps}}{N = span * sps} (which must
#' be even), the filter has \eqn{N + 1} taps
#' \deqn{h_k = c \, p(k - N / 2 + \mathrm{offset}), \qquad k = 0, \ldots, N,}{h[k] = c p(k - N / 2 + offset), k = 0, ..., N,}
#' where \eqn{p} is `pulse(t, alpha, sps, shape)`, right at every time (see
#' [pulse()]), at the sample times \eqn{-N/2, \ldots, N/2}{-N/2, ..., N/2}
#' moved by `offset`. The scale \eqn{c} is chosen by `normalize`:
#' * `"energy"`: unit energy, \eqn{\sum_k h_k^2 = 1}{sum(h^2) = 1}, the usual
#'   choice for both shapes (a square-root filter followed by its matched
#'   copy then peaks at exactly the sum of squares, 1, at the sampling
#'   instant);
#' * `"passband"`: unit gain at DC, \eqn{\sum_k h_k = 1}{sum(h) = 1};
#' * `"peak"`: the largest magnitude is exactly 1 (with `offset = 0`, the
#'   tap at time zero);
#' * `"none"`: \eqn{c = 1}, the pulse values as they are. Raised-cosine taps
#'   with `offset = 0` are then exactly 1 at time zero and exactly 0 at
#'   every nonzero multiple of `sps`, so a signal shaped with them passes
#'   each symbol value exactly at its sampling instant.
#'
#' The delay: the pulse's peak falls on tap \eqn{N/2 - \mathrm{offset}}{N/2
#' - offset} (counting from 0), so filtering with these taps delays a signal
#' by \eqn{N/2 - \mathrm{offset}}{N/2 - offset} samples. A fractional
#' `offset` gives a fractional-delay filter: `offset = 0.25` delays a
#' quarter of a sample less than the centred filter. With `offset = 0` the
#' taps are symmetric about the middle one, bit for bit.
#'
#' Every design with finite parameters gives finite taps or an error;
#' before scaling, each tap is within 1e-12 of the exact pulse at the double
#' \eqn{k - N/2 + \mathrm{offset}}{k - N/2 + offset}. Taps far from the
#' pulse's peak (a large `offset`), whose squares would underflow, are
#' scaled right all the same. Taps that are all 0 (every time a zero
#' crossing of the raised cosine, or so far out that the pulse rounds to
#' 0) have no scale but with `normalize = "none"`, and are refused
#' otherwise, as are taps that sum to 0 for `"passband"`.
#'
#' @param alpha Roll-off factor: a single number from 0 to 1.
#' @param span Length of the filter in symbols: a single whole number, at
#'   least 1.
#' @param sps Samples per symbol, the symbol period of the pulse: a single
#'   whole number, at least 1. `span * sps` must be even and less than
#'   `2^31 - 1`.
#' @param shape `"sqrt"` (the default) for the square-root raised cosine,
#'   `"normal"` for the raised cosine.
#' @param normalize How the taps are scaled: `"energy"` (the default),
#'   `"passband"`, `"peak"` or `"none"`. For `shape` and `normalize` a unique
#'   abbreviation will do, as with [match.arg()].
#' @param offset The taps' shift in time, in samples: a single finite
#'   number, 0 by default.
#' @return A double vector of `span * sps + 1` taps, without attributes.
#' @section Errors:
#' Each bad argument stops with a message that names it, says what it must
#' be and what was given: `alpha` missing, `NA` or outside \[0, 1\]; `span`
#' or `sps` missing or not a positive whole number; an odd `span * sps`, or
#' one of `2^31 - 1` or more; a `shape` or `normalize` not among its
#' choices (an abbreviation of more than one choice is named as such); an
#' `offset` that is not a single finite number; taps that cannot be scaled
#' as asked (see above). Taps too many for the memory R can allocate stop
#' with a message that gives their count and the memory they need.
#' @seealso [pulse()] for the pulse at any times; [upfirdn()] to filter
#'   with the taps.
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
#'
#' # The most common roll-off at 21 samples per symbol, where the singular
#' # time 21 / 0.7 computes as 30.000000000000004:
#' range(pulse_taps(0.35, span = 4, sps = 21, shape = "n", normalize = "no"))
#' #> [1] -0.1712982  1.0000000
pulse_taps <- function(alpha, span, sps, shape = c("sqrt", "normal"),
                       normalize = c("energy", "passband", "peak", "none"),
                       offset = 0) {
  call <- sys.call()
  stop_missing(call)
  check_arguments(pulse_taps_kinds, environment(), call)
  check_tap_count(span, sps, call)
  shape <- check_choice(shape, names(codes$shape), "shape", call)
  normalize <- check_choice(normalize, names(codes$scale), "normalize", call)

  taps <- tryCatch(.Call(tolmaven_pulse_taps, alpha, span, sps,
                         codes$shape[[shape]], codes$scale[[normalize]], offset),
                   error = function(e) {
                     if (!is_allocation_failure(e)) stop(e)
                     stop_no_memory(as.double(span) * sps + 1, e, call)
                   })
  if (is.integer(taps)) stop_unscalable(taps, normalize, offset, call)
  taps
}

# The routine computes the taps and scales them as `normalize` says. Taps
# that are all 0, or that sum to 0 for unit gain, cannot be scaled and are
# refused rather than turned into NaN or infinities: the routine's outcome
# all_zero or zero_sum.
stop_unscalable <- function(outcome, normalize, offset, call) {
  message <- if (outcome == codes$outcome[["all_zero"]]) {
    sprintf(paste(
      "Every tap is 0 before scaling, so no scale gives them %s: each time",
      "k - span * sps / 2 + offset (offset %s) is a zero crossing of the",
      "pulse or so far from its peak that the pulse rounds to 0."),
      scaled_measure[[normalize]], describe_value(offset))
  } else {
    "The taps sum to 0, so no scale gives them unit gain at DC."
  }
  stop_tolmaven("design", message, call)
}

scaled_measure <- c(energy = "unit energy", passband = "unit gain at DC",
                    peak = "a peak of 1")

# R's errors for a vector it cannot allocate, in the session's language.
is_allocation_failure <- function(e) {
  templates <- gettext(c("cannot allocate vector of size %0.1f Gb",
                         "cannot allocate vector of size %0.1f Mb",
                         "vector memory exhausted (limit reached?)"), domain = "R")
  any(startsWith(conditionMessage(e), sub("%.*", "", templates)))
}

# Taps that R cannot allocate: said in the words of the design, with R's
# own reason.
stop_no_memory <- function(count, error, call) {
  stop_tolmaven("size", sprintf(paste(
    "The %s taps (`span * sps + 1`) need about %.3g GB while they are",
    "computed, more memory than R could allocate: %s"),
    format(count, scientific = FALSE), count * 8 / 1e9,
    conditionMessage(error)), call)
}

pulse_taps_kinds <- c(alpha = "rolloff", span = "symbols", sps = "samples",
                      offset = "number")

# An odd span * sps would put no tap at time zero. The taps must also fit
# an ordinary R vector: far larger products would only end in R failing to
# allocate, or in a loss of accuracy in the evenness test itself.
check_tap_count <- function(span, sps, call) {
  length <- as.double(span) * sps
  message <- if (length > .Machine$integer.max - 1) {
    "`span * sps` must be less than 2^31 - 1, the taps' count less one."
  } else if (length %% 2 != 0) {
    sprintf(paste("`span * sps` must be even, so that the taps centre on",
                  "time zero, not %s (span %s, sps %s)."),
            format(length), format(span), format(sps))
  }
  if (!is.null(message)) stop_argument(c("span", "sps"), message, call)
}
