test_that("element k of the matched filter's output is symbol k, for any total delay", {
  set.seed(6)
  symbols <- modulate(rbinom(400, 1, 0.5), qam(16))
  # (transmit taps, receive taps, sps, total delay): sampling phases 0 and
  # 4 of 8, and 1 of 3 for a receive filter whose peak is off its centre.
  rrc <- pulse_taps(0.35, span = 10, sps = 8)
  cases <- list(
    list(rrc, rev(rrc), 8, NULL),
    list(rrc, pulse_taps(0.35, span = 11, sps = 8), 8, NULL),
    list(pulse_taps(0.25, span = 8, sps = 3), c(0, pulse_taps(0.25, span = 8, sps = 3)), 3, 25)
  )
  for (case in cases) {
    tx <- case[[1]]
    rx <- case[[2]]
    signal <- shape_symbols(symbols, tx, case[[3]])
    received <- matched_filter(signal, tx, case[[3]], rx_taps = rx, delay = case[[4]])
    expect_length(received, length(symbols))
    expect_lt(max(Mod(received - symbols)), 0.02)
    # The samples at D, D + sps, ... of the full-rate output, from 0.
    delay <- if (is.null(case[[4]])) (length(tx) - 1) / 2 + (length(rx) - 1) / 2 else case[[4]]
    full <- upfirdn(signal, rx)
    expect_identical(received, full[delay + (seq_along(symbols) - 1) * case[[3]] + 1])
  }
})

test_that("raised-cosine taps with a one-tap receiver give the symbols back exactly, at an odd phase", {
  symbols <- modulate(c(0, 1, 1, 0, 1, 1, 0, 0, 1, 0), psk(4, pi / 4))
  tx <- pulse_taps(0.35, span = 5, sps = 8, shape = "normal", normalize = "none")
  signal <- shape_symbols(symbols, tx, 8)
  expect_identical(matched_filter(signal, tx, 8, rx_taps = 1), symbols)
  expect_identical(matched_filter(signal, tx, 8, n_symbols = 2, rx_taps = 1), symbols[1:2])
  expect_identical(matched_filter(Re(signal), tx, 8, rx_taps = 1), Re(symbols))
})

test_that("delays and symbol counts that cannot be met stop with a message", {
  tx <- pulse_taps(0.35, span = 4, sps = 4)
  signal <- shape_symbols(c(1, -1, 1), tx, 4)
  cases <- list(
    list(quote(matched_filter(signal, tx, 4, rx_taps = c(1, 1))), "`delay` must be a single whole number of samples, 0 or more (one filter's taps are an even number, the other's odd?), not 8.5."),
    list(quote(matched_filter(signal, tx, 4, n_symbols = 8)), "`n_symbols` must be at most 7: symbol 7 (from 0) would be at sample 44, past the filtered signal's end."),
    list(quote(matched_filter(signal, tx, 4, n_symbols = -1)), "`n_symbols` must be a single whole number, 0 or more, not -1."),
    list(quote(matched_filter(signal, tx, 4, delay = -1)), "`delay` must be a single whole number of samples, 0 or more, not -1."),
    list(quote(matched_filter(cbind(signal, signal), tx, 4)), "`x` must be a vector, one signal, not a matrix."),
    list(quote(matched_filter(signal, tx, 0)), "`sps` must be a single whole number of samples, at least 1, not 0."),
    list(quote(matched_filter(signal, tx)), "`sps` is missing."),
    list(quote(shape_symbols(c(1, -1), tx)), "`sps` is missing."),
    list(quote(shape_symbols(taps = tx, sps = 4)), "`symbols` is missing.")
  )
  expect_errors(cases, exact = FALSE)
  expect_identical(matched_filter(signal[1:3], tx, 4), numeric(0))
})
