#' Change a signal's sampling rate by any ratio
#'
#' `resample_ratio()` resamples the real or complex signal `x` (a matrix
#' column by column) to `ratio` times its rate, for any ratio, not only
#' one of small whole numbers: 44100 / 48000.3, or `1 + 50e-6` for a clock
#' 50 ppm fast. Output \eqn{k}{k} (from 0) is the signal's value at the
#' time \eqn{k / \mathrm{ratio}}{k / ratio}, in samples of `x` (the step
#' `1 / ratio` rounded once to a double, and then kept exactly: no time
#' drifts, however long the signal), so the result lines up with `x`. It
#' has as many samples as have their times before the end of `x`, about
#' `length(x) * ratio`. `ratio_stream()` does the same a block at a time,
#' through [resample_block()] and [resample_flush()], whose joined outputs
#' are the bits of `resample_ratio()` of the whole signal, however it was
#' cut.
#'
#' Each output is interpolated from the \eqn{2K}{2K} samples around its
#' time by a polyphase bank of \eqn{L}{L} arms, the phases of one
#' Kaiser-window low-pass designed as [lowpass()] designs (its cutoff at
#' 0.9 of the lower of the two Nyquist rates, its transition band from 0.8
#' to 1 of it), with linear interpolation between the two arms on either
#' side of the time. The number of arms grows with the attenuation asked
#' for, so that the interpolation's own error stays below it. The
#' accuracy, for `attenuation` \eqn{A}{A} dB (80 by default):
#' * a component of `x` below 0.8 times the lower Nyquist rate comes
#'   through with its amplitude within \eqn{10^{-A/20}}{10^(-A / 20)}
#'   (1e-4) of its own, at its time;
#' * its images and aliases, and every component at or above the lower
#'   Nyquist rate, are at least \eqn{A}{A} dB down;
#' * between 0.8 and 1 times the lower Nyquist rate the response rolls off.
#'
#' The first and last \eqn{K}{K} samples' worth of the result see the
#' signal's ends: the signal is taken as zero outside `x`.
#' \eqn{K}{K} is about \eqn{(A - 5) / (2.9 \min(1, \mathrm{ratio}))}{(A -
#' 5) / (2.9 min(1, ratio))}, 27 samples at 80 dB and a ratio of 1 or
#' more, and each output takes \eqn{4K}{4K} multiply-adds a part.
#'
#' @param x The signal: a numeric, logical or complex vector, or a matrix
#'   of signals in its columns.
#' @param ratio The new rate over the old: a single number from 1e-3 to
#'   1e3.
#' @param attenuation The least attenuation of images and aliases, in dB:
#'   a single number from 20 to 110, 80 by default. The passband error is
#'   at most `10^(-attenuation / 20)`.
#' @return `resample_ratio()`: a double vector, or a complex one for a
#'   complex `x`; a matrix of that many rows for a matrix `x`, with its
#'   column names. `ratio_stream()`: a resampler, an object of class
#'   `"tolmaven_ratio_stream"`, for [resample_block()] and
#'   [resample_flush()].
#' @section Errors:
#' Each bad argument stops with a message that names it and what was
#' given: `x` not numeric, logical or complex; `ratio` not a number from
#' 1e-3 to 1e3; `attenuation` not a number from 20 to 110.
#' @seealso [resample()] for a ratio of whole numbers, the same bits on
#'   file and in blocks.
#' @export
#' @examples
#' # A tone at 1 kHz sampled at 48000.3 Hz, taken to 44.1 kHz:
#' x <- cos(2 * pi * 1000 / 48000.3 * (0:47999))
#' y <- resample_ratio(x, 44100 / 48000.3)
#' length(y)
#' #> [1] 44100
#' t <- (seq_along(y) - 1) / 44100
#' inner <- 100:44000
#' max(abs(y - cos(2 * pi * 1000 * t))[inner]) < 1e-4
#' #> [1] TRUE
#' # A clock 50 ppm fast, a block at a time:
#' s <- ratio_stream(1 + 50e-6)
#' first <- resample_block(s, x[1:20000])
#' rest <- resample_block(first$stream, x[-(1:20000)])
#' joined <- c(first$y, rest$y, resample_flush(rest$stream)$y)
#' identical(joined, resample_ratio(x, 1 + 50e-6))
#' #> [1] TRUE
resample_ratio <- function(x, ratio, attenuation = 80) {
  call <- sys.call()
  stop_missing(call)
  check_arguments(c(x = "signal"), environment(), call)
  d <- ratio_design(ratio, attenuation, call)
  x <- as_values(x)
  total <- ratio_place(d, NROW(x), call)[["total"]]
  ratio_outputs(d, x, 0, 0, total, call)
}

