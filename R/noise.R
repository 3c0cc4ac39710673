#' White Gaussian noise at a stated Eb/N0, Es/N0 or SNR
#'
#' `add_noise()` adds white Gaussian noise to a signal, complex noise to a
#' complex signal and real noise to a real one, at the ratio given by
#' exactly one of `ebn0_db`, `esn0_db` and `snr_db`. `noise_variance()`
#' gives the variance of that noise per sample.
#'
#' The signal has `sps` samples per symbol and carries `bits_per_symbol`
#' bits in each. Its power per sample \eqn{P} is taken to be `1 / sps` (a
#' symbol energy \eqn{E_s = P \cdot \mathrm{sps}}{Es = P * sps} of 1, which
#' unit-energy symbols shaped by unit-energy taps give), or measured as
#' `mean(Mod(x)^2)` with `measure = TRUE`. Then, with
#' \eqn{E_s/N_0 = \mathrm{bits\_per\_symbol} \cdot E_b/N_0}{Es/N0 =
#' bits_per_symbol * Eb/N0} and every ratio converted from decibels as
#' \eqn{10^{\mathrm{dB}/10}}{10^(dB / 10)}:
#' * complex noise has \eqn{N_0 = P \cdot \mathrm{sps} / (E_s/N_0)}{N0 = P *
#'   sps / (Es/N0)} in each sample, \eqn{N_0 / 2}{N0 / 2} in each part:
#'   the variance \eqn{E|n|^2}{E|n|^2} is \eqn{N_0}{N0};
#' * real noise has variance \eqn{N_0 / 2}{N0 / 2} per sample;
#' * with `snr_db` the variance is \eqn{P / \mathrm{SNR}}{P / SNR}, the
#'   ratio of signal to noise power per sample, and neither `sps` nor
#'   `bits_per_symbol` enters.
#'
#' A matched filter of unit energy keeps \eqn{E_s}{Es} and passes
#' \eqn{N_0}{N0} (complex) or \eqn{N_0 / 2}{N0 / 2} (real) per output
#' sample, so its samples have the Es/N0 asked for. The noise is drawn
#' with [rnorm()]: under [set.seed()] it is the same on every run; a
#' complex signal of \eqn{n} samples takes \eqn{n} draws for the real
#' parts, then \eqn{n} for the imaginary parts.
#'
#' @param x The signal: a numeric or complex vector.
#' @param ebn0_db,esn0_db,snr_db The ratio, in dB: give exactly one.
#' @param bits_per_symbol Bits per symbol, for `ebn0_db`: a single whole
#'   number, at least 1. With `ebn0_db`, give it or `constellation`; there
#'   is no default, as a wrong count would shift the noise silently.
#' @param constellation The constellation from [psk()] or [qam()] whose
#'   symbols the signal carries, for its bits per symbol with `ebn0_db`.
#' @param sps Samples per symbol: a single whole number, at least 1.
#' @param measure `FALSE` (the default) to take the signal's power as `1 /
#'   sps`, `TRUE` to measure it.
#' @param power The signal's power per sample, for `noise_variance()`: `1 /
#'   sps` by default.
#' @param complex Whether the noise is complex, for `noise_variance()`.
#' @return `add_noise()`: `x` plus the noise, with `x`'s attributes.
#'   `noise_variance()`: the variance of the noise per sample, of the
#'   complex noise (\eqn{E|n|^2}{E|n|^2}) or of the real noise.
#' @section Errors:
#' Not exactly one ratio, a ratio that is not a single number (`-Inf` dB
#' is not noise but a dead signal), `ebn0_db` without `bits_per_symbol` or
#' `constellation` (or with both, disagreeing), a `bits_per_symbol` or
#' `sps` that is not a whole number of at least 1, or a signal that is not
#' numeric or complex stops with a message naming the argument.
#' @seealso [llr()], which wants the noise variance of its samples: after a
#'   unit-energy matched filter, `noise_variance(esn0_db = ...)`.
#' @export
#' @examples
#' set.seed(1)
#' symbols <- modulate(rbinom(2e4, 1, 0.5), psk(4, pi / 4))
#' noisy <- add_noise(symbols, ebn0_db = 6, constellation = psk(4, pi / 4))
#' # The measured Es/N0, in dB: 6 dB plus 10 log10(2).
#' 10 * log10(mean(Mod(symbols)^2) / mean(Mod(noisy - symbols)^2))
#' noise_variance(ebn0_db = 6, bits_per_symbol = 2)
add_noise <- function(x, ebn0_db = NULL, esn0_db = NULL, snr_db = NULL,
                      bits_per_symbol = NULL, sps = 1, measure = FALSE,
                      constellation = NULL) {
  call <- sys.call()
  stop_missing(call)
  check_arguments(c(x = "vector"), environment(), call)
  if (!(identical(measure, TRUE) || identical(measure, FALSE))) {
    stop_argument("measure", sprintf("`measure` must be TRUE or FALSE, not %s.",
                                     describe_type(measure)), call)
  }
  if (!is.complex(x) && !is.double(x)) storage.mode(x) <- "double"
  n <- length(x)
  power <- if (measure) mean(Re(x)^2 + Im(x)^2)
  variance <- noise_ratio_variance(ebn0_db, esn0_db, snr_db, bits_per_symbol,
                                   sps, power, is.complex(x), call, constellation)
  # One draw for all real parts and then all imaginary ones.
  z <- stats::rnorm(if (is.complex(x)) 2 * n else n)
  .Call(tolmaven_add_noise, x, z, sqrt(if (is.complex(x)) variance / 2 else variance))
}

