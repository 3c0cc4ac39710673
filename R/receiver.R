#' A receiver of synchronisers and an equaliser, for simulate_ber()
#'
#' `receiver()` puts the receiver's loops together for [simulate_ber()]:
#' after the channel and the noise, each batch's signal goes through symbol
#' timing recovery ([timing_sync()]; without it, the matched filter at the
#' known instants, as [matched_filter()] takes them), then the carrier loop
#' ([carrier_sync()]) and the equaliser ([equalizer()]), each from the
#' state given, and the decisions are made on what comes out. Every batch
#' starts the loops afresh, so that its count depends on nothing but its
#' own random-number stream, and the table stays the same on every plan.
#'
#' The receiver knows the first `known` symbols of each batch: they are the
#' carrier loop's preamble (which resolves the constellation's ambiguity of
#' phase) and the training of an LMS or NLMS equaliser. The first
#' `acquisition` symbols of each batch, while the loops lock, are not
#' counted; nor are the last few that the loops give no output for (the
#' equaliser's `delay`, a symbol the timing loop's filter has not seen
#' whole), so that `bits` counts the bits decided. With `coarse = TRUE` the
#' carrier loop starts at [coarse_frequency()] of the batch's received
#' samples (times `sps`, in cycles per symbol), for a carrier offset larger
#' than the loop pulls in by itself.
#'
#' For a signal shaped with `taps` (a square-root raised-cosine pulse of
#' [pulse_taps()]), make the timing loop with the same `alpha`, `span` and
#' `sps`, and its first `instant` where the first symbol lies: `(length(
#' taps) - 1) / 2` samples after the start, plus the channel's delay.
#'
#' @param timing `NULL`, or a timing loop from [timing_sync()], for a link
#'   with `taps`.
#' @param carrier `NULL`, or a carrier loop from [carrier_sync()], without
#'   a preamble (the receiver gives it the batch's known symbols), for the
#'   link's constellation.
#' @param equalizer `NULL`, or a symbol-spaced equaliser from [equalizer()]
#'   (`sps = 1`), without training, for the link's constellation.
#' @param coarse `TRUE` to start the carrier loop at the coarse estimate of
#'   each batch's frequency offset, `FALSE` (the default) to start it at
#'   its own.
#' @param known The symbols at the start of each batch that the receiver
#'   knows: a single whole number, 0 or more; at least 1 with a carrier
#'   loop.
#' @param acquisition The symbols at the start of each batch that are not
#'   counted: a single whole number, at least `known` (by default `known`).
#' @return An object of class `"tolmaven_receiver"`, for the `receiver`
#'   argument of [simulate_ber()].
#' @section Errors:
#' Each bad argument stops with a message that names it: a loop that is
#' not a state of its kind, a carrier loop with a preamble or an equaliser
#' with training (the known symbols are each batch's own), a fractionally
#' spaced equaliser, `coarse` without a carrier loop, a carrier loop
#' without known symbols, a `known` or `acquisition` that is not a whole
#' number of 0 or more, an `acquisition` below `known`.
#' [simulate_ber()] also stops for a receiver whose timing loop has another
#' `sps` than the link, a timing loop without `taps`, and loops made for
#' another constellation than the link's.
#' @seealso [simulate_ber()]; [channel()] for the impairments.
#' @export
#' @examples
#' # QPSK through a carrier 1e-3 cycles per sample off and a third of a
#' # sample late, at 4 samples per symbol.
#' qpsk <- psk(4, pi / 4)
#' taps <- pulse_taps(0.35, span = 10, sps = 4)
#' impaired <- channel(delay = 1 / 3, frequency = 1e-3, phase = 2)
#' rx <- receiver(timing = timing_sync(4, bandwidth = 0.005, instant = 20 + 1 / 3),
#'                carrier = carrier_sync(qpsk), coarse = TRUE, known = 200,
#'                acquisition = 1000)
#' rx
#' #> <tolmaven_receiver> timing (maximum-likelihood), carrier (coarse start)
#' #>   200 known symbols; the first 1,000 of each batch not counted
#' result <- simulate_ber(qpsk, c(4, 7), taps, sps = 4, min_errors = 200,
#'                        batch_symbols = 10000, seed = 1, channel = impaired,
#'                        receiver = rx)
#' # The loops' loss against theory: a few tenths of a dB.
#' signif(result[, c("ebn0_db", "bits", "ber", "theory")], 3)
#' #>   ebn0_db   bits      ber   theory
#' #> 1       4  18000 0.012500 0.012500
#' #> 2       7 216000 0.000935 0.000773
receiver <- function(timing = NULL, carrier = NULL, equalizer = NULL, coarse = FALSE,
                     known = 0, acquisition = known) {
  call <- sys.call()
  if (!is.null(timing)) {
    check_loop_state(timing, "timing", "tolmaven_timing_sync", "timing_sync()", call)
  }
  if (!is.null(carrier)) {
    check_loop_state(carrier, "carrier", "tolmaven_carrier_sync", "carrier_sync()", call)
    if (length(carrier$preamble) > 0L) {
      stop_argument("carrier", paste(
        "`carrier` must be made without a preamble: the receiver gives it each batch's",
        "`known` symbols."), call)
    }
  }
  if (!is.null(equalizer)) {
    check_loop_state(equalizer, "equalizer", "tolmaven_equalizer", "equalizer()", call)
    if (length(equalizer$training) > 0L) {
      stop_argument("equalizer", paste(
        "`equalizer` must be made without training: the receiver trains it on each",
        "batch's `known` symbols."), call)
    }
    if (equalizer$sps != 1) {
      stop_argument("equalizer", paste(
        "`equalizer` must be symbol spaced (`sps = 1`): the receiver gives it one",
        "sample per symbol."), call)
    }
  }
  check_flag(coarse, "coarse", call)
  if (coarse && is.null(carrier)) {
    stop_argument("coarse", "`coarse = TRUE` sets the carrier loop's start: give `carrier`.",
                  call)
  }
  check_number(known, "known", argument_phrases[["whole_count"]], is_whole_count, call)
  check_number(acquisition, "acquisition", argument_phrases[["whole_count"]],
               is_whole_count, call)
  if (acquisition < known) {
    stop_argument("acquisition", sprintf(
      "`acquisition` must be at least `known` (%s): known symbols are not counted.",
      format_count(known)), call)
  }
  if (!is.null(carrier) && known == 0) {
    stop_argument("known", paste(
      "`known` must be at least 1 with a carrier loop: its preamble resolves the",
      "constellation's ambiguity of phase."), call)
  }
  structure(list(timing = timing, carrier = carrier, equalizer = equalizer, coarse = coarse,
                 known = as.double(known), acquisition = as.double(acquisition)),
            class = "tolmaven_receiver")
}