#' @rdname resample_ratio
#' @export
ratio_stream <- function(ratio, attenuation = 80) {
  call <- sys.call()
  stop_missing(call)
  d <- ratio_design(ratio, attenuation, call)
  structure(c(d, list(history = NULL, origin = 0, seen = 0, emitted = 0)),
            class = "tolmaven_ratio_stream")
}

#' @export
print.tolmaven_ratio_stream <- function(x, ...) {
  cat(sprintf("<ratio_stream> ratio %s, %g dB: %d arms of %d taps\n",
              format(x$ratio, digits = 15), x$attenuation, length(x$bank) %/% x$design[[1]] - 1L,
              as.integer(x$design[[1]])))
  cat(sprintf("  %s samples in, %s outputs out, %d samples held\n",
              format(x$seen, big.mark = ","), format(x$emitted, big.mark = ","),
              NROW(x$history)))
  invisible(x)
}

# The bank of interpolators for `ratio` at `attenuation` dB, as the core
# takes it (src/core/ratio_resampling.h): list(ratio, attenuation, bank,
# design = c(width, phase_bits, step)). The prototype is a Kaiser-window
# low-pass at L times the input's rate, cut off at 0.9 of the lower
# Nyquist rate with its transition band from 0.8 to 1 of it, designed for
# 6 dB more than asked (the error of the interpolation between arms and
# Kaiser's estimate share that margin), its 2 K L + 1 taps scaled by L.
# Linear interpolation between arms L apart puts images of the prototype
# at multiples of L input cycles, about 3.3 (c / L)^2 of a component at c
# cycles; L, a power of 2, keeps that 6 dB below the attenuation asked.
# Arm p, tap j is the prototype's tap p + (2 K - 1 - j) L: the weight of
# sample i - K + 1 + j at the time i + p / L.
ratio_design <- function(ratio, attenuation, call) {
  check_number(ratio, "ratio", "a single number from 1e-3 to 1e3",
               function(v) v >= 1e-3 && v <= 1e3, call)
  check_number(attenuation, "attenuation", "a single number of dB from 20 to 110",
               function(v) v >= 20 && v <= 110, call)
  nyquist <- 0.5 * min(1, ratio)
  phases <- 2^max(0, ceiling(log2(2 * nyquist * 10^((attenuation + 6) / 40))))
  design <- attenuation + 6
  m <- kaiser_length(design, 0.2 * nyquist / phases)
  half <- ceiling((m - 1) / (2 * phases))
  prototype <- phases * windowed_sinc(2 * half * phases + 1, 0.9 * nyquist / phases,
                                      kaiser_beta(design))
  taps <- outer((2 * half - 1):0 * phases, 0:phases, `+`) + 1
  list(ratio = as.double(ratio), attenuation = as.double(attenuation),
       bank = prototype[taps], design = c(2 * half, log2(phases), 1 / ratio))
}

# The core's counts after n samples (ratio_routines.cpp): total, the
# outputs of a signal of n samples; complete, those that its samples
# complete while more may follow; keep, the first sample that the outputs
# after those take.
ratio_place <- function(d, n, call) {
  place <- .Call(tolmaven_ratio_place, d$bank, d$design, as.double(n))
  if (is.integer(place)) stop_ratio_state(call)
  c(total = place[[1]], complete = place[[2]], keep = place[[3]])
}

