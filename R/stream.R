#' A multirate filter that keeps its state between blocks
#'
#' `upfirdn_filter()` makes a filter that runs a signal through [upfirdn()]
#' a block at a time: `filter_block()` takes the next block of samples and
#' returns the outputs that the samples so far complete, and
#' `filter_flush()` returns the rest once the signal has ended. Blocks may
#' have any lengths, empty and shorter than the filter included. Joined in
#' order, the outputs are the same bits as `upfirdn()` of the whole signal
#' at once, however the signal was cut: each output is the same sum of the
#' same products in the same order.
#'
#' The filter is a plain R value: it holds the taps, the last input
#' samples that outputs still to come need (about `length(h) / up +
#' down` of them) and its place in the signal. So it is copied by
#' assignment, and the copies continue independently; saved with
#' [saveRDS()] and read back in another session, it continues as it
#' would have. Each call returns the filter's new state with its outputs;
#' the filter passed in is left as it was. The state holds a check of its
#' fields besides: a state whose fields were changed by hand (other taps,
#' held samples or place) is refused with an error that says what is
#' wrong, rather than continued as a filter it never was.
#'
#' Output `k` (from 0) is complete once the input holds every sample it
#' may take, that is once `k * down < N * up` for the `N` samples so far.
#' `filter_block()` returns those outputs that `upfirdn()` of the samples
#' so far also has; `filter_flush()` returns the rest of `upfirdn()`'s
#' outputs, the filter's tail, and the filter as `filter_reset()` leaves
#' it, ready for a new signal.
#'
#' The first block that holds samples fixes the signal's shape: a vector,
#' or a matrix whose columns are channels filtered alike (every later
#' block a matrix of as many columns; the outputs are matrices too, with
#' the first block's column names). A complex signal stays complex: later
#' real blocks are taken as complex numbers with imaginary part `+0`, as
#' `c()` would join them, but a complex block after real ones is an error,
#' as the outputs already returned for them were real.
#'
#' @param h The filter's taps: a numeric, logical or complex vector of at
#'   least one tap.
#' @param up,down The upsampling and downsampling factors: single whole
#'   numbers from 1 to 2^31 - 1.
#' @param filter A filter made by `upfirdn_filter()` (or returned by one
#'   of these functions).
#' @param x The next block of the signal: a numeric, logical or complex
#'   vector, or a matrix of channels in its columns.
#' @return `upfirdn_filter()` and `filter_reset()`: a filter, an object of
#'   class `"tolmaven_upfirdn_filter"` (a filter saved by tolmaven 0.2.0,
#'   of class `"upfirdn_filter"`, is taken too and continues as it would
#'   have). `filter_block()` and `filter_flush()`: a
#'   list of `y`, the outputs (a double or complex vector, or a matrix of
#'   one column per channel), and `filter`, the filter's new state.
#' @seealso [upfirdn()] for a whole signal at once; [upfirdn_sigmf()] for
#'   recordings on file.
#' @export
#' @examples
#' taps <- pulse_taps(0.35, span = 6, sps = 4)
#' f <- upfirdn_filter(taps, up = 4)
#' symbols <- c(1, -1, -1, 1, 1, 1, -1)
#' first <- filter_block(f, symbols[1:3])
#' second <- filter_block(first$filter, symbols[4:7])
#' tail <- filter_flush(second$filter)
#' identical(c(first$y, second$y, tail$y), upfirdn(symbols, taps, up = 4))
#' #> [1] TRUE
upfirdn_filter <- function(h, up = 1, down = 1) {
  stop_missing(sys.call())
  value <- .Call(tolmaven_filter_new, h, up, down)
  if (is.integer(value)) stop_filter_refused(value, filter_kinds, environment(), sys.call())
  value
}

#' @rdname upfirdn_filter
#' @export
filter_block <- function(filter, x) {
  # A block's cost is mostly its R when blocks are short: one routine takes
  # the filter's state, checks it and the block, and returns the step, and
  # nargs() is the one test of missing arguments.
  if (nargs() != 2L) stop_missing(sys.call())
  value <- .Call(tolmaven_filter_block, filter, x)
  if (is.integer(value)) stop_filter_refused(value, block_kinds, environment(), sys.call())
  value
}

#' @rdname upfirdn_filter
#' @export
filter_flush <- function(filter) {
  stop_missing(sys.call())
  value <- .Call(tolmaven_filter_flush, filter)
  if (is.integer(value)) stop_filter_refused(value, block_kinds, environment(), sys.call())
  value
}