#' @export
print.tolmaven_receiver <- function(x, ...) {
  stages <- c(
    if (!is.null(x$timing)) {
      sprintf("timing (%s)", c(ml = "maximum-likelihood", gardner = "Gardner",
                               mm = "Mueller-Muller")[[x$timing$detector]])
    } else "matched filter",
    if (!is.null(x$carrier)) if (x$coarse) "carrier (coarse start)" else "carrier",
    if (!is.null(x$equalizer)) sprintf("equalizer (%s)", toupper(x$equalizer$algorithm)))
  cat(sprintf("<tolmaven_receiver> %s\n", paste(stages, collapse = ", ")))
  cat(sprintf("  %s known symbols; the first %s of each batch not counted\n",
              format_count(x$known), format_count(x$acquisition)))
  invisible(x)
}

# Stops unless the receiver fits the link: a timing loop only for shaped
# signals at its sps, and loops made for the link's constellation.
check_receiver <- function(receiver, constellation, taps, sps, call) {
  if (!inherits(receiver, "tolmaven_receiver")) {
    stop_bad_argument("receiver", "a receiver made by receiver()", receiver,
                      codes$problem[["type"]], call)
  }
  if (!is.null(receiver$timing)) {
    if (is.null(taps)) {
      stop_argument("receiver", "A receiver's timing loop needs a shaped signal: give `taps`.",
                    call)
    }
    if (receiver$timing$sps != sps) {
      stop_argument("receiver", sprintf(
        "The receiver's timing loop is for %s samples per symbol, the link has `sps = %s`.",
        format(receiver$timing$sps), format(sps)), call)
    }
  }
  for (loop in list(receiver$carrier, receiver$equalizer)) {
    if (!is.null(loop) && loop$constellation != constellation$name) {
      stop_argument("receiver", sprintf(
        "The receiver's loops are for %s, the link's constellation is %s.",
        loop$constellation, constellation$name), call)
    }
  }
}

# The receiver's symbols for one batch: the received samples `x` through
# its loops, the batch's `sent` symbols giving the known ones. As many as
# the loops give, at most one per symbol sent.
receive_batch <- function(receiver, x, sent, constellation, taps, sps) {
  n <- length(sent)
  y <- if (!is.null(receiver$timing)) {
    timing_block(receiver$timing, x)$y
  } else if (!is.null(taps)) {
    matched_filter(x, taps, sps, n_symbols = n)
  } else {
    x
  }
  known <- as.complex(sent[seq_len(receiver$known)])
  if (!is.null(receiver$carrier)) {
    sync <- receiver$carrier
    if (receiver$coarse) {
      sync$memory <- .Call(tolmaven_carrier_start, sync$memory[["phase"]],
                           sps * coarse_frequency(x, constellation))
    }
    sync$preamble <- known
    y <- carrier_block(sync, y)$y
  }
  if (!is.null(receiver$equalizer)) {
    eq <- receiver$equalizer
    if (eq$algorithm != "cma") eq$training <- known
    y <- equalize_block(eq, y)$y
  }
  y[seq_len(min(length(y), n))]
}
