#' A resampler that keeps its state between blocks
#'
#' `resample_stream()` makes a resampler that runs a signal through
#' [resample()] a block at a time: `resample_block()` takes the next block
#' of samples and returns the resampled outputs that the samples so far
#' complete, and `resample_flush()` returns the rest once the signal has
#' ended. Blocks may have any lengths, empty ones included. Joined in
#' order, the outputs are the same bits as `resample(x, up, down, h)` of
#' the whole signal at once (its exact sums, `method = "direct"`), however
#' the signal was cut: the filter's delay is taken out, as `resample()`
#' takes it out, and the result has its `ceiling(length(x) * up / down)`
#' samples.
#'
#' The resampler is [upfirdn_filter()]'s stateful filter with
#' `resample()`'s taps, preceded by the zeros that make their delay a whole
#' number of outputs, and the count of outputs that the delay drops from
#' the start. So it is a plain R value too: copied by assignment, the
#' copies continue independently, and saved with [saveRDS()] and read back
#' in another session it continues as it would have. Each call returns the
#' new state with its outputs; the stream passed in is left as it was, so
#' the stream that `resample_stream()` returned starts a new signal
#' whenever it is used again.
#'
#' `resample_block()` and `resample_flush()` take the any-ratio resampler
#' of [ratio_stream()] too, alike.
#'
#' The outputs lag the input by the filter's delay: the first ones come
#' once about `length(h) / (2 * up)` samples have arrived, and each block
#' then returns about `length(block) * up / down` of them. The first block
#' that holds samples fixes the signal's shape, a vector or a matrix of
#' channels, and its type, as for `upfirdn_filter()`.
#'
#' @inheritParams resample
#' @param stream A resampler made by `resample_stream()` or
#'   [ratio_stream()] (or returned by one of these functions).
#' @param x The next block of the signal: a numeric, logical or complex
#'   vector, or a matrix of channels in its columns.
#' @return `resample_stream()`: a resampler, an object of class
#'   `"tolmaven_resample_stream"`. `resample_block()` and
#'   `resample_flush()`: a list of `y`, the outputs (a double or complex
#'   vector, or a matrix of one column per channel), and `stream`, the
#'   resampler's new state; after the flush, the resampler ready for a new
#'   signal.
#' @section Errors:
#' As [resample()]'s for `up`, `down`, `h` and `attenuation`; as
#' [filter_block()]'s for the blocks; `stream` not made by
#' `resample_stream()` or [ratio_stream()], or holding a state they do not
#' make.
#' @seealso [resample()] for a whole signal at once, [resample_sigmf()] for
#'   a recording on file; [ratio_stream()] for any ratio.
#' @export
#' @examples
#' x <- cos(2 * pi * 0.01 * (0:999))
#' s <- resample_stream(147, 160)
#' pieces <- list()
#' for (block in split(x, rep(1:3, c(100, 517, 383)))) {
#'   step <- resample_block(s, block)
#'   pieces <- c(pieces, list(step$y))
#'   s <- step$stream
#' }
#' y <- c(unlist(pieces), resample_flush(s)$y)
#' identical(y, resample(x, 147, 160))
#' #> [1] TRUE
resample_stream <- function(up, down, h = NULL, attenuation = 80) {
  call <- sys.call()
  stop_missing(call)
  plan <- resampling_plan(up, down, h, attenuation, !missing(attenuation), call)
  structure(list(filter = upfirdn_filter(plan$h, plan$up, plan$down), skip = plan$skip),
            class = "tolmaven_resample_stream")
}

#' @rdname resample_stream
#' @export
resample_block <- function(stream, x) {
  if (nargs() != 2L) stop_missing(sys.call())
  if (inherits(stream, "tolmaven_ratio_stream")) return(ratio_block(stream, x, sys.call()))
  check_resample_stream(stream, sys.call())
  filter <- stream$filter
  value <- .Call(tolmaven_filter_block, filter, x)
  if (is.integer(value)) stop_stream_refused(value, environment(), sys.call())
  stream$filter <- value$filter
  list(y = without_delay(value$y, stream$skip - filter$emitted), stream = stream)
}

#' @rdname resample_stream
#' @export
resample_flush <- function(stream) {
  stop_missing(sys.call())
  if (inherits(stream, "tolmaven_ratio_stream")) return(ratio_flush(stream, sys.call()))
  check_resample_stream(stream, sys.call())
  filter <- stream$filter
  value <- .Call(tolmaven_filter_flush, filter)
  if (is.integer(value)) stop_stream_refused(value, environment(), sys.call())
  y <- without_delay(value$y, stream$skip - filter$emitted)
  # The outputs still to come of resample()'s length: those of the filter's
  # tail beyond it dropped, those its tail does not reach zeros.
  rest <- resampled_length(filter$seen, filter) - max(0, filter$emitted - stream$skip)
  y <- if (NROW(y) > rest) first_rows(y, rest) else with_zero_rows(y, rest - NROW(y))
  stream$filter <- value$filter
  list(y = y, stream = stream)
}

#' @export
print.tolmaven_resample_stream <- function(x, ...) {
  f <- x$filter
  cat(sprintf("<resample_stream> by %s/%s, %d %s taps\n", format(f$up), format(f$down),
              length(f$h), if (is.complex(f$h)) "complex" else "real"))
  cat(sprintf("  %s samples in, %s outputs out\n", format(f$seen, big.mark = ","),
              format(max(0, f$emitted - x$skip), big.mark = ",")))
  invisible(x)
}

check_resample_stream <- function(stream, call) {
  if (!inherits(stream, "tolmaven_resample_stream") || !is.list(stream) ||
      !is.numeric(stream$skip) || length(stream$skip) != 1L) {
    stop_argument("stream", sprintf(
      "`stream` must be a resampler made by resample_stream() or ratio_stream(), not %s.",
      describe_type(stream)), call)
  }
}

# For a routine's report on the stream's filter (position 1) or the block
# (position 2), in the frame env that holds `filter` and `x`. A filter's
# state refused says what is wrong with its fields, as filter_block() does.
stop_stream_refused <- function(code, env, call) {
  if (code[[1L]] == 1L) {
    state <- identical(code[[2L]], codes$problem[["state"]])
    stop_argument("stream", paste(
      "`stream` holds a state that resample_stream() does not make:",
      if (state) {
        paste("in its filter,", describe_refused_state(code, get("filter", envir = env)))
      } else {
        "its filter, rates, held samples or place in the signal were changed."
      }), call)
  }
  stop_filter_refused(code, block_kinds, env, call)
}

# The outputs y without their first `drop` rows (elements, for a vector),
# those the filter's delay puts before the signal's first time.
without_delay <- function(y, drop) {
  if (drop <= 0) return(y)
  keep <- seq.int(min(drop, NROW(y)) + 1, length.out = max(0, NROW(y) - drop))
  if (is.matrix(y)) y[keep, , drop = FALSE] else y[keep]
}

first_rows <- function(y, n) {
  if (is.matrix(y)) y[seq_len(n), , drop = FALSE] else y[seq_len(n)]
}
