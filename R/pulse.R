# rcosine() and sqrtrcosine(): one function around each one's routine,
# made from one text with the routine's name written into its body, so a
# call costs no more than one closure (these are the package's shortest
# calls). nargs() is one test where three missing() would cost a tenth of
# a short call; an argument left blank, rcosine(1, , 8), meets R's own
# error.
reference_pulse_text <- quote(function(t, alpha, T) {
  if (nargs() != 3L) stop_missing(sys.call())
  value <- .Call(ROUTINE, t, alpha, T)
  if (is.integer(value)) {
    stop_reported(value, pulse_kinds, environment(), sys.call())
  }
  value
})

reference_pulse <- function(routine) {
  eval(do.call(substitute, list(reference_pulse_text, list(ROUTINE = routine))),
       topenv())
}

# What the pulse functions' arguments must be, in the order of their
# routines' checks.
pulse_kinds <- c(t = "numeric_vector", alpha = "rolloff", T = "samples")

#' Raised-cosine impulse response, as the reference formula
#'
#' Samples the impulse response of the raised-cosine pulse-shaping filter
#' with roll-off factor `alpha` and symbol period `T` at the times `t`,
#' computing the formula exactly as written, with fixed rules at its special
#' times. This is the package's reference formula: its values are the same
#' bits as the same arithmetic in R, and they are the true pulse except near
#' the singular times, where a time that misses the computed singular time
#' even by one rounding gets the formula's cancellation error, or an
#' infinity. For filter design use [pulse()] or [pulse_taps()], which are
#' right at every time.
#'
#' With \eqn{u = t / T}, the time in symbol periods, the pulse is
#' \deqn{h(u) = \mathrm{sinc}(u) \frac{\cos(\pi \alpha u)}{1 - (2 \alpha u)^2},
#'   \qquad \mathrm{sinc}(u) = \frac{\sin(\pi u)}{\pi u}.}{h(u) = sinc(u) cos(pi alpha u) / (1 - (2 alpha u)^2), sinc(u) = sin(pi u) / (pi u).}
#' Times `t` and the period `T` are counted in samples, not seconds; `t`
#' may be fractional. The pulse is evaluated with these rules, the first
#' that applies giving the value:
#' * at \eqn{t = 0} (either sign of zero) the value is exactly 1;
#' * at every nonzero whole multiple of `T` (the zero crossings) the value
#'   is exactly 0. Only finite whole times can be zero crossings: a
#'   fractional time such as `t = 0.5` takes the formula;
#' * at the two singular times \eqn{t = \pm T / (2 \alpha)}{t = +-T / (2 alpha)},
#'   where the denominator vanishes, the value is the mean of the formula at
#'   \eqn{t \pm 10^{-10}}{t +- 1e-10} samples. It lies close to the limit
#'   \eqn{(\pi / 4)\, \mathrm{sinc}(1 / (2 \alpha))}{(pi / 4) sinc(1 / (2 alpha))}
#'   but is not equal to it: `0.5000001175` instead of `0.5` for
#'   `alpha = 1, T = 2`. The relative difference grows with `T`, since the
#'   two points, 1e-10 samples apart, lose digits to cancellation: about
#'   \eqn{10^{-6}}{1e-6} at `T = 10`, up to \eqn{10^{-3}}{1e-3} at
#'   `T = 1000` and up to \eqn{10^{-2}}{1e-2} at `T = 10000`. A singular
#'   time that is also a zero crossing (`alpha = 0.5` puts them at
#'   \eqn{\pm T}{+-T}) gives 0, which is the limit there. With `alpha = 0` the singular times are
#'   infinite and no time reaches them;
#' * at every other time, the formula.
#'
#' The singular times are recognised by exact equality: a time that misses
#' them only by rounding takes the formula, whose denominator may round to
#' zero and give an infinite value (`rcosine(30, 0.35, 21)` is `-Inf`, since
#' `21 / 0.7` is `30.000000000000004`). `NA` gives `NA`; `NaN`, `Inf` and
#' `-Inf` give `NaN`. The pulse is symmetric: `-t` gives the value of `t`.
#' Every arithmetic step is one double-precision operation in a fixed order,
#' so the results are the same bits as the formula written in plain R on
#' the same machine, whichever of the kernel's code paths (AVX-512, AVX2 or
#' the baseline) the processor takes. `sin()` and `cos()` are the C library's,
#' as R's own are; a processor of another kind may select other variants of
#' them and so differ in the last bits.
#'
#' @section Errors:
#' Each bad argument stops with a message that names it, says what it must
#' be and what was given ("`alpha` must be a single number from 0 to 1, not
#' 1.5."), reported against the call of the function: `t` missing or not
#' numeric (`NA` elements are allowed; classed numbers whose stored values
#' are not their numbers, such as factors, dates, time differences and
#' `bit64::integer64`, are refused, while a matrix, named vector or `ts`
#' is taken as its numbers); `alpha` missing, not a single number, `NA` or
#' outside \[0, 1\]; `T` missing, not a single finite whole number, or
#' below 1 (a fractional `T` is an error, not truncated).
#'
#' A long call can be interrupted: the kernel lets R check for a user
#' interrupt (or a limit set by [setTimeLimit()]) about every millisecond.
#'
#' The registered `.Call` routines (`tolmaven_rcosine` and
#' `tolmaven_sqrtrcosine`, arguments `t, alpha, T`) check less: they
#' convert logical, integer, complex and raw arguments to double and refuse
#' other types with the error "not compatible with requested type"; pulse
#' parameters that fail their checks (`alpha` or `T` not of length 1, `alpha`
#' outside \[0, 1\], `T <= 0`) give a fresh vector `0` of length 1 instead
#' of an error; a fractional `T` acts as `trunc(T)`, and a `T` between 0
#' and 1, or a `NaN` `T`, gives `NaN` everywhere but at time zero.
#'
#' @param t Numeric vector of sample times, in samples (not seconds).
#'   Its names, dim and dimnames are kept, as [sin()] keeps them.
#' @param alpha Roll-off factor: a single number from 0 to 1.
#' @param T Symbol period in samples: a single whole number, at least 1.
#' @return A double vector with the length, names, dim and dimnames of `t`.
#' @seealso [pulse()], the pulse right at every time, and [pulse_taps()]
#'   for filter taps; [sqrtrcosine()] for the square-root raised cosine;
#'   [sinc()].
#' @usage rcosine(t, alpha, T)
#' @export
#' @examples
#' rcosine(-4:4, alpha = 0.5, T = 4)
#' #> [1] 0.0000000 0.2625037 0.6002109 0.8872361 1.0000000 0.8872361 0.6002109
#' #> [8] 0.2625037 0.0000000
#'
#' # The singular times T / (2 alpha) take the two-point mean, not 0.5.
#' rcosine(c(-1, 1), alpha = 1, T = 2)
#' #> [1] 0.5000001 0.5000001
#'
#' # Fractional times take the formula; NA stays NA.
#' rcosine(c(0.5, 4.5, NA, Inf), alpha = 0.25, T = 4)
#' #> [1]  0.9736060 -0.1004842         NA        NaN
rcosine <- reference_pulse(quote(tolmaven_rcosine_checked))

