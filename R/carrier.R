#' Carrier recovery: a coarse frequency estimate, then a phase-locked loop
#'
#' `coarse_frequency()` estimates a signal's carrier frequency offset from
#' the spectrum of its `order`-th power. `carrier_sync()` makes a
#' second-order phase-locked loop for symbols (one sample per symbol, as
#' [timing_sync()] gives them) that tracks the rest of the frequency and
#' the phase, and `carrier_block()` runs the next block of symbols through
#' it: each symbol turned back by the loop's phase, with the phase and the
#' frequency at that symbol. Blocks may have any lengths; joined in order,
#' the outputs are the same bits as one call on the whole signal, however
#' it was cut.
#'
#' An M-PSK symbol raised to the M-th power, and a square QAM symbol to the
#' 4th, loses its data but keeps M times (4 times) the carrier's phase, so
#' the spectrum of `x^order` has a line at `order` times the frequency
#' offset. `coarse_frequency()` finds the largest bin of the FFT of
#' `x^order` padded to `oversample` times its length, refines it to the
#' peak of the exact transform within a bin (by [stats::optimize()]), and
#' divides by `order`. It is unambiguous for offsets below `1 / (2 *
#' order)` cycles per sample in magnitude, and works on any samples: the
#' symbols, or the signal at several samples per symbol (give it the
#' matched filter's output there, whose noise is filtered).
#'
#' The loop turns symbol \eqn{k} back by its phase, \eqn{y_k = x_k
#' e^{-i\phi_k}}{y[k] = x[k] exp(-i phi[k])}, and a phase detector measures
#' the angle left: for PSK a Costas detector (BPSK \eqn{\mathrm{Re}(y)
#' \mathrm{Im}(y)}{Re(y) Im(y)}, the classic Costas loop; QPSK its
#' hard-limited form; higher orders \eqn{\mathrm{Im}(y \bar{a})}{Im(y
#' conj(a))} for the nearest point \eqn{a}), for QAM the decision-directed
#' \eqn{\mathrm{Im}(y \bar{a})}{Im(y conj(a))}, \eqn{a} the nearest point;
#' each has a gain of 1 near lock for unit average energy. The error drives
#' a proportional-plus-integral filter of noise bandwidth `bandwidth`
#' \eqn{B_n T}{Bn T} and damping `damping`: \eqn{f \leftarrow f + K_2
#' e_k}{f <- f + K2 e[k]}, \eqn{\phi_{k+1} = \phi_k + f + K_1 e_k}{phi[k+1]
#' = phi[k] + f + K1 e[k]}, so that the loop follows a constant frequency
#' offset with no phase left over. Its phase jitter is about \eqn{B_n T
#' \sigma^2}{Bn T sigma^2} for noise of variance \eqn{\sigma^2}{sigma^2}
#' per symbol. Start it at the coarse estimate (in cycles per symbol: at
#' `sps` samples per symbol, `sps` times the estimate per sample).
#'
#' A constellation looks the same turned by a multiple of \eqn{2 \pi /
#' M}{2 pi / M} (PSK) or of a quarter turn (QAM), so a decision-directed
#' loop may lock to any of them. Either resolve it with a `preamble`, known
#' symbols that the signal starts with: while they last the loop is data
#' aided, their symbols its references, and it locks to the one right
#' phase; or send the bits differentially (`modulate(bits, constellation,
#' differential = TRUE)`), which [demodulate()] decodes whatever the lock.
#'
#' The state is a plain R value (the loop's parameters, the preamble, and
#' its phase, frequency and count of symbols): it copies by assignment and
#' resumes after [saveRDS()] and [readRDS()] as it would have. A symbol
#' with `NA` or `NaN` in it gives `NaN`, and the loop holds its course.
#'
#' @param x Samples: a complex vector (a numeric one for a real signal).
#'   For `carrier_block()`, the next block of symbols.
#' @param order The power: M for M-PSK, 4 for square QAM; a constellation
#'   from [psk()] or [qam()] stands for its order.
#' @param oversample The FFT's length over the signal's: a single whole
#'   number, at least 1.
#' @param constellation The constellation of the symbols, from [psk()] or
#'   [qam()].
#' @param bandwidth The loop's noise bandwidth times the symbol period,
#'   \eqn{B_n T}{Bn T}: a single number between 0 and 1, 0.01 by default.
#' @param damping The loop's damping factor: a single positive number,
#'   \eqn{1 / \sqrt{2}}{1 / sqrt(2)} by default.
#' @param frequency The loop's first frequency, in cycles per symbol: a
#'   single finite number.
#' @param phase The loop's first phase, in radians: a single finite number.
#' @param preamble The symbols the signal starts with, if they are known:
#'   a complex (or numeric) vector, or `NULL`.
#' @param sync A state made by `carrier_sync()` (or returned by
#'   `carrier_block()`).
#' @return `coarse_frequency()`: the frequency offset in cycles per sample
#'   of `x`. `carrier_sync()`: the state, an object of class
#'   `"tolmaven_carrier_sync"`. `carrier_block()`: a list of `y`, the
#'   symbols turned back (complex), `phase`, the phase each was turned back
#'   by (radians), `frequency`, the loop's frequency after each (cycles per
#'   symbol), and `sync`, the new state.
#' @section Errors:
#' Each bad argument stops with a message that names it: samples that are
#' not a numeric or complex vector, an `order` that is not a whole number
#' of at least 1, a `constellation` that is not one, a `bandwidth` not
#' between 0 and 1, a `damping` not positive, a `frequency` or `phase` not
#' finite, a `preamble` that is not a vector of symbols, a state whose
#' parts do not fit together.
#' @seealso [timing_sync()], which gives the symbols; [modulate()] for
#'   differential encoding.
#' @rdname carrier_sync
#' @export
#' @examples
#' set.seed(1)
#' qpsk <- psk(4, phase = pi / 4)
#' symbols <- modulate(rbinom(20000, 1, 0.5), qpsk)
#' # A carrier 0.002 cycles per symbol off, and turned by 1 radian.
#' x <- add_noise(symbols * exp(2i * pi * (0.002 * seq_along(symbols) + 1 / (2 * pi))),
#'                esn0_db = 12)
#' f <- coarse_frequency(x, qpsk)
#' round(f, 5)
#' #> [1] 0.002
#' sync <- carrier_sync(qpsk, frequency = f, preamble = symbols[1:200])
#' out <- carrier_block(sync, x)
#' round(mean(tail(out$frequency, 5000)), 5)
#' #> [1] 0.002
#' mean(demodulate(tail(out$y, 5000), qpsk) == demodulate(tail(symbols, 5000), qpsk))
#' #> [1] 1
coarse_frequency <- function(x, order, oversample = 4) {
  call <- sys.call()
  stop_missing(call)
  x <- loop_samples(x, "x", call)
  if (inherits(order, "tolmaven_constellation")) order <- symmetry_order(order)
  check_arguments(c(order = "count", oversample = "count"), environment(), call,
                  must_be = c(order = "a single whole number, at least 1, or a constellation"))
  n <- length(x)
  if (n == 0L) return(NA_real_)
  z <- x^order
  size <- stats::nextn(oversample * n, 2)
  spectrum <- Mod(stats::fft(c(z, complex(size - n))))
  peak <- (which.max(spectrum) - 1) / size
  # The peak of the exact transform within a bin of the FFT's.
  times <- seq_len(n) - 1
  magnitude <- function(f) -Mod(sum(z * exp(-2i * pi * f * times)))
  peak <- stats::optimize(magnitude, peak + c(-1, 1) / size, tol = 1e-4 / n)$minimum
  (peak - round(peak)) / order
}

