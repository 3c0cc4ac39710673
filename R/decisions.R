#' Bits to symbols, and decisions back to bits
#'
#' `modulate()` maps each group of `bits_per_symbol` bits (most significant
#' first) to the point that carries it as its label. `demodulate()` gives
#' back the bits of the nearest point to each received sample (the
#' minimum-distance, or maximum-likelihood, hard decision in white Gaussian
#' noise). `llr()` gives soft decisions: one log-likelihood ratio per bit.
#'
#' Hard decisions take a fixed time per sample, whatever `M`: for PSK the
#' nearest point follows from the sample's angle, for square QAM from the
#' nearest level on each axis. A sample with `NA` or `NaN` in it decides
#' nothing: its bits are `NA`.
#'
#' The log-likelihood ratio of bit \eqn{b} of a sample \eqn{x}, for equally
#' likely symbols and noise of variance \eqn{\sigma^2}{sigma^2}, is
#' \deqn{L(b) = \log \frac{\sum_{s: b = 0} \exp(-|x - s|^2 / \sigma^2)}{\sum_{s: b = 1} \exp(-|x - s|^2 / \sigma^2)},}{L(b) = log( sum over s with b = 0 of exp(-|x - s|^2 / sigma^2) / sum over s with b = 1 of exp(-|x - s|^2 / sigma^2) ),}
#' so a positive value favours 0 and a negative one 1, and `llr() < 0`
#' gives the hard decisions. For a complex `x`, \eqn{\sigma^2}{sigma^2} is
#' `noise_var`, the variance of the complex noise (\eqn{E|n|^2 = N_0}{E|n|^2
#' = N0}, half in each part); for a real `x` the noise is real and
#' \eqn{\sigma^2 = 2 \cdot}{sigma^2 = 2 *} `noise_var`. `method = "exact"`
#' evaluates the sums relative to the nearest point (and a side whose sum
#' would underflow relative to its own nearest point), so the values stay
#' finite, within about \eqn{10^{-15} \max(1, |L(b)|)}{1e-15 * max(1,
#' |L(b)|)} of the exact ratio; `"max-log"` keeps only the nearest point
#' on each side: \eqn{L(b) = (\min_{b = 1} |x - s|^2 - \min_{b = 0} |x -
#' s|^2) / \sigma^2}{L(b) = (min over b = 1 of |x - s|^2 - min over b = 0
#' of |x - s|^2) / sigma^2}, that arithmetic to the bit. For PSK each
#' sample's distances to all `M` points are taken; square QAM is taken one
#' axis at a time, \eqn{\sqrt{M}}{sqrt(M)} levels on each, as its bits
#' split by axis (in the exact sums the other axis's factor cancels).
#'
#' With `differential = TRUE` the bits ride on the changes from symbol to
#' symbol, so that decisions turned by a symmetry of the constellation (a
#' multiple of \eqn{2 \pi / M}{2 pi / M} for M-PSK, of a quarter turn for
#' square QAM), as a decision-directed carrier loop may leave them, still
#' give the bits. Each symbol's first \eqn{s} bits (\eqn{s = \log_2 M}{s =
#' log2(M)} for PSK, 2 for QAM) are the step of its rotation from the
#' previous symbol's, labelled as the constellation labels its points (Gray
#' or natural); the other bits, for QAM, pick the point within its
#' quadrant, as the labels of the first quadrant's points do (their bits
#' after the first of each axis). The rotation starts from that of the
#' first point, so the first symbol's bits are right only if the decisions
#' are not turned; a sample without a decision loses its bits and the next
#' symbol's. Differential detection roughly doubles the bit errors of
#' coherent detection at a given Eb/N0.
#'
#' @param bits Bits: an integer, logical or numeric vector of 0 and 1,
#'   whose length is a multiple of the constellation's bits per symbol.
#' @param constellation A constellation from [psk()] or [qam()].
#' @param x Received samples, one per symbol: a complex vector, or a
#'   numeric one for real samples of a constellation of real points (BPSK
#'   with `phase = 0`).
#' @param noise_var The noise variance in `x` (see Details): a single
#'   positive number.
#' @param method `"exact"` (the default) or `"max-log"`.
#' @param differential `FALSE` (the default), or `TRUE` to map the bits to
#'   changes of the symbols' rotation and decide them back from the changes
#'   (see Details).
#' @return `modulate()`: a complex vector of `length(bits) /
#'   bits_per_symbol` symbols. `demodulate()`: an integer vector of
#'   `length(x) * bits_per_symbol` bits. `llr()`: a double vector of as
#'   many log-likelihood ratios, in the order of the bits.
#' @section Errors:
#' Bits that are not 0 or 1 (`NA` included), a number of bits that is not
#' a multiple of the bits per symbol, samples that are not numeric or
#' complex, real samples for a constellation of complex points, and a
#' `noise_var` that is not a single positive number stop with a message
#' that names the argument and what was given.
#' @seealso [add_noise()], [count_errors()].
#' @export
#' @examples
#' qam16 <- qam(16)
#' bits <- c(0, 0, 0, 0, 1, 0, 1, 1)
#' symbols <- modulate(bits, qam16)
#' symbols
#' demodulate(symbols + 0.1, qam16)
#' round(llr(symbols + 0.1, qam16, noise_var = 0.1), 2)
#'
#' # Differential bits survive a quarter turn, all but the first symbol's.
#' sent <- modulate(bits, qam16, differential = TRUE)
#' demodulate(sent * 1i, qam16, differential = TRUE)
modulate <- function(bits, constellation, differential = FALSE) {
  call <- sys.call()
  stop_missing(call)
  check_constellation(constellation, call)
  check_flag(differential, "differential", call)
  if (differential) {
    labels <- bit_labels(bits, constellation$bits_per_symbol, constellation$name, call)
    labels <- .Call(tolmaven_differential_labels, labels,
                    differential_tables(constellation), FALSE)
    return(.Call(tolmaven_map_labels, labels, constellation$points))
  }
  check_bits(bits, constellation$bits_per_symbol, constellation$name, call)
  symbols <- .Call(tolmaven_map_bits, bits, constellation$bits_per_symbol,
                   constellation$points)
  if (is.double(symbols)) stop_bad_bit(bits, symbols, call)
  symbols
}

