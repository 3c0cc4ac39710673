#' Theoretical error rates over white Gaussian noise
#'
#' The bit and symbol error rates of a constellation from [psk()] or
#' [qam()] with minimum-distance decisions, for equally likely symbols in
#' white Gaussian noise at the given Eb/N0 (in dB; \eqn{E_s/N_0 =
#' \mathrm{bits\_per\_symbol} \cdot E_b/N_0}{Es/N0 = bits_per_symbol *
#' Eb/N0}). Both are exact for either labelling, not the usual
#' nearest-neighbour approximations:
#'
#' * Square M-QAM is two independent \eqn{L}-level amplitude modulations,
#'   \eqn{L = \sqrt{M}}{L = sqrt(M)}, with noise of variance \eqn{N_0 / 2}{N0
#'   / 2} on each axis. The probability that level \eqn{i} is decided as
#'   level \eqn{j} is a difference of two Gaussian tails, and the bit error
#'   rate is the mean over \eqn{i} of \eqn{\sum_j P(j \mid i) \, w(i,
#'   j)}{sum over j of P(j | i) w(i, j)}, \eqn{w} the number of bits in
#'   which their labels differ, per bit of the axis; the symbol error rate
#'   is \eqn{1 - (1 - p)^2}{1 - (1 - p)^2} for the axis's error rate
#'   \eqn{p}. For 4-QAM the bit error rate is \eqn{Q(\sqrt{2 E_b/N_0})}{Q(sqrt(2
#'   Eb/N0))}.
#' * M-PSK: the received phase falls more than \eqn{\psi}{psi} beyond the
#'   sent one (on one side) with probability
#'   \deqn{G(\psi) = \frac{1}{2 \pi} \int_0^{\pi - \psi} \exp\left(-\frac{E_s}{N_0} \frac{\sin^2 \psi}{\sin^2 \theta}\right) d\theta}{G(psi) = 1 / (2 pi) * integral from 0 to pi - psi of exp(-Es/N0 sin(psi)^2 / sin(theta)^2) d theta}
#'   (Pawula's form; the symbol error rate is \eqn{2 G(\pi / M)}{2 G(pi /
#'   M)}, Craig's formula). The decision lands \eqn{i} points away with
#'   probability \eqn{G((2i - 1) \pi / M) - G((2i + 1) \pi / M)}{G((2i - 1)
#'   pi / M) - G((2i + 1) pi / M)}, and the bit error rate weighs each
#'   \eqn{i} by the mean number of bits in which labels \eqn{i} points
#'   apart differ. The integrals are computed by [stats::integrate()] to a
#'   relative accuracy of 1e-10.
#'
#' @param constellation A constellation from [psk()] or [qam()].
#' @param ebn0_db Eb/N0 in dB: a numeric vector. `-Inf` (no signal) gives
#'   the rates' limit, where every decision is a guess, and `Inf` gives 0.
#' @return A double vector of rates, one per element of `ebn0_db`.
#' @seealso [simulate_ber()], [count_errors()].
#' @export
#' @examples
#' theory_ber(psk(2), 0:2)
#' theory_ber(qam(4), 0:2)  # the same: 4-QAM is BPSK on each axis
#' theory_ser(qam(16), c(10, 14))
theory_ber <- function(constellation, ebn0_db) {
  call <- sys.call()
  stop_missing(call)
  theory_rates(constellation, ebn0_db, call)$ber
}

#' @rdname theory_ber
#' @export
theory_ser <- function(constellation, ebn0_db) {
  call <- sys.call()
  stop_missing(call)
  theory_rates(constellation, ebn0_db, call)$ser
}

theory_rates <- function(constellation, ebn0_db, call) {
  check_constellation(constellation, call)
  check_arguments(c(ebn0_db = "numeric_vector"), environment(), call)
  esn0 <- 10^(as.double(ebn0_db) / 10) * constellation$bits_per_symbol
  rates <- lapply(esn0, if (constellation$family == "qam") qam_rates else psk_rates,
                  constellation = constellation)
  list(ber = vapply(rates, `[[`, 0, "ber"), ser = vapply(rates, `[[`, 0, "ser"))
}

bit_distance <- function(a, b) {
  vapply(bitwXor(a, b), function(v) sum(as.integer(intToBits(v))), 0)
}

