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
#' At few samples per symbol the traces would be jagged lines between the
#' samples, so they are drawn, as a scope draws them, from the signal
#' interpolated by a whole factor: by default the least that gives at least
#' 32 samples per symbol (8 at 4 samples per symbol; 1, none, from 32).
#' The interpolation is [resample()]'s, its filter's delay taken out: the
#' interpolated signal passes within about 1e-4 of its band-limited values
#' wherever the signal's spectrum lies below 0.9 of its Nyquist rate, as
#' shaped signals' does (below \eqn{(1 + \alpha) / 2}{(1 + alpha) / 2} of
#' the symbol rate), and the traces hold the same instants and times, at
#' `interpolation` times as many samples. Only the stretch of `x` the traces
#' cover is interpolated, with a margin for the filter.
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
#' @param interpolation The factor by which the traces are interpolated: a
#'   single whole number, at least 1 (1 keeps the signal's own samples), or
#'   `NULL` (the default) for the least factor that gives 32 samples per
#'   symbol or more.
#' @param plot `FALSE` to return the traces without drawing them.
#' @param col Colour of the traces, recycled over them; by default a
#'   translucent blue, so that dense bundles show darker.
#' @param main,xlab,ylab Titles; for a complex signal `main` is put before
#'   "in phase" and "quadrature".
#' @param ... Further arguments to [graphics::matplot()], such as `ylim`,
#'   `lwd`, `lty` or `type`; they take the place of the defaults
#'   (`type = "l"`, `lty = 1`).
#' @return Invisibly, an object of class `"tolmaven_eye"`, which
#'   [plot()][plot.tolmaven_eye] draws and `print()` describes: a list of
#'   `traces`, a matrix with one column per sampling instant and one row
#'   per sample of a trace, complex for a complex `x`, whose row names are
#'   the times in symbol periods (with `interpolation = 1`, the signal's
#'   own samples); and `sps`, `span`, `offset` and `interpolation`.
#' @seealso [pulse_taps()], [upfirdn()].
#' @export
#' @examples
#' set.seed(1)
#' symbols <- sample(c(-1, 1), 200, replace = TRUE)
#' taps <- pulse_taps(0.35, span = 8, sps = 4, shape = "normal", normalize = "none")
#' signal <- upfirdn(symbols, taps, up = 4)
#' # The filter delays the first symbol by 8 * 4 / 2 samples.
#' eye <- eye_diagram(signal, sps = 4, offset = 16, symbols = 200,
#'                    main = "alpha = 0.35")
#' eye
#' #> Eye diagram of a real signal: 200 traces of 65 samples, 2 symbols at 32
#' #> samples per symbol (4 in the signal, interpolated by 8)
#' # At the signal's own samples, each trace passes through its symbol at
#' # the instant:
#' own <- eye_diagram(signal, sps = 4, offset = 16, symbols = 200,
#'                    interpolation = 1, plot = FALSE)
#' dim(own$traces)
#' #> [1]   9 200
#' all(own$traces["0", ] == symbols)
#' #> [1] TRUE
eye_diagram <- function(x, sps, span = 2, offset = 0, symbols = NULL,
                        interpolation = NULL, plot = TRUE, col = eye_colour,
                        main = "Eye diagram", xlab = "time (symbol periods)",
                        ylab = "signal", ...) {
  call <- sys.call()
  stop_missing(call)
  check_eye_arguments(x, offset, plot, environment(), call)
  window <- eye_window(length(x), sps, span, offset, symbols)
  if (is.null(window)) {
    stop_argument("x", paste("`x` is too short for one trace of `span` symbols",
                             "around a sampling instant."), call)
  }
  if (is.null(interpolation)) interpolation <- max(1, ceiling(eye_resolution / sps))
  eye <- structure(list(traces = eye_traces(x, window, interpolation, call),
                        sps = sps, span = span, offset = offset,
                        interpolation = interpolation),
                   class = "tolmaven_eye")
  if (plot) plot(eye, col = col, main = main, xlab = xlab, ylab = ylab, ...)
  invisible(eye)
}

# The samples per symbol that the default interpolation reaches, and the
# traces' default colour.
eye_resolution <- 32
eye_colour <- grDevices::rgb(0.1, 0.2, 0.6, 0.15)

