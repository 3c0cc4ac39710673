#' Symbol timing recovery
#'
#' `timing_sync()` makes a symbol synchroniser for a signal of about `sps`
#' samples per symbol shaped with square-root raised-cosine pulses, and
#' `timing_block()` runs the next block of the signal through it: it
#' returns one matched-filter sample per symbol, taken where the loop
#' estimates the symbol's instant, with that instant. Blocks may have any
#' lengths; joined in order, the outputs are the same bits as one call on
#' the whole signal, however it was cut.
#'
#' The matched filter is `pulse_taps(alpha, span, sps)` in a polyphase
#' bank of `arms` filters: arm \eqn{p} is the same pulse at a fraction
#' \eqn{p / \mathrm{arms}}{p / arms} of a sample (every arm scaled as arm
#' 0, which is `pulse_taps()`'s filter to the bit), and a second bank holds
#' the pulse's derivative at the same times. Symbol \eqn{k} is sampled at
#' its estimated instant \eqn{t_k} (in samples of the signal, the first
#' sample at 0, as [matched_filter()] counts them) by the arm nearest to
#' it, within \eqn{1 / (2 \cdot \mathrm{arms})}{1 / (2 arms)} of a sample.
#' A timing error detector compares the samples, and a second-order loop
#' (a proportional-plus-integral filter of noise bandwidth `bandwidth`
#' \eqn{B_n T}{Bn T} per symbol and damping `damping`) turns its error
#' \eqn{e_k}{e[k]} into a correction \eqn{v_k = K_1 e_k + I_k}{v[k] = K1
#' e[k] + I[k]} of the period, which sets the step after next,
#' \eqn{t_{k+2} = t_{k+1} + \mathrm{sps} + v_k}{t[k+2] = t[k+1] + sps +
#' v[k]}, so that the loop follows a fractional delay and a sample clock
#' that runs fast or slow (its integral \eqn{I} holds the difference of the
#' period from `sps`). Steering the very next sample by \eqn{e_k}{e[k]}
#' would tie that sample's offset to the noise of the symbols both errors
#' see, which biases the lock (by about a hundredth of a symbol for `"ml"`
#' at `bandwidth = 0.005`); the symbol's delay removes the bias and costs
#' nothing at the bandwidths a loop is designed for. The step is kept
#' within \eqn{[\mathrm{sps}/2, 3\,\mathrm{sps}/2]}{[sps / 2, 3 sps / 2]}. With
#' \eqn{y} the matched filter's output, the detectors are:
#' * `"ml"`: maximum likelihood, \eqn{\mathrm{Re}(\bar{y}(t_k)
#'   y'(t_k))}{Re(conj(y(t[k])) y'(t[k]))}, \eqn{y'} through the derivative
#'   bank: the gradient of \eqn{|y|^2}. It needs no decisions and no
#'   carrier: a frequency offset or a phase leaves it as it is.
#' * `"gardner"`: \eqn{\mathrm{Re}(\bar{y}(t_{k-1/2}) (y(t_{k-1}) -
#'   y(t_k)))}{Re(conj(y(t[k - 1/2])) (y(t[k-1]) - y(t[k])))}, the middle
#'   sample at \eqn{(t_{k-1} + t_k) / 2}{(t[k-1] + t[k]) / 2}; no decisions
#'   and no carrier either.
#' * `"mm"`: Mueller and Müller's, \eqn{\mathrm{Re}(\bar{a}_{k-1} y(t_k) -
#'   \bar{a}_k y(t_{k-1}))}{Re(conj(a[k-1]) y(t[k]) - conj(a[k]) y(t[k-1]))},
#'   \eqn{a_k} the nearest point of `constellation`: decision directed, so
#'   for a signal whose carrier is in place already.
#'
#' The loop's gains are those of \eqn{B_n T}{Bn T} and the damping for the
#' detector's gain near lock, worked out from the raised-cosine pulse (the
#' matched filter convolved with itself) for symbols of unit average
#' energy at the matched filter's output: signals of [shape_symbols()] with
#' unit-energy taps, as [add_noise()] takes them. Scale other signals to
#' that first. The loop starts with its first symbol at `instant`: the
#' nearer that is to the truth (for [shape_symbols()]'s signals, `(length(
#' taps) - 1) / 2` plus the channel's delay), the shorter the acquisition.
#' A symbol is given once the samples its filter needs have arrived, so
#' the last symbols of a signal need about `span * sps / 2` samples after
#' them: append zeros to have them.
#'
#' The state is a plain R value: the banks, the loop's gains, its memory
#' (the next instant, the integral, the last symbol's sample and decision,
#' the samples taken and symbols given) and the last few samples. It copies
#' by assignment and resumes after [saveRDS()] and [readRDS()] as it would
#' have; each call returns the new state and leaves the one passed in as
#' it was. A block with `NA` or `NaN` in it gives `NaN` symbols while those
#' samples are in the filter, and the loop holds its course over them.
#'
#' @param sps Samples per symbol, nominal: a single whole number, at least 2.
#' @param alpha,span The square-root raised-cosine pulse of the matched
#'   filter: its roll-off (from 0 to 1) and its length in symbols (a whole
#'   number, at least 1; `span * sps` even), as [pulse_taps()] takes them.
#' @param arms The filters of the bank: a single whole number from 1 to
#'   65536.
#' @param detector `"ml"` (the default), `"gardner"` or `"mm"`.
#' @param bandwidth The loop's noise bandwidth times the symbol period,
#'   \eqn{B_n T}{Bn T}: a single number between 0 and 1, 0.005 by default.
#' @param damping The loop's damping factor: a single positive number,
#'   \eqn{1 / \sqrt{2}}{1 / sqrt(2)} by default.
#' @param constellation The constellation of `"mm"`'s decisions, from
#'   [psk()] or [qam()]; `NULL` for the other detectors.
#' @param instant The first symbol's instant, in samples: a single number,
#'   0 or more.
#' @param sync A state made by `timing_sync()` (or returned by
#'   `timing_block()`).
#' @param x The next block of the signal: a complex vector, or a numeric
#'   one for a real signal.
#' @return `timing_sync()`: the state, an object of class
#'   `"tolmaven_timing_sync"`. `timing_block()`: a list of `y`, the
#'   symbols the block completes (a complex vector), `timing`, their
#'   instants (a double vector, in samples of the signal from its first
#'   sample at 0), and `sync`, the new state.
#' @section Errors:
#' Each bad argument stops with a message that names it: `sps` not a whole
#' number of at least 2; `alpha` and `span` as [pulse_taps()] takes them;
#' `arms` not a whole number from 1 to 65536; a `detector` not among its
#' choices; a `bandwidth` not
#' between 0 and 1, a `damping` not positive, an `instant` below 0;
#' `"mm"` without a constellation; a block that is not a numeric or
#' complex vector; a state whose parts do not fit together.
#' @seealso [carrier_sync()], which takes the symbols next; [equalizer()];
#'   [matched_filter()] for a signal whose timing is known.
#' @export
#' @examples
#' set.seed(1)
#' qpsk <- psk(4, phase = pi / 4)
#' symbols <- modulate(rbinom(4000, 1, 0.5), qpsk)
#' # Shaped by taps a third of a sample late: every symbol 20 + 1/3 samples
#' # after its place on the grid of 4 samples.
#' taps <- pulse_taps(0.35, span = 10, sps = 4, offset = -1 / 3)
#' x <- add_noise(shape_symbols(symbols, taps, sps = 4), esn0_db = 20, sps = 4)
#' sync <- timing_sync(sps = 4, instant = 20)
#' first <- timing_block(sync, x[1:3000])
#' second <- timing_block(first$sync, x[-(1:3000)])
#' timing <- c(first$timing, second$timing)
#' # The instants found, less 20 + 4 k: the loop finds the third.
#' round(mean(tail(timing - 20 - 4 * (seq_along(timing) - 1), 1000)), 2)
#' #> [1] 0.34
#' y <- c(first$y, second$y)
#' mean(demodulate(tail(y, 1000), qpsk) == demodulate(symbols[1001:2000], qpsk))
#' #> [1] 1
timing_sync <- function(sps, alpha = 0.35, span = 10, arms = 32,
                        detector = c("ml", "gardner", "mm"), bandwidth = 0.005,
                        damping = 1 / sqrt(2), constellation = NULL, instant = 0) {
  call <- sys.call()
  stop_missing(call)
  check_number(sps, "sps", argument_phrases[["loop_sps"]],
               function(v) v >= 2 && v == trunc(v), call)
  check_arguments(c(alpha = "rolloff", span = "symbols"), environment(), call)
  check_number(arms, "arms", argument_phrases[["arms"]],
               function(v) v >= 1 && v <= 65536 && v == trunc(v), call)
  check_tap_count(span, sps, call)
  detector <- check_choice(detector, names(codes$detector), "detector", call)
  check_loop_filter(bandwidth, damping, call)
  check_number(instant, "instant", argument_phrases[["nonnegative"]],
               function(v) v >= 0, call)
  if (!is.null(constellation)) check_constellation(constellation, call)
  if (detector == "mm" && is.null(constellation)) {
    stop_argument("constellation", paste(
      "The Mueller-Muller detector (`detector = \"mm\"`) decides symbols: give their",
      "`constellation`."), call)
  }
  parts <- .Call(tolmaven_timing_new, as.double(sps), as.double(alpha), as.double(span),
                 as.double(arms), detector, as.double(bandwidth), as.double(damping),
                 as.double(instant))
  # Every refusal of the core is checked above, one argument at a time.
  if (is.null(parts)) stop_tolmaven("design", "The timing loop's design was refused.", call)
  structure(c(list(sps = as.double(sps), alpha = as.double(alpha),
                   span = as.double(span), arms = as.double(arms), detector = detector,
                   bandwidth = as.double(bandwidth), damping = as.double(damping),
                   decisions = loop_decisions(constellation)),
              parts),
            class = "tolmaven_timing_sync")
}

