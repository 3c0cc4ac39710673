#' Eye diagram of a shaped signal
#'
#' Overlays the stretches of a shaped signal around each symbol's sampling
#' instant, `span` symbols long, in one plot (base graphics): the eye is
#' open where a receiver can tell the symbols apart. A complex signal is
#' drawn as two panels, its in-phase (real) and quadrature (imaginary)
#' parts.
#'
#' The sampling instants are the samples `offset`, `offset + sps`,
#' `offset + 2 * sps`, ... of `x`, counted from 0: `offset` is the delay
#' of the first symbol's instant, in samples, and `symbols` the number of
#' symbols, so that the instants end with the last symbol rather than run
#' on into the filter's tail. A signal shaped by
#' `upfirdn(symbols, taps, up = sps)` with the `span * sps + 1` centred taps
#' of [pulse_taps()] has its first instant at `offset = span * sps / 2`
#' and `length(symbols)` instants.
#'
#' Each trace is centred on its instant: it runs from
#' `ceiling(span * sps / 2)` samples before it to as many after it, so it
#' has `span * sps + 1` samples when `span * sps` is even and one more when
#' it is odd. Only the traces that lie wholly within `x` are drawn; a
#' signal too short for one is an error, found before anything is built.
#'
#' A complex signal is drawn as two panels: side by side, in a layout of
#' their own that is restored afterwards (after an error too), when the
#' device shows one plot at a time; in the next two cells of the caller's
#' layout when it was set with `par(mfrow)` or `par(mfcol)`.
#'
#' @param x The shaped signal: a numeric or complex vector, one element per
#'   sample. A matrix is refused: draw one column at a time.
#' @param sps Samples per symbol: a single whole number, at least 1.
#' @param span Length of each trace in symbols: a single whole number, at
#'   least 1; 2 by default.
#' @param offset The sample (from 0) of the first sampling instant: a
#'   single whole number, 0 or more.
#' @param symbols The number of sampling instants, from the first: a single
#'   whole number, at least 1, or `NULL` (the default) for every instant
#'   up to the end of `x`.
#' @param plot `FALSE` to return the traces without drawing them.
#' @param col Colour of the traces, recycled over them; by default a
#'   translucent blue, so that dense bundles show darker.
#' @param main,xlab,ylab Titles; for a complex signal `main` is put before
#'   "in phase" and "quadrature".
#' @param ... Further arguments to [graphics::matplot()], such as `ylim`,
#'   `lwd`, `lty` or `type`; they take the place of the defaults
#'   (`type = "l"`, `lty = 1`).
#' @return Invisibly, the traces: a matrix with one column per sampling
#'   instant and one row per sample of a trace, complex for a complex `x`,
#'   whose row names are the times in symbol periods.
#' @seealso [pulse_taps()], [upfirdn()].
#' @export
#' @examples
#' set.seed(1)
#' symbols <- sample(c(-1, 1), 200, replace = TRUE)
#' taps <- pulse_taps(0.35, span = 8, sps = 8, shape = "normal", normalize = "none")
#' signal <- upfirdn(symbols, taps, up = 8)
#' # The filter delays the first symbol by 8 * 8 / 2 samples.
#' traces <- eye_diagram(signal, sps = 8, offset = 32, symbols = 200,
#'                       main = "alpha = 0.35")
#' dim(traces)
#' #> [1]  17 200
#' # Each trace passes through its symbol at the instant.
#' all(traces["0", ] == symbols)
#' #> [1] TRUE
eye_diagram <- function(x, sps, span = 2, offset = 0, symbols = NULL,
                        plot = TRUE,
                        col = grDevices::rgb(0.1, 0.2, 0.6, 0.15),
                        main = "Eye diagram", xlab = "time (symbol periods)",
                        ylab = "signal", ...) {
  call <- sys.call()
  stop_missing(call)
  check_eye_arguments(x, offset, symbols, plot, environment(), call)
  window <- eye_window(length(x), sps, span, offset, symbols)
  if (is.null(window)) {
    stop_argument("x", paste("`x` is too short for one trace of `span` symbols",
                             "around a sampling instant."), call)
  }
  traces <- eye_traces(x, sps, window, call)
  if (plot) {
    draw_eye(traces, list(col = col, xlab = xlab, ylab = ylab, ...), main)
  }
  invisible(traces)
}

check_eye_arguments <- function(x, offset, symbols, plot, env, call) {
  check_arguments(c(x = "vector", sps = "samples", span = "symbols",
                    offset = "sample_offset"), env, call)
  if (!is.null(dim(x))) {
    stop_argument("x", sprintf("`x` must be %s, not %s.", argument_phrases[["vector"]],
                               describe_dim(dim(x))), call)
  }
  check_number(offset, "offset", argument_phrases[["sample_offset"]], is_whole_count, call)
  check_arguments(c(symbols = "count"), env, call, or_null = TRUE)
  check_flag(plot, "plot", call)
}

# Where the traces lie in a signal of n samples, from the lengths alone
# (nothing is allocated, so a huge span or sps costs nothing): the samples
# before and after each instant, and the first and last instant whose
# trace lies within the signal; NULL when there is none.
eye_window <- function(n, sps, span, offset, symbols) {
  half <- ceiling(as.double(span) * sps / 2)
  last <- if (is.null(symbols)) Inf else as.double(symbols) - 1
  first_k <- max(0, ceiling((half - offset) / sps))
  last_k <- min(last, floor((n - 1 - half - offset) / sps))
  if (first_k > last_k) return(NULL)
  list(half = half, first = offset + first_k * sps, count = last_k - first_k + 1,
       sps = sps)
}

# The stretches of x around its sampling instants: 2 * half + 1 samples
# each, centred on the instant, one column per instant. The routine copies
# them in ranges between checks for an interrupt, into a matrix whose
# dimensions R counts in integers.
eye_traces <- function(x, sps, window, call) {
  rows <- 2 * window$half + 1
  if (window$count > .Machine$integer.max || rows > .Machine$integer.max) {
    stop_tolmaven("size", sprintf(paste(
      "`x` gives traces of %s samples at %s sampling instants, more than a",
      "matrix holds (%d rows or columns): set `symbols` or a shorter `span`."),
      format(rows), format(window$count), .Machine$integer.max), call)
  }
  steps <- seq(-window$half, window$half)
  .Call(tolmaven_eye_traces, x, window$first - window$half, sps, window$count,
        as.character(steps / sps))
}

# One panel, or two for complex traces; `args` are matplot()'s, where the
# caller's take the place of the defaults.
draw_eye <- function(traces, args, main) {
  t <- as.numeric(rownames(traces))
  args <- utils::modifyList(list(type = "l", lty = 1), args)
  panel <- function(y, title) {
    do.call(graphics::matplot, c(list(t, y, main = title), args))
    graphics::abline(v = 0, col = "grey60", lty = 3)
  }
  if (!is.complex(traces)) return(panel(traces, main))
  if (all(graphics::par("mfrow") == 1L)) {
    op <- graphics::par(mfrow = c(1, 2))
    on.exit(graphics::par(op))
  }
  panel(Re(traces), paste(main, "in phase", sep = ", "))
  panel(Im(traces), paste(main, "quadrature", sep = ", "))
}