#' @rdname add_noise
#' @export
noise_variance <- function(ebn0_db = NULL, esn0_db = NULL, snr_db = NULL,
                           bits_per_symbol = NULL, sps = 1, power = NULL,
                           complex = TRUE, constellation = NULL) {
  call <- sys.call()
  if (!is.null(power)) {
    check_arguments(c(power = "number"), environment(), call)
  }
  noise_ratio_variance(ebn0_db, esn0_db, snr_db, bits_per_symbol, sps, power,
                       isTRUE(complex), call, constellation)
}

noise_ratio_variance <- function(ebn0_db, esn0_db, snr_db, bits_per_symbol, sps,
                                 power, complex, call, constellation) {
  given <- !c(ebn0_db = is.null(ebn0_db), esn0_db = is.null(esn0_db),
              snr_db = is.null(snr_db))
  if (sum(given) != 1L) {
    stop_argument(names(given), sprintf(
      "Give exactly one of `ebn0_db`, `esn0_db` and `snr_db`, not %s.",
      if (any(given)) paste0("`", names(given)[given], "`", collapse = " and ") else "none"),
      call)
  }
  ratio <- names(given)[given]
  kinds <- c("number", "count", "samples")
  names(kinds) <- c(ratio, "bits_per_symbol", "sps")
  if (is.null(bits_per_symbol)) kinds <- kinds[-2]
  check_arguments(kinds, environment(), call,
                  must_be = stats::setNames("a single finite number of dB", ratio))
  if (ratio == "ebn0_db") {
    bits_per_symbol <- symbol_bits(bits_per_symbol, constellation, call)
  }
  if (is.null(power)) power <- 1 / sps
  linear <- 10^(get(ratio) / 10)
  if (ratio == "snr_db") return(power / linear)
  esn0 <- if (ratio == "ebn0_db") linear * bits_per_symbol else linear
  n0 <- power * sps / esn0
  if (complex) n0 else n0 / 2
}

# The bits per symbol that Eb/N0 needs: given, or the constellation's,
# never a default.
symbol_bits <- function(bits_per_symbol, constellation, call) {
  if (!is.null(constellation)) {
    check_constellation(constellation, call)
    if (!is.null(bits_per_symbol) && bits_per_symbol != constellation$bits_per_symbol) {
      stop_argument("bits_per_symbol", sprintf(
        "`bits_per_symbol` must be %d, the bits per symbol of `constellation` (%s), not %s.",
        constellation$bits_per_symbol, constellation$name, describe_value(bits_per_symbol)),
        call)
    }
    return(constellation$bits_per_symbol)
  }
  if (is.null(bits_per_symbol)) {
    stop_argument("bits_per_symbol", paste(
      "`bits_per_symbol` is missing: with `ebn0_db`, give it or the `constellation`",
      "whose symbols the signal carries."), call)
  }
  bits_per_symbol
}
