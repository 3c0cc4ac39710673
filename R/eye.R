#' Eye diagram of a shaped signal
#'
#' Overlays the stretches of a shaped signal around each symbol's sampling
#' instant, `span` symbols long, in one plot (base graphics): the eye is
#' open where a receiver can tell the symbols apart. A complex signal is
#' drawn as two panels, its in-phase (real) and quadrature (imaginary)
#' parts.
#'
#' The sampling instants are the samples `offset`, `offset + sps`,
#' `offset + 2 * sps`, ... of `x`, counted from 0 (so `offset` is the delay
#' of the first symbol's instant, in samples). Each trace runs from
#' `span / 2` symbols before an instant to `span / 2` symbols after it, and
#' only traces that lie wholly within `x` are drawn (a signal too short for
#' one is an error). A signal shaped by
#' `upfirdn(symbols, taps, up = sps)` with the `span * sps + 1` centred taps
#' of [pulse_taps()] has its first instant at `offset = span * sps / 2`.
#'
#' @param x The shaped signal: a numeric or complex vector, one element per
#'   sample.
#' @param sps Samples per symbol: a single whole number, at least 1.
#' @param span Length of each trace in symbols: a single whole number, at
#'   least 1; 2 by default.
#' @param offset The sample (from 0) of the first sampling instant: a
#'   single whole number, 0 or more.
#' @param col Colour of the traces, recycled over them; by default a
#'   translucent blue, so that dense bundles show darker.
#' @param main,xlab,ylab Titles; for a complex signal `main` is put before
#'   "in phase" and "quadrature".
#' @param ... Further arguments to [graphics::matplot()], such as `ylim` or
#'   `lwd`.
#' @return Invisibly, the traces: a matrix with one column per sampling
#'   instant and one row per sample of a trace, complex for a complex `x`,
#'   whose row names are the times in symbol periods. A complex signal sets
#'   two panels side by side with [par()] for the plot and restores the
#'   layout afterwards.
#' @seealso [pulse_taps()], [upfirdn()].
#' @export
#' @examples
#' set.seed(1)
#' symbols <- sample(c(-1, 1), 200, replace = TRUE)
#' taps <- pulse_taps(0.35, span = 8, sps = 8, shape = "normal", normalize = "none")
#' signal <- upfirdn(symbols, taps, up = 8)
#' traces <- eye_diagram(signal, sps = 8, offset = 32, main = "alpha = 0.35")
#' dim(traces)
eye_diagram <- function(x, sps, span = 2, offset = 0,
                        col = grDevices::rgb(0.1, 0.2, 0.6, 0.15),
                        main = "Eye diagram", xlab = "time (symbol periods)",
                        ylab = "signal", ...) {
  call <- sys.call()
  if (missing(x) || missing(sps)) {
    stop_missing(eye_arguments[c("x", "sps")], environment(), call)
  }
  check_arguments(eye_kinds, eye_arguments, environment(), call)
  if (offset < 0 || offset != trunc(offset)) {
    stop_bad_argument("offset", eye_arguments[["offset"]], offset, 3L, call)
  }
  traces <- eye_traces(as.vector(x), sps, span, offset)
  if (ncol(traces) == 0L) {
    stop(simpleError(paste("`x` is too short for one trace of `span` symbols",
                           "around a sampling instant."), call = call))
  }
  t <- as.numeric(rownames(traces))
  draw <- function(y, title) {
    graphics::matplot(t, y, type = "l", lty = 1, col = col, main = title,
                      xlab = xlab, ylab = ylab, ...)
    graphics::abline(v = 0, col = "grey60", lty = 3)
  }
  if (is.complex(traces)) {
    op <- graphics::par(mfrow = c(1, 2))
    on.exit(graphics::par(op))
    draw(Re(traces), paste(main, "in phase", sep = ", "))
    draw(Im(traces), paste(main, "quadrature", sep = ", "))
  } else {
    draw(traces, main)
  }
  invisible(traces)
}

eye_arguments <- c(
  x = "a numeric or complex vector",
  sps = "a single whole number of samples, at least 1",
  span = "a single whole number of symbols, at least 1",
  offset = "a single whole number of samples, 0 or more"
)
eye_kinds <- c(x = "signal", sps = "count", span = "count", offset = "number")

# The stretches of x around its sampling instants offset, offset + sps, ...
# (from 0): span * sps samples each, centred on the instant, those within x.
eye_traces <- function(x, sps, span, offset) {
  before <- (span * sps) %/% 2
  steps <- seq(-before, span * sps - before)
  instants <- seq(offset, by = sps, length.out = max(0, (length(x) - offset) %/% sps + 1))
  instants <- instants[instants - before >= 0 & instants + steps[length(steps)] < length(x)]
  traces <- matrix(x[outer(steps, instants, `+`) + 1], nrow = length(steps))
  rownames(traces) <- as.character(steps / sps)
  traces
}
