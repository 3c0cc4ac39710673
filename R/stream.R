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
#' the filter passed in is left as it was.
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
#'   numbers, at least 1.
#' @param filter A filter made by `upfirdn_filter()` (or returned by one
#'   of these functions).
#' @param x The next block of the signal: a numeric, logical or complex
#'   vector, or a matrix of channels in its columns.
#' @return `upfirdn_filter()` and `filter_reset()`: a filter, an object of
#'   class `"upfirdn_filter"`. `filter_block()` and `filter_flush()`: a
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
  if (missing(h)) stop_missing(sys.call())
  check_arguments(c(h = "taps", up = "count", down = "count"), environment(), sys.call())
  if (!is.complex(h)) h <- as.double(h)
  up <- as.double(up)
  down <- as.double(down)
  structure(list(h = as.vector(h), up = up, down = down,
                 # Window starts are multiples of `align`, which keeps
                 # the window's outputs in step with the whole signal's.
                 align = down / gcd(up, down),
                 history = NULL, origin = 0, seen = 0, emitted = 0),
            class = "upfirdn_filter")
}

#' @rdname upfirdn_filter
#' @export
filter_block <- function(filter, x) {
  if (missing(filter) || missing(x)) stop_missing(sys.call())
  check_filter(filter, sys.call())
  check_arguments(c(x = "signal"), environment(), sys.call())
  filter <- take_block(filter, x, sys.call())
  if (is.null(filter$history)) {
    # No samples yet: no outputs, in the shape of the empty block.
    return(list(y = .Call(tolmaven_upfirdn_range, as_values(x), filter$h,
                          filter$up, filter$down, 0, 0), filter = filter))
  }
  filter_outputs(filter, ready_outputs(filter))
}

#' @rdname upfirdn_filter
#' @export
filter_flush <- function(filter) {
  if (missing(filter)) stop_missing(sys.call())
  check_filter(filter, sys.call())
  out <- filter_outputs(filter, upfirdn_size(filter$seen, filter))
  list(y = out$y, filter = filter_reset(filter))
}

#' @rdname upfirdn_filter
#' @export
filter_reset <- function(filter) {
  if (missing(filter)) stop_missing(sys.call())
  check_filter(filter, sys.call())
  filter[c("origin", "seen", "emitted")] <- list(0, 0, 0)
  filter["history"] <- list(NULL)
  filter
}

#' @export
print.upfirdn_filter <- function(x, ...) {
  cat(sprintf("<upfirdn_filter> %d %s taps, up = %s, down = %s\n",
              length(x$h), if (is.complex(x$h)) "complex" else "real",
              format(x$up), format(x$down)))
  cat(sprintf("  %s samples in, %s outputs out, %d samples held\n",
              format(x$seen, big.mark = ","), format(x$emitted, big.mark = ","),
              NROW(x$history)))
  invisible(x)
}

check_filter <- function(filter, call) {
  if (!inherits(filter, "upfirdn_filter")) {
    stop_bad_argument("filter", "a filter made by upfirdn_filter()", filter,
                      codes$problem[["type"]], call)
  }
}

# The number of outputs of upfirdn() of n samples: ceiling(((n - 1) * up +
# length(h)) / down), none for none. Counts stay below 2^53, where the
# quotient of two whole doubles never rounds onto a whole number.
upfirdn_size <- function(n, filter) {
  if (n == 0) 0 else ceiling(((n - 1) * filter$up + length(filter$h)) / filter$down)
}

# The outputs that the samples so far complete and upfirdn() of them has.
ready_outputs <- function(filter) {
  min(ceiling(filter$seen * filter$up / filter$down),
      upfirdn_size(filter$seen, filter))
}

# The filter with the block x appended to its history.
take_block <- function(filter, x, call) {
  if (NROW(x) == 0L) return(filter)
  x <- as_values(x)
  held <- filter$history
  if (!is.null(held)) {
    if (is.matrix(held) != is.matrix(x) || NCOL(held) != NCOL(x)) {
      stop_argument("x", sprintf(
        "`x` must be %s like the earlier blocks, not %s.", describe_shape(held),
        describe_shape(x)), call)
    }
    if (is.complex(x) && !is.complex(held)) {
      stop_argument("x", paste(
        "`x` is complex but the earlier blocks were real; start the filter",
        "with a complex block (`x + 0i`) to filter a complex signal."), call)
    }
    x <- if (is.matrix(x)) rbind(held, x) else c(held, x)
  }
  filter["history"] <- list(x)
  filter$seen <- filter$seen + NROW(x) - NROW(held)
  filter
}

# Logical and integer values as doubles, keeping the shape.
as_values <- function(x) {
  if (is.logical(x) || is.integer(x)) storage.mode(x) <- "double"
  x
}

describe_shape <- function(x) {
  if (is.matrix(x)) sprintf("a matrix of %d columns", ncol(x)) else "a vector"
}

# Outputs emitted .. end - 1, computed over the held window, and the
# filter with the samples that later outputs no longer need dropped.
filter_outputs <- function(filter, end) {
  window <- filter$history
  if (is.null(window)) window <- if (is.complex(filter$h)) complex() else numeric()
  y <- .Call(tolmaven_upfirdn_range, window, filter$h, filter$up, filter$down,
             filter$emitted - window_shift(filter, filter$origin),
             end - filter$emitted)
  filter$emitted <- end
  list(y = y, filter = drop_needless(filter))
}

drop_needless <- function(filter) {
  if (is.null(filter$history)) return(filter)
  start <- window_start(filter, filter$emitted, filter$seen)
  drop <- start - filter$origin
  if (drop > 0) {
    held <- filter$history
    keep <- seq.int(drop + 1, length.out = NROW(held) - drop)
    filter["history"] <- list(if (is.matrix(held)) held[keep, , drop = FALSE] else held[keep])
    filter$origin <- start
  }
  filter
}

# The first sample of a window for outputs from k on (each of a vector k),
# of n samples so far
# (`rate` a filter, or its taps, rates and `align`). Output k takes the
# samples from ceiling((k * down - length(h) + 1) / up) on, and is output
# k - s * up / down of a window from sample s, so s may be at most k *
# down / up (where k has no samples at all, with up above length(h), that
# bound is the lower). The window starts at the multiple of `align` at or
# below the first sample output k may take, or the next sample to come.
window_start <- function(rate, k, n) {
  # min() and max() for a single k, as every block of a stream has: the
  # checks of pmin() and pmax() cost more than the rest of the arithmetic.
  smallest <- if (length(k) == 1L) min else pmin
  largest <- if (length(k) == 1L) max else pmax
  needed <- smallest(ceiling((k * rate$down - length(rate$h) + 1) / rate$up),
                     floor(k * rate$down / rate$up), n)
  floor(largest(0, needed) / rate$align) * rate$align
}

# The number in the whole signal of the first output of a window from
# sample `start`, a multiple of `align`.
window_shift <- function(rate, start) {
  start / rate$align * (rate$up / gcd(rate$up, rate$down))
}
