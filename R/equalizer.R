#' Adaptive equalisers: LMS, normalised LMS and CMA
#'
#' `equalizer()` makes a linear equaliser of complex taps that adapts to
#' the channel as the symbols pass, and `equalize_block()` runs the next
#' block of the signal through it: one output per symbol, with the error
#' that adapted the taps. Blocks may have any lengths; joined in order, the
#' outputs are the same bits as one call on the whole signal, however it
#' was cut, and the state holds the taps as they are now.
#'
#' The signal has `sps` samples per symbol (1 for a symbol-spaced
#' equaliser; 2 or more for a fractionally spaced one, which also corrects
#' a sampling phase), symbol \eqn{k} at sample \eqn{k \cdot \mathrm{sps}}{k
#' * sps} (from 0). Output \eqn{k} is
#' \deqn{y_k = \sum_{j=0}^{L-1} w_j x_{k \cdot \mathrm{sps} + D - j},}{y[k] = sum over j of w[j] x[k * sps + D - j],}
#' for the \eqn{L} taps \eqn{w} and the delay \eqn{D} (samples before the
#' first are 0), given once sample \eqn{k \cdot \mathrm{sps} + D}{k * sps +
#' D} has arrived: the taps are filter taps as [upfirdn()] takes them, and
#' with a step of 0 the outputs are `upfirdn(x, taps, down = sps)` from
#' element `D + 1` on. After each output the taps move by \eqn{w_j
#' \leftarrow w_j + \mu e_k \bar{x}_{k \cdot \mathrm{sps} + D - j}}{w[j] <-
#' w[j] + mu e[k] conj(x[k * sps + D - j])}, \eqn{\mu} the `step`, with
#' * `"lms"`: \eqn{e_k = d_k - y_k}{e[k] = d[k] - y[k]};
#' * `"nlms"`: the same, \eqn{\mu}{mu} divided by \eqn{10^{-12} + \sum_j
#'   |x_{k \cdot \mathrm{sps} + D - j}|^2}{1e-12 + sum of |x|^2 over the
#'   window}, so that the step does not depend on the signal's level
#'   (stable for \eqn{0 < \mu < 2}{0 < mu < 2});
#' * `"cma"`: the constant-modulus algorithm (Godard's, p = 2), \eqn{e_k =
#'   y_k (R_2 - |y_k|^2)}{e[k] = y[k] (R2 - |y[k]|^2)} with \eqn{R_2 =
#'   E|a|^4 / E|a|^2}{R2 = E|a|^4 / E|a|^2} of the constellation: blind,
#'   it needs neither training nor the carrier's phase, which it leaves as
#'   it finds it (follow it with [carrier_sync()]).
#'
#' The reference \eqn{d_k}{d[k]} of LMS and NLMS is the training symbol
#' \eqn{k} while `training` lasts (the signal's first symbols, known), then
#' the nearest point of `constellation` to \eqn{y_k}{y[k]}: trained, then
#' decision directed. Without training the equaliser is decision directed
#' from the start, which needs a channel mild enough for the decisions to
#' be mostly right. The taps start at 1 on tap `delay` and 0 elsewhere
#' (when `taps` is a count) or as given; `delay` defaults to the middle tap
#' (or the largest given one), so the outputs start as the signal itself.
#'
#' The state is a plain R value (the parameters, the training symbols, the
#' taps, the counts of samples and symbols and the last `L` samples): it
#' copies by assignment and resumes after [saveRDS()] and [readRDS()] as it
#' would have. A non-finite error (a sample with `NA` or `NaN`) leaves the
#' taps as they were.
#'
#' @param constellation The constellation of the symbols, from [psk()] or
#'   [qam()]: its decisions, and its modulus for CMA.
#' @param taps The number of taps \eqn{L}, a single whole number of at
#'   least 1 (11 by default), or the initial taps, a numeric or complex
#'   vector.
#' @param algorithm `"lms"` (the default), `"nlms"` or `"cma"`.
#' @param step The step \eqn{\mu}{mu}: a single number, 0 or more; by
#'   default 0.005 for LMS, 0.05 for NLMS and 0.001 for CMA.
#' @param sps Samples per symbol of the signal: a single whole number, at
#'   least 1.
#' @param training The first symbols of the signal, known (LMS and NLMS): a
#'   complex or numeric vector, or `NULL`.
#' @param delay The delay \eqn{D} in samples: a single whole number, 0 or
#'   more.
#' @param equalizer A state made by `equalizer()` (or returned by
#'   `equalize_block()`).
#' @param x The next block of the signal: a complex vector, or a numeric
#'   one for a real signal.
#' @return `equalizer()`: the state, an object of class
#'   `"tolmaven_equalizer"`, whose `taps` are the taps as they are now.
#'   `equalize_block()`: a list of `y`, the outputs (a complex vector),
#'   `error`, the error \eqn{e_k}{e[k]} of each (complex), and `equalizer`,
#'   the new state.
#' @section Errors:
#' Each bad argument stops with a message that names it: a `constellation`
#' that is not one, `taps` that are neither a count nor a vector of taps,
#' an `algorithm` not among its choices, a `step` below 0 or not finite,
#' an `sps` or `delay` that is not a whole number (of at least 1, of 0 or
#' more), `training` for CMA or not a vector of symbols, a block that is
#' not a numeric or complex vector, a state whose parts do not fit
#' together.
#' @seealso [timing_sync()] and [carrier_sync()]; [matched_filter()], whose
#'   output at one or two samples per symbol an equaliser takes.
#' @export
#' @examples
#' set.seed(1)
#' qam16 <- qam(16)
#' symbols <- modulate(rbinom(4 * 5000, 1, 0.5), qam16)
#' # A channel of three paths, and noise at 25 dB.
#' received <- add_noise(upfirdn(symbols, c(1, 0.3 - 0.2i, 0.1))[seq_along(symbols)],
#'                       esn0_db = 25)
#' eq <- equalizer(qam16, taps = 11, training = symbols[1:500])
#' out <- equalize_block(eq, received)
#' # Output k is symbol k; the last 5 wait for samples past the end.
#' y <- out$y
#' mean(demodulate(tail(y, 2000), qam16) ==
#'      demodulate(symbols[length(y) - 2000 + 1:2000], qam16))
#' #> [1] 1
#' # From the middle tap on, the channel's inverse: for paths 1, a, b the
#' # taps 1, -a, a^2 - b, ...
#' round(out$equalizer$taps[6:8], 2)
#' #> [1]  1.00+0.00i -0.30+0.20i -0.05-0.12i
equalizer <- function(constellation, taps = 11, algorithm = c("lms", "nlms", "cma"),
                      step = NULL, sps = 1, training = NULL, delay = NULL) {
  call <- sys.call()
  stop_missing(call)
  check_constellation(constellation, call)
  algorithm <- check_choice(algorithm, names(codes$algorithm), "algorithm", call)
  if (is.null(step)) step <- default_steps[[algorithm]]
  check_number(step, "step", argument_phrases[["nonnegative"]], function(v) v >= 0, call)
  check_arguments(c(sps = "samples"), environment(), call)
  initial <- initial_taps(taps, call)
  if (is.null(delay)) delay <- initial$delay
  check_number(delay, "delay", argument_phrases[["whole_count"]], is_whole_count, call)
  if (!is.null(training)) {
    if (algorithm == "cma") {
      stop_argument("training", "`training` is for \"lms\" and \"nlms\": CMA is blind.", call)
    }
    training <- loop_samples(training, "training", call)
  }
  structure(list(constellation = constellation$name, algorithm = algorithm,
                 step = as.double(step), sps = as.double(sps), delay = as.double(delay),
                 decisions = loop_decisions(constellation), training = training,
                 taps = initial$taps, memory = initial$memory, history = initial$history),
            class = "tolmaven_equalizer")
}