qam_rates <- function(esn0, constellation) {
  if (is.na(esn0)) return(list(ber = NA_real_, ser = NA_real_))
  L <- constellation$levels
  d <- constellation$spacing
  # The label of each in-phase level: its bits are the first half.
  axis_label <- constellation$label_at[seq(1, by = L, length.out = L)] %/% L
  sigma <- sqrt(1 / esn0 / 2)
  level <- seq_len(L) - 1L
  # Level j is decided between bounds[j + 1] and bounds[j + 2].
  bounds <- c(-Inf, (2 * seq_len(L - 1) - L) * d, Inf)
  lower <- bounds[level + 1]
  upper <- bounds[level + 2]
  errors <- 0
  wrong <- 0
  for (i in level) {
    a <- (2 * i - L + 1) * d
    # A bound in standard deviations from level i. With no signal (Es/N0 =
    # 0, sigma infinite) every finite bound is at 0 and the infinite ones
    # stay where they are: the decisions go to the two outer levels, half
    # each, the limit of the rates.
    z <- function(bound) ifelse(is.infinite(bound), bound, (bound - a) / sigma)
    # Each probability from the tails on its own side, which keeps small
    # ones accurate.
    p <- ifelse(level > i,
                stats::pnorm(z(lower), lower.tail = FALSE) -
                  stats::pnorm(z(upper), lower.tail = FALSE),
                stats::pnorm(z(upper)) - stats::pnorm(z(lower)))
    p[i + 1] <- 0
    errors <- errors + sum(p * bit_distance(axis_label[i + 1], axis_label))
    wrong <- wrong + sum(p)
  }
  axis_ser <- wrong / L
  list(ber = 2 * errors / L / constellation$bits_per_symbol,
       ser = axis_ser * (2 - axis_ser))
}

psk_rates <- function(esn0, constellation) {
  if (is.na(esn0)) return(list(ber = NA_real_, ser = NA_real_))
  M <- constellation$M
  beyond <- function(psi) {
    if (psi >= pi) return(0)
    s2 <- sin(psi)^2
    stats::integrate(function(theta) exp(-esn0 * s2 / sin(theta)^2), 0, pi - psi,
                     rel.tol = 1e-10, abs.tol = 0)$value / (2 * pi)
  }
  i <- seq_len(M %/% 2)
  tail <- vapply((2 * i - 1) * pi / M, beyond, 0)
  # Probability of landing i points away on one side; i = M / 2 is both.
  away <- tail - c(tail[-1], 0)
  away[M %/% 2] <- 2 * tail[M %/% 2]
  at <- constellation$label_at
  weight <- vapply(seq_len(M - 1), function(k) {
    mean(bit_distance(at, at[(seq_len(M) - 1 + k) %% M + 1]))
  }, 0)
  both <- i[i < M / 2]
  bit_errors <- sum((weight[both] + weight[M - both]) * away[both]) +
    weight[M / 2] * away[M / 2]
  list(ber = bit_errors / constellation$bits_per_symbol, ser = 2 * tail[1])
}

#' Count bit and symbol errors
#'
#' Compares the bits received with those sent. A symbol is in error when
#' any of its `bits_per_symbol` bits is; an `NA` received (a sample with no
#' decision) is an error.
#'
#' @param sent The bits sent: a vector of 0 and 1.
#' @param received The bits decided, as long as `sent`: 0, 1 or `NA`.
#' @param bits_per_symbol Bits per symbol (a constellation's
#'   `bits_per_symbol`), for the symbol errors: a single whole number, at
#'   least 1, that divides `length(sent)`.
#' @return A data frame of one row: `bits`, `bit_errors`, `ber`, `symbols`,
#'   `symbol_errors`, `ser`.
#' @export
#' @examples
#' count_errors(c(0, 1, 1, 0, 1, 1), c(0, 1, 0, 0, 1, 1), bits_per_symbol = 2)
count_errors <- function(sent, received, bits_per_symbol = 1) {
  call <- sys.call()
  stop_missing(call)
  check_arguments(c(bits_per_symbol = "count"), environment(), call)
  k <- as.integer(bits_per_symbol)
  bit_labels(sent, k, sprintf("%d bits per symbol", k), call)
  if (length(received) != length(sent)) {
    stop_argument("received", sprintf(
      "`received` must be as long as `sent` (%d), not of length %d.",
      length(sent), length(received)), call)
  }
  if (!(is.numeric(received) || is.logical(received)) || is.object(received) ||
      any(received != 0 & received != 1, na.rm = TRUE)) {
    stop_argument("received", "`received` must be a vector of 0, 1 and NA.", call)
  }
  wrong <- sent != received
  wrong[is.na(wrong)] <- TRUE
  bit_errors <- sum(wrong)
  symbol_errors <- sum(colSums(matrix(wrong, nrow = k)) > 0)
  symbols <- length(sent) %/% k
  data.frame(bits = length(sent), bit_errors = bit_errors,
             ber = bit_errors / length(sent), symbols = symbols,
             symbol_errors = symbol_errors, ser = symbol_errors / symbols)
}
