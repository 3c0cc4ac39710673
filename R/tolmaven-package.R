#' tolmaven: exact raised-cosine pulse-shaping kernels
#'
#' Pulse-shaping kernels of digital communication, computed in C++ with a
#' fixed order of double-precision operations, so that every value is
#' reproducible bit for bit: the same bits as the formula written in plain
#' R. Times and symbol periods are counted in samples, not seconds.
#'
#' @section R functions:
#' * [rcosine()]: the raised-cosine impulse response, exactly 1 at time zero
#'   and exactly 0 at the nonzero multiples of the symbol period.
#' * [sqrtrcosine()]: the square-root raised-cosine impulse response.
#' * [pulse_taps()]: the taps of a pulse-shaping FIR filter built from
#'   either pulse, scaled to unit energy, unit DC gain or unit peak.
#' * [sinc()]: the unnormalised sinc function \eqn{\sin(x) / x}{sin(x) / x}.
#'
#' The vignette, `vignette("pulse-shaping", package = "tolmaven")`, shows the
#' pulses, their spectra, a square-root pulse convolved with itself and an
#' eye diagram, with a table of the values at the singular times and the
#' zero crossings. `demo("pulses", package = "tolmaven")` prints values and
#' taps and writes figures.
#'
#' The R functions check their arguments and stop with a message naming a
#' bad one. They call the registered `.Call` routines `tolmaven_rcosine`,
#' `tolmaven_sqrtrcosine` (arguments `t, alpha, T`) and `tolmaven_sinc`
#' (argument `x`), which check less: see the Errors section of [rcosine()].
#'
#' @section Native C++ API:
#' The header `tolmaven.h` (installed in
#' `system.file("include", package = "tolmaven")`) declares the kernels at
#' global scope, with C++ linkage:
#' ```
#' Rcpp::NumericVector rcosine(Rcpp::NumericVector t, Rcpp::NumericVector alpha,
#'                             Rcpp::NumericVector T);
#' Rcpp::NumericVector sqrtrcosine(Rcpp::NumericVector t, Rcpp::NumericVector alpha,
#'                                 Rcpp::NumericVector T);
#' Rcpp::NumericVector sinc(Rcpp::NumericVector x);
#' Rcpp::NumericVector conv(Rcpp::NumericVector x, Rcpp::NumericVector h);
#' Rcpp::List rcpp_hello();
#' ```
#' Each takes its vectors by value, never modifies them, and returns a new
#' vector without attributes. `rcosine` and `sqrtrcosine` are the kernels of
#' the R functions of the same names; when `alpha` or `T` does not hold one
#' element, `alpha` lies outside \[0, 1\] or `T <= 0`, they return a fresh
#' vector `0` of length 1 (the rejection result), not an error. `T` is
#' truncated toward zero in double precision. `conv(x, h)` is the full
#' linear convolution by direct summation, of length
#' `length(x) + length(h) - 1` (empty when both are empty): element `i` is
#' the sum of `h[j] * x[i - j]` over ascending `j`, from `+0`, left to right.
#' It has no R function. `rcpp_hello()` returns the unnamed list
#' `list(c("foo", "bar"), c(0, 1))`.
#'
#' A package that calls them declares `LinkingTo: Rcpp, tolmaven` and
#' `Imports: Rcpp, tolmaven` in its `DESCRIPTION`, includes the header with
#' `#include <tolmaven.h>`, and links against the installed tolmaven shared
#' library, found with `system.file("libs", package = "tolmaven")`; with
#' GNU ld, for example, in its `src/Makevars`:
#' ```
#' TOLMAVEN_LIBS = $(shell "$(R_HOME)/bin/Rscript" -e \
#'   'cat(system.file("libs", package = "tolmaven"))')
#' PKG_LIBS = -L$(TOLMAVEN_LIBS) -l:tolmaven.so -Wl,-rpath,$(TOLMAVEN_LIBS)
#' ```
#' The kernels allocate their results through R, so every call must be made
#' on R's main thread. They use routines of the Rcpp package, looked up at
#' run time, so the Rcpp namespace must be loaded in the process: a package
#' that imports Rcpp has it, and a program that embeds R (through R's
#' embedding API or RInside) must load it, for example by evaluating
#' `loadNamespace("Rcpp")`, before its first call. An allocation that R
#' cannot satisfy is raised as `Rcpp::LongjumpException`; inside
#' `BEGIN_RCPP`/`END_RCPP` it becomes R's own error once the C++ stack has
#' been unwound.
#'
#' @useDynLib tolmaven, .registration = TRUE
#' @importFrom Rcpp evalCpp
"_PACKAGE"