check_eye_arguments <- function(x, offset, plot, env, call) {
  check_arguments(c(x = "vector", sps = "samples", span = "symbols",
                    offset = "sample_offset"), env, call)
  if (!is.null(dim(x))) {
    stop_argument("x", sprintf("`x` must be %s, not %s.", argument_phrases[["vector"]],
                               describe_dim(dim(x))), call)
  }
  check_number(offset, "offset", argument_phrases[["sample_offset"]], is_whole_count, call)
  check_arguments(c(symbols = "count", interpolation = "count"), env, call, or_null = TRUE)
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
# each, centred on the instant, one column per instant; `factor` times as
# many samples (less the last factor - 1) from x interpolated by it. The
# routine copies them in ranges between checks for an interrupt, into a
# matrix whose dimensions R counts in integers.
eye_traces <- function(x, window, factor, call) {
  half <- window$half * factor
  rows <- 2 * half + 1
  if (window$count > .Machine$integer.max || rows > .Machine$integer.max) {
    stop_tolmaven("size", sprintf(paste(
      "`x` gives traces of %s samples at %s sampling instants, more than a",
      "matrix holds (%d rows or columns): set `symbols` or a shorter `span`."),
      format(rows), format(window$count), .Machine$integer.max), call)
  }
  first <- window$first - window$half
  if (factor > 1) {
    interpolated <- interpolated_stretch(x, first, window, factor)
    x <- interpolated$y
    first <- interpolated$first
  }
  .Call(tolmaven_eye_traces, x, first, window$sps * factor, window$count,
        as.character(seq(-half, half) / (window$sps * factor)))
}

# The stretch of x that the traces cover, from sample `first` (from 0),
# and a margin of the filter's half length on either side, as far as x
# goes, interpolated by `factor` with resample()'s filter: y, and the
# sample of y at which the traces start.
interpolated_stretch <- function(x, first, window, factor) {
  h <- factor * resampling_filter(factor, 1)
  margin <- ceiling(length(h) / (2 * factor)) + 1
  last <- first + 2 * window$half + (window$count - 1) * window$sps
  from <- max(0, first - margin)
  to <- min(length(x) - 1, last + margin)
  list(y = resample(x[(from + 1):(to + 1)], factor, 1, h),
       first = (first - from) * factor)
}

#' @export
print.tolmaven_eye <- function(x, ...) {
  traces <- x$traces
  drawn <- x$sps * x$interpolation
  text <- sprintf(paste("Eye diagram of a %s signal: %d trace%s of %d samples, %s symbol%s",
                        "at %s samples per symbol%s"),
                  if (is.complex(traces)) "complex" else "real", ncol(traces),
                  if (ncol(traces) == 1L) "" else "s", nrow(traces), format(x$span),
                  if (x$span == 1) "" else "s", format(drawn),
                  if (x$interpolation == 1) "" else {
                    sprintf(" (%s in the signal, interpolated by %s)", format(x$sps),
                            format(x$interpolation))
                  })
  writeLines(strwrap(text, width = 0.9 * getOption("width")))
  invisible(x)
}

#' Plot an eye diagram
#'
#' Draws the traces of an eye diagram from [eye_diagram()] (base graphics):
#' one panel, or two for a complex signal (its in-phase and quadrature
#' parts), with the sampling instant dotted.
#'
#' @param x A `"tolmaven_eye"` from [eye_diagram()].
#' @inheritParams eye_diagram
#' @return `x`, invisibly.
#' @seealso [eye_diagram()].
#' @export
#' @examples
#' set.seed(1)
#' taps <- pulse_taps(0.5, span = 8, sps = 4)
#' signal <- upfirdn(sample(c(-1, 1), 300, TRUE) + 0i, taps, up = 4)
#' eye <- eye_diagram(signal, 4, offset = 16, symbols = 300, plot = FALSE)
#' plot(eye, col = "#1F77B430", main = "square-root pulse, alpha = 0.5")
plot.tolmaven_eye <- function(x, col = eye_colour, main = "Eye diagram",
                              xlab = "time (symbol periods)", ylab = "signal",
                              ...) {
  draw_eye(x$traces, list(col = col, xlab = xlab, ylab = ylab, ...), main)
  invisible(x)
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
