# evm() against its definitions computed directly, its SNR estimate on
# noise of a known level, and the plots of received samples and traces.

# The point of `points` nearest to each sample.
nearest <- function(x, points) points[apply(Mod(outer(x, points, "-")), 1, which.min)]

test_that("EVM and MER are their definitions, against the symbols sent or the decisions", {
  set.seed(1)
  qam16 <- qam(16)
  sent <- modulate(rbinom(8000, 1, 0.5), qam16)
  received <- sent * 1.02 + complex(real = rnorm(2000, sd = 0.05), imaginary = rnorm(2000, sd = 0.05))
  bpsk <- c(-1, 1)[rbinom(500, 1, 0.5) + 1]
  noisy_bpsk <- bpsk + rnorm(500, sd = 0.3)
  # (received, reference, the references it stands for, normalisation)
  cases <- list(
    list(received, sent, sent, "average"),
    list(received, sent, sent, "peak"),
    list(received, qam16, nearest(received, qam16$points), "average"),
    list(noisy_bpsk, bpsk, bpsk, "average"),
    list(noisy_bpsk, psk(2), nearest(noisy_bpsk, c(-1, 1)), "peak"))
  for (case in cases) {
    x <- case[[1]]
    reference <- case[[3]]
    m <- evm(x, case[[2]], normalize = case[[4]])
    e2 <- Mod(x - reference)^2
    p <- if (case[[4]] == "average") mean(Mod(reference)^2) else max(Mod(reference)^2)
    expect_equal(m$rms, sqrt(mean(e2) / p), tolerance = 1e-13)
    expect_equal(m$percent, 100 * sqrt(mean(e2) / p), tolerance = 1e-13)
    expect_equal(m$db, 10 * log10(mean(e2) / p), tolerance = 1e-13)
    expect_equal(m$peak_percent, 100 * sqrt(max(e2) / p), tolerance = 1e-13)
    expect_equal(m$mer_db, 10 * log10(sum(Mod(reference)^2) / sum(e2)), tolerance = 1e-13)
    expect_identical(m$snr_db, m$mer_db)
    expect_identical(m$symbols, length(x))
  }
  # With average normalisation the EVM in dB is minus the MER.
  m <- evm(received, sent)
  expect_equal(m$db, -m$mer_db, tolerance = 1e-13)
  expect_identical(m$reference, "symbols")
  expect_identical(evm(received, qam16)$reference, "decisions")
})

test_that("the SNR estimate finds the Es/N0 of the noise, and decisions overestimate it at low SNR", {
  set.seed(2)
  qpsk <- psk(4, pi / 4)
  sent <- modulate(rbinom(2e5, 1, 0.5), qpsk)
  for (esn0 in c(10, 20, 30)) {
    received <- add_noise(sent, esn0_db = esn0)
    # 1e5 symbols: the noise power is measured within 0.3 % (one
    # standard deviation), 0.014 dB.
    expect_equal(evm(received, sent)$snr_db, esn0, tolerance = 0.1 / esn0)
    expect_equal(evm(received, qpsk)$snr_db, esn0, tolerance = 0.1 / esn0)
  }
  noisy <- add_noise(sent, esn0_db = 0)
  expect_gt(evm(noisy, qpsk)$snr_db, evm(noisy, sent)$snr_db + 1)
})

test_that("received samples plot over the constellation as points or as a density, and traces in panels", {
  pdf(NULL)
  on.exit(dev.off())
  set.seed(3)
  qpsk <- psk(4, pi / 4)
  sent <- modulate(rbinom(2e4, 1, 0.5), qpsk)
  received <- add_noise(sent, esn0_db = 15)
  few <- received[1:200]
  expect_identical(plot(qpsk, received), qpsk)
  expect_identical(plot(qpsk, few), qpsk)
  expect_identical(plot(qpsk, received, density = FALSE), qpsk)
  m <- evm(received, sent)
  expect_identical(plot(m), m)
  expect_identical(plot(evm(few, qpsk)), evm(few, qpsk))
  traces <- data.frame(timing = sin(1:300 / 30), error = c(NA, rnorm(299)))
  expect_identical(plot_traces(traces, main = "A loop"), traces)
  expect_identical(plot_traces(list(a = 1:10, b = c(NA_real_, NA_real_))), list(a = 1:10, b = c(NA_real_, NA_real_)))
  # The panels' layout is put back.
  expect_identical(par("mfrow"), c(1L, 1L))
  titled <- tolmaven:::new_traces(traces, "Timing recovery")
  expect_identical(plot(titled), titled)
})

test_that("bad measurement arguments stop with a message naming them", {
  cases <- list(
    list(quote(evm(1:3)), "`reference` is missing."),
    list(quote(evm(c(1, NA), c(1, 1))), "`x` must be a numeric or complex vector of finite values, not NA."),
    list(quote(evm(1:3, 1:2)), "`reference` must be a constellation, or a numeric or complex vector of finite values as long as `x`, not of length 2."),
    list(quote(evm(1:3, "a")), "`reference` must be a constellation, or a numeric or complex vector of finite values as long as `x`, not a character vector."),
    list(quote(evm(1:2, c(0, 0))), "`reference` must have some power: symbols not all 0."),
    list(quote(evm(1:2, 1:2, normalize = "rms")), "`normalize` must be one of \"average\", \"peak\", not \"rms\"."),
    list(quote(plot_traces(1:3)), "`traces` must be a data frame or a list of named numeric vectors, not an integer vector."),
    list(quote(plot_traces(list(1:3))), "`traces` must be a data frame or a list of named numeric vectors, not one with unnamed traces."),
    list(quote(plot_traces(list(a = "x"))), "`traces` must be a data frame or a list of named numeric vectors, not a list.")
  )
  expect_errors(cases)
})