# Outputs first .. first + count - 1 from the held samples x (a vector or
# a matrix of channels) of the signal's samples origin on, in x's shape.
ratio_outputs <- function(d, x, origin, first, count, call) {
  channels <- NCOL(x)
  if (count * channels > 2^52 || (is.matrix(x) && count > .Machine$integer.max)) {
    stop_tolmaven("size", sprintf(
      "The result would have %s samples, more than R holds.",
      format(count * channels, scientific = FALSE)), call)
  }
  y <- .Call(tolmaven_ratio_range, x, as.double(channels), as.double(origin), d$bank,
             d$design, as.double(first), as.double(count))
  if (is.integer(y)) stop_ratio_state(call)
  if (is.matrix(x)) {
    dim(y) <- c(count, channels)
    if (!is.null(colnames(x))) colnames(y) <- colnames(x)
  }
  y
}

stop_ratio_state <- function(call) {
  stop_argument("stream", paste(
    "`stream` holds a state that ratio_stream() does not make: its bank, rates,",
    "held samples or place in the signal were changed."), call)
}

# resample_block() and resample_flush() on a ratio_stream(): the state's
# place is checked against the core's counts, the block joined to the
# samples held, the outputs they complete computed, and the samples that
# later outputs take kept.
ratio_block <- function(stream, x, call) {
  check_ratio_stream(stream, call)
  check_arguments(c(x = "signal"), environment(), call)
  history <- stream$history
  if (length(dim(x)) > 2L) {
    stop_argument("x", sprintf("`x` must be %s, not %s.", argument_phrases[["signal"]],
                               describe_dim(dim(x))), call)
  }
  if (!is.null(history) && (is.matrix(x) != is.matrix(history) ||
                            NCOL(x) != NCOL(history))) {
    stop_argument("x", sprintf("`x` must be %s like the earlier blocks, not %s.",
                               describe_shape(history), describe_shape(x)), call)
  }
  if (is.complex(x) && !is.null(history) && !is.complex(history)) {
    stop_argument("x", paste(
      "`x` is complex but the earlier blocks were real; start the stream",
      "with a complex block (`x + 0i`) to resample a complex signal."), call)
  }
  if (NROW(x) == 0) return(list(y = no_rows(if (is.null(history)) x else history), stream = stream))
  x <- as_values(x)
  joined <- if (is.null(history)) x else if (is.matrix(x)) rbind(history, x) else c(history, x)
  seen <- stream$seen + NROW(x)
  place <- ratio_place(stream, seen, call)
  y <- ratio_outputs(stream, joined, stream$origin, stream$emitted,
                     place[["complete"]] - stream$emitted, call)
  stream$history <- last_rows(joined, seen - place[["keep"]])
  stream$origin <- place[["keep"]]
  stream$seen <- seen
  stream$emitted <- place[["complete"]]
  list(y = y, stream = stream)
}

ratio_flush <- function(stream, call) {
  check_ratio_stream(stream, call)
  history <- stream$history
  y <- if (is.null(history)) {
    numeric(0)
  } else {
    total <- ratio_place(stream, stream$seen, call)[["total"]]
    ratio_outputs(stream, history, stream$origin, stream$emitted, total - stream$emitted, call)
  }
  stream[c("history", "origin", "seen", "emitted")] <- list(NULL, 0, 0, 0)
  list(y = y, stream = stream)
}

# Stops unless the stream's place is one that blocks reach: the outputs
# its samples complete returned, the samples that the next ones take held.
check_ratio_stream <- function(stream, call) {
  place_number <- function(v) is.double(v) && length(v) == 1L && is_whole_count(v) &&
    v < 2^53
  fine <- is.list(stream) &&
    all(vapply(stream[c("origin", "seen", "emitted")], place_number, NA)) &&
    (is.null(stream$history) || is.double(stream$history) || is.complex(stream$history)) &&
    is.null(stream$history) == (stream$seen == 0)
  if (fine) {
    place <- ratio_place(stream, stream$seen, call)
    fine <- stream$emitted == place[["complete"]] && stream$origin == place[["keep"]] &&
      NROW(stream$history) == stream$seen - stream$origin
  }
  if (!fine) stop_ratio_state(call)
}

# x with none of its rows, or its last n.
no_rows <- function(x) last_rows(as_values(x), 0)
last_rows <- function(x, n) {
  rows <- seq.int(NROW(x) - n + 1, length.out = n)
  if (is.matrix(x)) x[rows, , drop = FALSE] else x[rows]
}