#' @rdname upfirdn_filter
#' @export
filter_reset <- function(filter) {
  stop_missing(sys.call())
  value <- .Call(tolmaven_filter_reset, filter)
  if (is.integer(value)) stop_filter_refused(value, block_kinds, environment(), sys.call())
  value
}

#' @export
print.tolmaven_upfirdn_filter <- function(x, ...) {
  cat(sprintf("<upfirdn_filter> %d %s taps, up = %s, down = %s\n",
              length(x$h), if (is.complex(x$h)) "complex" else "real",
              format(x$up), format(x$down)))
  cat(sprintf("  %s samples in, %s outputs out, %d samples held\n",
              format(x$seen, big.mark = ","), format(x$emitted, big.mark = ","),
              NROW(x$history)))
  invisible(x)
}

# A filter saved by tolmaven 0.2.0 prints as the filters of today do.
#' @export
print.upfirdn_filter <- print.tolmaven_upfirdn_filter

# What the filter's arguments must be, in the order of the routines'
# reports (upfirdn_filter()'s, then filter_block()'s), and what the fields
# of its state must be.
filter_kinds <- c(h = "taps", up = "stream_factor", down = "stream_factor")
block_kinds <- c(filter = "filter", x = "signal")
state_kinds <- c(h = "state_taps", up = "state_rate", down = "state_rate",
                 history = "state_history", origin = "state_place", seen = "state_place",
                 emitted = "state_place", check = "state_check")

# For a routine's report c(position, problem) on the arguments (of the
# kinds `kinds`) in the frame env of one of the functions above.
stop_filter_refused <- function(code, kinds, env, call) {
  arg <- names(kinds)[[code[[1L]]]]
  problem <- names(codes$problem)[match(code[[2L]], codes$problem)]
  x <- get(arg, envir = env)
  switch(problem,
    state = stop_argument("filter", paste(
      "`filter` holds a state that upfirdn_filter() does not make:",
      describe_refused_state(code, x)), call),
    shape = if (length(dim(x)) > 2L) {
      stop_argument("x", sprintf("`x` must be %s, not %s.", argument_phrases[["signal"]],
                                 describe_dim(dim(x))), call)
    } else {
      stop_argument("x", sprintf("`x` must be %s like the earlier blocks, not %s.",
                                 describe_shape(env$filter$history), describe_shape(x)), call)
    },
    complex_after_real = stop_argument("x", paste(
      "`x` is complex but the earlier blocks were real; start the filter",
      "with a complex block (`x + 0i`) to filter a complex signal."), call),
    too_long = stop_tolmaven("size", paste(
      "`x` takes the signal past what the filter can count: upfirdn() of it",
      "would have more outputs than R holds."), call),
    stop_reported(code, kinds, env, call))
}

# What is wrong with the state `filter` (a sentence on its fields), from
# the routine's report
# c(1, problem, fault, field, problem with the field), whose attribute
# `value` is what blocks would leave in that field.
describe_refused_state <- function(code, filter) {
  field <- names(codes$state_field)[match(code[[4L]], codes$state_field)]
  fault <- names(codes$state_fault)[match(code[[3L]], codes$state_fault)]
  number <- function(v) format(v, scientific = FALSE)
  place <- function(name) number(filter[[name]])
  expected <- number(attr(code, "value"))
  switch(fault,
    missing = sprintf("it has no field `%s`.", field),
    refused = sprintf("its `%s` must be %s, not %s.", field,
                      argument_phrases[[state_kinds[[field]]]],
                      describe_problem(filter[[field]], code[[5L]])),
    no_history = sprintf(paste(
      "its `history` is NULL, which a filter holds only before its first samples,",
      "but `seen` is %s."), place("seen")),
    emitted = if (is.na(attr(code, "value"))) {
      sprintf("its `emitted` is %s, but no filter of its taps and rates takes %s samples.",
              place("emitted"), place("seen"))
    } else {
      sprintf("its `emitted` is %s, where a filter that has taken %s samples has returned %s.",
              place("emitted"), place("seen"), expected)
    },
    origin = sprintf(
      "its `origin` is %s, where the window of the outputs still to come starts at sample %s.",
      place("origin"), expected),
    held = sprintf("its `history` holds %s samples, where its place (`origin` %s, `seen` %s) needs %s.",
                   number(NROW(filter$history)), place("origin"), place("seen"), expected),
    changed = "its taps, rates, held samples or place in the signal were changed.")
}

describe_shape <- function(x) {
  if (is.matrix(x)) sprintf("a matrix of %d columns", ncol(x)) else "a vector"
}