#' @rdname timing_sync
#' @export
timing_block <- function(sync, x) {
  call <- sys.call()
  if (missing(sync) || missing(x)) stop_missing(call)
  check_loop_state(sync, "sync", "tolmaven_timing_sync", "timing_sync()", call)
  out <- .Call(tolmaven_timing_block, sync, loop_samples(x, "x", call))
  list(y = out$y, timing = out$timing,
       sync = updated_state(sync, out, c("memory", "history"), "sync", "timing_sync()",
                            call))
}

#' @export
print.tolmaven_timing_sync <- function(x, ...) {
  detector <- c(ml = "maximum-likelihood", gardner = "Gardner",
                mm = "Mueller-Muller")[[x$detector]]
  cat(sprintf("<tolmaven_timing_sync> %s detector, %s samples per symbol\n", detector,
              format(x$sps)))
  cat(sprintf("  matched filter: %s arms of %d taps (alpha %s, span %s)\n",
              format(x$arms), NROW(x$bank), format(x$alpha), format(x$span)))
  cat(sprintf("  loop: bandwidth %s, damping %s\n", format(x$bandwidth),
              format(x$damping, digits = 3)))
  cat(sprintf("  %s samples in, %s symbols out, the next at sample %s\n",
              format_count(x$memory[["samples"]]), format_count(x$memory[["symbols"]]),
              format(x$memory[["instant"]], digits = 8)))
  invisible(x)
}