default_steps <- c(lms = 0.005, nlms = 0.05, cma = 0.001)

# The first state of `taps`, a count or the taps themselves: its memory,
# history and taps, and the delay they imply: the middle tap's where the
# core sets 1 on it, the largest tap's otherwise.
initial_taps <- function(taps, call) {
  if (is.numeric(taps) && length(taps) == 1L && !is.complex(taps)) {
    check_arguments(c(taps = "count"), environment(), call)
    return(.Call(tolmaven_equalizer_start, as.double(taps)))
  }
  check_arguments(c(taps = "taps"), environment(), call,
                  must_be = c(taps = "a count, or a numeric or complex vector of at least one tap"))
  w <- as.complex(as.vector(taps))
  start <- .Call(tolmaven_equalizer_start, as.double(length(w)))
  start$taps <- w
  start$delay <- which.max(Mod(w)) - 1
  start
}

#' @rdname equalizer
#' @export
equalize_block <- function(equalizer, x) {
  call <- sys.call()
  if (missing(equalizer) || missing(x)) stop_missing(call)
  check_loop_state(equalizer, "equalizer", "tolmaven_equalizer", "equalizer()", call)
  out <- .Call(tolmaven_equalizer_block, equalizer, loop_samples(x, "x", call))
  list(y = out$y, error = out$error,
       equalizer = updated_state(equalizer, out, c("memory", "taps", "history"),
                                 "equalizer", "equalizer()", call))
}

#' @export
print.tolmaven_equalizer <- function(x, ...) {
  name <- c(lms = "LMS", nlms = "normalised LMS", cma = "CMA")[[x$algorithm]]
  cat(sprintf("<tolmaven_equalizer> %s, %s, %d taps at %s %s per symbol, step %s\n", name,
              x$constellation, length(x$taps), format(x$sps),
              if (x$sps == 1) "sample" else "samples", format(x$step)))
  if (length(x$training) > 0) {
    cat(sprintf("  trained on %s symbols, then decision directed\n",
                format_count(length(x$training))))
  }
  cat(sprintf("  %s samples in, %s symbols out, delay %s samples\n",
              format_count(x$memory[["samples"]]), format_count(x$memory[["symbols"]]),
              format(x$delay)))
  invisible(x)
}