#' @rdname modulate
#' @export
demodulate <- function(x, constellation, differential = FALSE) {
  call <- sys.call()
  stop_missing(call)
  check_constellation(constellation, call)
  check_flag(differential, "differential", call)
  x <- decidable_samples(x, constellation, call)
  if (differential) {
    labels <- .Call(tolmaven_differential_labels, decide_labels(x, constellation),
                    differential_tables(constellation), TRUE)
    return(.Call(tolmaven_labels_to_bits, labels, constellation$bits_per_symbol))
  }
  .Call(tolmaven_decide_bits, x, codes$family[[constellation$family]],
        decision_size(constellation), decision_parameter(constellation),
        constellation$label_at, constellation$bits_per_symbol)
}

#' @rdname modulate
#' @export
llr <- function(x, constellation, noise_var, method = c("exact", "max-log")) {
  call <- sys.call()
  stop_missing(call)
  check_constellation(constellation, call)
  x <- decidable_samples(x, constellation, call)
  check_number(noise_var, "noise_var", "a single positive number", function(v) v > 0,
               call)
  method <- check_choice(method, c("exact", "max-log"), "method", call)
  denominator <- if (is.complex(x)) noise_var else 2 * noise_var
  .Call(tolmaven_bit_llrs, x, constellation$points, constellation$bits_per_symbol,
        as.double(denominator), method == "exact")
}

# Stops unless `bits` is a vector of groups of k bits; their values are
# checked in C++.
check_bits <- function(bits, k, name, call) {
  if (!(is.numeric(bits) || is.logical(bits)) || is.object(bits)) {
    stop_argument("bits", sprintf("`bits` must be a vector of 0 and 1, not %s.",
                                  describe_type(bits)), call)
  }
  if (length(bits) %% k != 0) {
    stop_argument("bits", sprintf(
      "`bits` must have a length that is a multiple of %d, the bits per symbol of %s, not %d.",
      k, name, length(bits)), call)
  }
}

# The labels of the groups of k bits, or an error naming what is wrong.
bit_labels <- function(bits, k, name, call) {
  check_bits(bits, k, name, call)
  labels <- .Call(tolmaven_bits_to_labels, bits, k)
  if (is.double(labels)) stop_bad_bit(bits, labels, call)
  labels
}

# For the bad bit at position `at` that a routine reported.
stop_bad_bit <- function(bits, at, call) {
  stop_argument("bits", sprintf("`bits` must be 0 or 1, not %s (element %.0f).",
                                describe_value(as.double(bits[[at]])), at), call)
}

# Complex samples as they are, others as doubles.
received_samples <- function(x, call) {
  check_arguments(c(x = "vector"), environment(), call)
  if (is.complex(x)) as.vector(x) else as.double(x)
}

# The samples to decide for `constellation`: real ones only for a
# constellation of real points, where they lose no part of the decision.
decidable_samples <- function(x, constellation, call) {
  samples <- received_samples(x, call)
  if (!is.complex(samples) && any(Im(constellation$points) != 0)) {
    stop_argument("x", sprintf(paste(
      "`x` must be complex for %s, whose points are complex: real samples have",
      "no quadrature part to decide by, not %s."), constellation$name, describe_type(x)),
      call)
  }
  samples
}

# How the routines decide (codes$family): PSK by angle (M points from
# `phase`), square QAM by axis (`levels` per axis, `spacing` apart).
decision_size <- function(cs) if (cs$family == "psk") cs$M else cs$levels
decision_parameter <- function(cs) if (cs$family == "psk") cs$phase else cs$spacing

decide_labels <- function(x, constellation) {
  .Call(tolmaven_decide_labels, x, codes$family[[constellation$family]],
        decision_size(constellation), decision_parameter(constellation),
        constellation$label_at)
}
