#' Raised-cosine impulse response
#'
#' Samples the impulse response of the raised-cosine pulse-shaping filter
#' with roll-off factor `alpha` and symbol period `T` at the times `t`.
#'
#' With \eqn{u = t / T}, the time in symbol periods, the pulse is
#' \deqn{h(u) = \mathrm{sinc}(u) \frac{\cos(\pi \alpha u)}{1 - (2 \alpha u)^2},
#'   \qquad \mathrm{sinc}(u) = \frac{\sin(\pi u)}{\pi u}.}{h(u) = sinc(u) cos(pi alpha u) / (1 - (2 alpha u)^2), sinc(u) = sin(pi u) / (pi u).}
#' It is evaluated with these rules, the first that applies giving the value:
#' * at \eqn{t = 0} the value is exactly 1;
#' * at every nonzero whole multiple of `T` (the zero crossings) the value is
#'   exactly 0;
#' * at the two times \eqn{t = \pm T / (2 \alpha)}{t = +-T / (2 alpha)},
#'   where the denominator vanishes, the value is the mean of the formula at
#'   \eqn{t \pm 10^{-10}}{t +- 1e-10} samples, which lies within a relative
#'   \eqn{10^{-4}}{1e-4} of the limit \eqn{(\pi / 4)\, \mathrm{sinc}(1 / (2 \alpha))}{(pi / 4) sinc(1 / (2 alpha))}.
#'   These times are recognised by exact equality: a time that misses them
#'   only by rounding takes the formula, whose denominator may round to
#'   zero and give an infinite value;
#' * at every other time, the formula.
#'
#' An `NA` or `NaN` time gives `NaN`, and so do `Inf` and `-Inf`.
#' Every arithmetic step is one double-precision operation in a fixed order,
#' so the results are the same bits as the formula written in plain R.
#'
#' @param t Numeric vector of sample times, in samples (not seconds).
#' @param alpha Roll-off factor: a single number from 0 to 1.
#' @param T Symbol period in samples: a single whole number, at least 1.
#' @return A double vector of the same length as `t`, without attributes.
#' @seealso [sqrtrcosine()] for the square-root raised cosine, [sinc()].
#' @export
#' @examples
#' rcosine(-4:4, alpha = 0.5, T = 4)
#'
#' # The singular times T / (2 alpha) take the two-point mean.
#' rcosine(c(-1, 1), alpha = 1, T = 2)
rcosine <- function(t, alpha, T) {
  check_times(t)
  check_rolloff(alpha)
  check_count(T, "T", "samples")
  .Call(tolmaven_rcosine, t, alpha, T)
}

#' Square-root raised-cosine impulse response
#'
#' Samples the impulse response of the square-root raised-cosine
#' pulse-shaping filter with roll-off factor `alpha` and symbol period `T` at
#' the times `t`. Convolved with itself it gives the raised-cosine pulse,
#' which is why transmitter and receiver each use one.
#'
#' With \eqn{u = t / T}, the time in symbol periods, the pulse is the usual
#' closed form without its factor \eqn{1 / T}:
#' \deqn{g(u) = \frac{\sin(\pi u (1 - \alpha)) + 4 \alpha u \cos(\pi u (1 + \alpha))}{\pi u \left(1 - (4 \alpha u)^2\right)}.}{g(u) = [sin(pi u (1 - alpha)) + 4 alpha u cos(pi u (1 + alpha))] / [pi u (1 - (4 alpha u)^2)].}
#' Its removable singularities are recognised by exact comparison and take
#' their limits:
#' * at \eqn{t = 0}, the peak \eqn{1 - \alpha + 4 \alpha / \pi}{1 - alpha + 4 alpha / pi};
#' * at \eqn{t = \pm T / (4 \alpha)}{t = +-T / (4 alpha)},
#'   \eqn{\frac{\alpha}{\sqrt 2} \left[(1 + \frac{2}{\pi}) \sin\frac{\pi}{4 \alpha} + (1 - \frac{2}{\pi}) \cos\frac{\pi}{4 \alpha}\right]}{(alpha / sqrt(2)) [(1 + 2/pi) sin(pi / (4 alpha)) + (1 - 2/pi) cos(pi / (4 alpha))]}.
#'
#' A time that misses \eqn{\pm T / (4 \alpha)}{+-T / (4 alpha)} only by
#' rounding takes the formula, whose denominator may round to zero and give
#' an infinite value. Unlike [rcosine()], the pulse has no exact zeros: with
#' `alpha = 0` it is \eqn{\sin(\pi u) / (\pi u)}{sin(pi u) / (pi u)}, about
#' `3.9e-17` at `t = T`. An `NA` or `NaN` time gives `NA` or `NaN`, and so do
#' `Inf` and `-Inf`. The arithmetic follows the formula step by step, so the
#' results are the same bits as the formula written in plain R.
#'
#' @inheritParams rcosine
#' @return A double vector of the same length as `t`, without attributes.
#' @seealso [rcosine()], [sinc()].
#' @export
#' @examples
#' sqrtrcosine(-4:4, alpha = 0.5, T = 4)
#'
#' # The peak value 1 - alpha + 4 alpha / pi:
#' sqrtrcosine(0, alpha = 0.5, T = 4)
sqrtrcosine <- function(t, alpha, T) {
  check_times(t)
  check_rolloff(alpha)
  check_count(T, "T", "samples")
  .Call(tolmaven_sqrtrcosine, t, alpha, T)
}
