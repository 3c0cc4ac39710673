#' Unnormalised sinc function
#'
#' Evaluates \eqn{\sin(x) / x}{sin(x) / x} element by element, with `x` in
#' radians and no factor \eqn{\pi}{pi}; the value at zero is exactly 1.
#'
#' \deqn{\mathrm{sinc}(x) = \frac{\sin x}{x}, \qquad \mathrm{sinc}(0) = 1.}{sinc(x) = sin(x) / x, sinc(0) = 1.}
#' Both signs of zero give exactly 1. Every nonzero element, however small,
#' takes the quotient, so a subnormal `x` gives exactly 1 and the nonzero
#' multiples of \eqn{\pi}{pi} give tiny values such as `3.9e-17`, not 0.
#' `NA` gives `NA`; `NaN`, `Inf` and `-Inf` give `NaN`, without a warning.
#' The value is `sin(x) / x` computed as R computes it on the same machine,
#' bit for bit.
#'
#' @section Errors:
#' A missing or non-numeric `x` stops with a message naming it and saying
#' what was given (`NA` elements are allowed; factors, dates and
#' `bit64::integer64` are refused). The registered `.Call` routine `tolmaven_sinc`
#' converts logical, integer, complex and raw `x` to double instead and
#' refuses other types with the error "not compatible with requested type".
#'
#' @param x Numeric vector, in radians. Its names, dim and dimnames are
#'   kept.
#' @return A double vector with the length, names, dim and dimnames of `x`.
#' @seealso [rcosine()] and [sqrtrcosine()], whose formulas use the
#'   normalised form \eqn{\sin(\pi u) / (\pi u)}{sin(pi u) / (pi u)}.
#' @export
#' @examples
#' sinc(c(0, pi / 2, pi, 1e-300))
#' #> [1] 1.000000e+00 6.366198e-01 3.898172e-17 1.000000e+00
#'
#' sinc(c(NA, NaN, Inf))
#' #> [1]  NA NaN NaN
sinc <- function(x) {
  if (nargs() != 1L) stop_missing(sys.call())
  value <- .Call(tolmaven_sinc_checked, x)
  if (is.integer(value)) {
    stop_reported(value, c(x = "numeric_vector"), environment(), sys.call())
  }
  value
}
