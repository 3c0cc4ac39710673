#' Shape symbols into a signal, and filter and sample it back
#'
#' `shape_symbols()` is the transmitter's pulse shaping: `upfirdn(symbols,
#' taps, up = sps)`. `matched_filter()` is the receiver's filter and
#' sampler: it filters a received signal with `rx_taps` (by default the
#' matched filter of `taps`) and keeps one sample per symbol, with the
#' filters' delays removed, so that element `k` of the result belongs to
#' symbol `k`.
#'
#' Symbol \eqn{k} (from 0) enters the upsampled signal at sample \eqn{k
#' \cdot \mathrm{sps}}{k * sps}. A filter of \eqn{N} taps whose pulse
#' peaks at its centre delays it by \eqn{(N - 1) / 2}{(N - 1) / 2} samples,
#' so after both filters symbol \eqn{k} is at sample \eqn{D + k \cdot
#' \mathrm{sps}}{D + k * sps} of the filtered signal (from 0), with the
#' total delay \eqn{D = (N_{tx} - 1) / 2 + (N_{rx} - 1) / 2}{D = (Ntx - 1) / 2
#' + (Nrx - 1) / 2} unless `delay` says otherwise. The matched filter of
#' any `taps` gives \eqn{D = N_{tx} - 1}{D = Ntx - 1}, the peak of the
#' pulse's autocorrelation. `matched_filter()` returns the samples at
#' \eqn{D, D + \mathrm{sps}, \ldots}{D, D + sps, ...} and computes only
#' those. \eqn{D} need not be a multiple of `sps`: the sampling phase is
#' then \eqn{D \bmod \mathrm{sps}}{D mod sps}, and the signal is delayed by
#' `sps - D %% sps` zero samples first so that the kept outputs fall on a
#' whole number of symbols. A \eqn{D} that is not a whole number (one
#' filter with an even number of taps, the other odd) puts the instants
#' between samples: that is an error, not a rounding; give `delay` (and
#' say which sample to take), or use a fractional-delay filter
#' ([pulse_taps()] with `offset = 0.5`).
#'
#' @param symbols The symbols: a numeric or complex vector.
#' @param taps The transmit filter's taps.
#' @param sps Samples per symbol: a single whole number, at least 1.
#' @param x The received signal: a numeric or complex vector.
#' @param n_symbols How many symbols to return; by default those whose
#'   whole transmit pulse lies in `x`, `(length(x) - length(taps)) %/% sps +
#'   1`, which is every symbol of a signal from `shape_symbols()`.
#' @param rx_taps The receive filter's taps: the matched filter
#'   `rev(Conj(taps))` by default.
#' @param delay The total delay \eqn{D} of both filters in samples: a
#'   single whole number, 0 or more.
#' @return `shape_symbols()`: the signal, `(length(symbols) - 1) * sps +
#'   length(taps)` samples. `matched_filter()`: `n_symbols` samples, one
#'   per symbol; complex when `x` or a filter is complex.
#' @seealso [upfirdn()], [pulse_taps()], [eye_diagram()].
#' @export
#' @examples
#' taps <- pulse_taps(0.35, span = 10, sps = 8)
#' symbols <- modulate(c(0, 0, 0, 1, 1, 1, 1, 0), psk(4, pi / 4))
#' signal <- shape_symbols(symbols, taps, sps = 8)
#' round(matched_filter(signal, taps, sps = 8) - symbols, 3)
shape_symbols <- function(symbols, taps, sps) {
  call <- sys.call()
  stop_missing(call)
  check_arguments(c(symbols = "signal", taps = "taps", sps = "samples"), environment(), call)
  upfirdn(symbols, taps, up = sps)
}

#' @rdname shape_symbols
#' @export
matched_filter <- function(x, taps, sps, n_symbols = NULL,
                           rx_taps = rev(Conj(taps)), delay = NULL) {
  call <- sys.call()
  stop_missing(call)
  check_signal_vector(x, "x", call)
  check_arguments(c(taps = "link_taps", sps = "samples", rx_taps = "link_taps"),
                  environment(), call)
  must_be <- argument_phrases[["sample_offset"]]
  if (is.null(delay)) {
    delay <- (length(taps) - 1) / 2 + (length(rx_taps) - 1) / 2
    must_be <- paste(must_be, "(one filter's taps are an even number, the other's odd?)")
  }
  check_number(delay, "delay", must_be, is_whole_count, call)
  if (is.null(n_symbols)) n_symbols <- max(0, (length(x) - length(taps)) %/% sps + 1)
  check_number(n_symbols, "n_symbols", argument_phrases[["whole_count"]], is_whole_count,
               call)
  last <- delay + (n_symbols - 1) * sps
  if (n_symbols > 0 && last > length(x) + length(rx_taps) - 2) {
    stop_argument("n_symbols", sprintf(paste(
      "`n_symbols` must be at most %.0f: symbol %.0f (from 0) would be at sample %.0f,",
      "past the filtered signal's end."), (length(x) + length(rx_taps) - 2 - delay) %/% sps + 1,
      n_symbols - 1, last), call)
  }
  lead <- (sps - delay %% sps) %% sps
  if (lead > 0) x <- c(vector(typeof(x), lead), x)
  y <- upfirdn(x, rx_taps, down = sps)
  y[(delay + lead) / sps + seq_len(n_symbols)]
}