#' Square-root raised-cosine impulse response, as the reference formula
#'
#' Samples the impulse response of the square-root raised-cosine
#' pulse-shaping filter with roll-off factor `alpha` and symbol period `T` at
#' the times `t`. Convolved with itself it gives the raised-cosine pulse
#' (up to the factor `T`), which is why transmitter and receiver each use
#' one. Like [rcosine()], this is the package's reference formula, computed
#' as written: the true pulse except near the singular times, where only a
#' time equal to the computed singular time gets the limit. For filter
#' design use [pulse()] or [pulse_taps()].
#'
#' With \eqn{u = t / T}, the time in symbol periods, the pulse is the usual
#' closed form without its factor \eqn{1 / T}:
#' \deqn{g(u) = \frac{\sin(\pi u (1 - \alpha)) + 4 \alpha u \cos(\pi u (1 + \alpha))}{\pi u \left(1 - (4 \alpha u)^2\right)}.}{g(u) = [sin(pi u (1 - alpha)) + 4 alpha u cos(pi u (1 + alpha))] / [pi u (1 - (4 alpha u)^2)].}
#' Times `t` and the period `T` are counted in samples, not seconds; `t`
#' may be fractional. The removable singularities of the formula are
#' recognised by exact comparison and take their limits:
#' * at \eqn{t = 0} (either sign of zero), the peak
#'   \eqn{1 - \alpha + 4 \alpha / \pi}{1 - alpha + 4 alpha / pi}: 1 for
#'   `alpha = 0`, `1.1366197723675815` for `alpha = 0.5`, \eqn{4 / \pi}{4 / pi}
#'   for `alpha = 1`;
#' * at the singular times \eqn{t = \pm T / (4 \alpha)}{t = +-T / (4 alpha)},
#'   \eqn{\frac{\alpha}{\sqrt 2} \left[(1 + \frac{2}{\pi}) \sin\frac{\pi}{4 \alpha} + (1 - \frac{2}{\pi}) \cos\frac{\pi}{4 \alpha}\right]}{(alpha / sqrt(2)) [(1 + 2/pi) sin(pi / (4 alpha)) + (1 - 2/pi) cos(pi / (4 alpha))]},
#'   about `0.57863` for `alpha = 0.5`. With `alpha = 0` these times are
#'   infinite and no finite time reaches them;
#' * at every other time, the formula.
#'
#' A time that misses \eqn{\pm T / (4 \alpha)}{+-T / (4 alpha)} only by
#' rounding takes the formula, whose denominator may round to zero and give
#' an infinite value: `sqrtrcosine(3.4090909090909096, 0.22, 3)` is `Inf`,
#' one double above the singular time `3 / 0.88`. Where the numerator
#' rounds to zero as well, the value is `NaN` (0 / 0):
#' `sqrtrcosine(15, 0.35, 21)` is `NaN`, as `21 / 1.4` is
#' `15.000000000000002`. Unlike [rcosine()], no
#' time is snapped to zero: with `alpha = 0` the pulse is
#' \eqn{\sin(\pi u) / (\pi u)}{sin(pi u) / (pi u)}, about `3.9e-17` at
#' `t = T`, not 0. A nonzero time so small that `t / T` is 0 gives
#' `NaN` (0 / 0). `NA` gives `NA`; `NaN`, `Inf` and `-Inf` give `NaN`. The
#' pulse is symmetric: `-t` gives the value of `t`. The arithmetic follows
#' the formula step by step, so the results are the same bits as the
#' formula written in plain R.
#'
#' @inheritSection rcosine Errors
#' @inheritParams rcosine
#' @return A double vector with the length, names, dim and dimnames of `t`.
#' @seealso [pulse()], the pulse right at every time, and [pulse_taps()]
#'   for filter taps; [rcosine()]; [sinc()].
#' @usage sqrtrcosine(t, alpha, T)
#' @export
#' @examples
#' sqrtrcosine(-4:4, alpha = 0.5, T = 4)
#' #> [1] -0.1061033  0.1568427  0.5786325  0.9744954  1.1366198  0.9744954  0.5786325
#' #> [8]  0.1568427 -0.1061033
#'
#' # The peak 1 - alpha + 4 alpha / pi, and the limit at T / (4 alpha):
#' sqrtrcosine(c(0, 2), alpha = 0.5, T = 4)
#' #> [1] 1.1366198 0.5786325
#'
#' # No exact zeros at the multiples of T:
#' sqrtrcosine(c(4, 8), alpha = 0, T = 4)
#' #> [1]  3.898172e-17 -3.898172e-17
sqrtrcosine <- reference_pulse(quote(tolmaven_sqrtrcosine_checked))
