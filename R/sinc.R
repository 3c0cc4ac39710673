#' Unnormalised sinc function
#'
#' Evaluates \eqn{\sin(x) / x}{sin(x) / x} element by element, with `x` in
#' radians and no factor \eqn{\pi}{pi}; the value at zero is exactly 1.
#'
#' Every nonzero element, however small, takes the quotient, so a subnormal
#' `x` gives exactly 1 and the multiples of \eqn{\pi}{pi} give tiny values
#' such as `3.9e-17`, not 0. `NA` gives `NA`; `NaN`, `Inf` and `-Inf` give
#' `NaN`. The value is `sin(x) / x` computed as R computes it, bit for bit.
#'
#' @param x Numeric vector.
#' @return A double vector of the same length as `x`, without attributes.
#' @seealso [rcosine()] and [sqrtrcosine()], whose formulas use the
#'   normalised form \eqn{\sin(\pi u) / (\pi u)}{sin(pi u) / (pi u)}.
#' @export
#' @examples
#' sinc(c(0, pi / 2, pi, 1e-300))
sinc <- function(x) {
  check_times(x, "x")
  .Call(tolmaven_sinc, x)
}