# The order of a constellation's symmetry: M for M-PSK, 4 for square QAM.
symmetry_order <- function(constellation) {
  if (constellation$family == "psk") constellation$M else 4
}

#' @rdname carrier_sync
#' @export
carrier_sync <- function(constellation, bandwidth = 0.01, damping = 1 / sqrt(2),
                         frequency = 0, phase = 0, preamble = NULL) {
  call <- sys.call()
  stop_missing(call)
  check_constellation(constellation, call)
  check_loop_filter(bandwidth, damping, call)
  check_arguments(c(frequency = "number", phase = "number"), environment(), call)
  if (!is.null(preamble)) preamble <- loop_samples(preamble, "preamble", call)
  structure(list(constellation = constellation$name, bandwidth = as.double(bandwidth),
                 damping = as.double(damping), decisions = loop_decisions(constellation),
                 preamble = preamble,
                 memory = .Call(tolmaven_carrier_start, as.double(phase),
                                as.double(frequency))),
            class = "tolmaven_carrier_sync")
}

#' @rdname carrier_sync
#' @export
carrier_block <- function(sync, x) {
  call <- sys.call()
  if (missing(sync) || missing(x)) stop_missing(call)
  check_loop_state(sync, "sync", "tolmaven_carrier_sync", "carrier_sync()", call)
  out <- .Call(tolmaven_carrier_block, sync, loop_samples(x, "x", call))
  list(y = out$y, phase = out$phase, frequency = out$frequency,
       sync = updated_state(sync, out, "memory", "sync", "carrier_sync()", call))
}

#' @export
print.tolmaven_carrier_sync <- function(x, ...) {
  cat(sprintf("<tolmaven_carrier_sync> %s, bandwidth %s, damping %s\n", x$constellation,
              format(x$bandwidth), format(x$damping, digits = 3)))
  if (length(x$preamble) > 0) {
    cat(sprintf("  preamble of %s symbols\n", format_count(length(x$preamble))))
  }
  cat(sprintf("  %s symbols in; phase %s rad, frequency %s cycles per symbol\n",
              format_count(x$memory[["symbols"]]), format(x$memory[["phase"]], digits = 4),
              format(x$memory[["frequency"]] / (2 * pi), digits = 4)))
  invisible(x)
}
