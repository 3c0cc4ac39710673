# Carrier recovery: the coarse estimate, the loop's lock and its noise,
# the constellation's symmetric locks, and the stream's rules.

# Symbols of `constellation`, on a carrier `frequency` cycles per symbol
# off and turned by `phase`, with noise at `esn0_db`.
carrier_case <- function(constellation, n, frequency, phase, esn0_db) {
  symbols <- modulate(rbinom(constellation$bits_per_symbol * n, 1, 0.5), constellation)
  x <- symbols * exp(1i * (2 * pi * frequency * (seq_len(n) - 1) + phase))
  list(symbols = symbols, x = add_noise(x, esn0_db = esn0_db))
}

test_that("the spectrum of the M-th power finds the frequency offset", {
  set.seed(21)
  cases <- expand.grid(constellation = c("BPSK", "QPSK", "8-PSK", "16-QAM"),
                       frequency = c(0.01, -0.03), stringsAsFactors = FALSE)
  made <- list(BPSK = psk(2), QPSK = psk(4, pi / 4), "8-PSK" = psk(8), "16-QAM" = qam(16))
  for (i in seq_len(nrow(cases))) {
    cs <- made[[cases$constellation[[i]]]]
    case <- carrier_case(cs, 4096, cases$frequency[[i]], 0.3, esn0_db = 15)
    info <- paste(cases$constellation[[i]], cases$frequency[[i]])
    expect_lt(abs(coarse_frequency(case$x, cs) - cases$frequency[[i]]), 1e-5, label = info)
  }
  # The order alone does as well as the constellation; a real signal is
  # taken as complex.
  expect_identical(coarse_frequency(case$x, 4), coarse_frequency(case$x, qam(16)))
  bpsk <- carrier_case(psk(2), 2048, 0.02, 0, esn0_db = 30)
  expect_identical(coarse_frequency(Re(bpsk$x), 2), coarse_frequency(Re(bpsk$x) + 0i, 2))
  expect_identical(coarse_frequency(complex(), 4), NA_real_)
})

test_that("the loop's phase noise is its noise bandwidth times the noise's variance", {
  # Data aided throughout (the whole signal its preamble), the detector's
  # noise Im(n conj(a)) has half the variance s^2 of the complex noise, and
  # the loop passes 2 B_n T of it: the phase's variance is B_n T s^2.
  set.seed(22)
  qpsk <- psk(4, pi / 4)
  case <- carrier_case(qpsk, 1e5, 0, 0.7, esn0_db = 10)
  for (bandwidth in c(0.01, 0.05)) {
    out <- carrier_block(carrier_sync(qpsk, bandwidth = bandwidth, phase = 0.7,
                                      preamble = case$symbols), case$x)
    ratio <- var(out$phase[-(1:2000)] - 0.7) / (bandwidth * 0.1)
    expect_gt(ratio, 0.85)
    expect_lt(ratio, 1.15)
  }
})

test_that("the loop follows a frequency offset with no phase left over", {
  set.seed(23)
  for (cs in list(psk(2), psk(4, pi / 4), psk(8), qam(16), qam(64))) {
    case <- carrier_case(cs, 30000, 0.002, 2.5, esn0_db = 32)
    out <- carrier_block(carrier_sync(cs, bandwidth = 0.01, preamble = case$symbols[1:500]),
                         case$x)
    late <- 10001:30000
    expect_lt(abs(mean(out$frequency[late]) - 0.002), 1e-5, label = cs$name)
    truth <- 2 * pi * 0.002 * (late - 1) + 2.5
    left <- Arg(exp(1i * (out$phase[late] - truth)))
    expect_lt(abs(mean(left)), 0.01, label = cs$name)
    expect_identical(demodulate(out$y[late], cs), demodulate(case$symbols[late], cs),
                     info = cs$name)
  }
})

test_that("a preamble fixes the lock among the symmetric ones; differential bits need none", {
  set.seed(24)
  for (cs in list(psk(4, pi / 4), qam(16))) {
    bits <- rbinom(cs$bits_per_symbol * 8000, 1, 0.5)
    for (differential in c(FALSE, TRUE)) {
      symbols <- modulate(bits, cs, differential = differential)
      # A quarter turn and a bit more: without its preamble the loop locks
      # a quarter turn off.
      x <- add_noise(symbols * exp(1i * (pi / 2 + 0.3)), esn0_db = 25)
      late <- 2001:8000
      blind <- carrier_block(carrier_sync(cs), x)$y[late]
      known <- carrier_block(carrier_sync(cs, preamble = symbols[1:300]), x)$y[late]
      info <- paste(cs$name, if (differential) "differential")
      expect_identical(demodulate(known * 1i, cs), demodulate(symbols[late] * 1i, cs),
                       info = info)
      expect_identical(demodulate(blind, cs), demodulate(symbols[late] * 1i, cs), info = info)
      if (differential) {
        # The first symbol of the stretch differs against one outside it.
        expect_identical(demodulate(blind, cs, differential = TRUE)[-seq_len(cs$bits_per_symbol)],
                         bits[(cs$bits_per_symbol * 2001 + 1):length(bits)], info = info)
      }
    }
  }
})

test_that("blocks of any lengths give the bits of one call, and the state after them", {
  set.seed(25)
  for (cs in list(psk(2), psk(4, pi / 4), psk(16), qam(64))) {
    case <- carrier_case(cs, 12000, 0.001, 1, esn0_db = 20)
    sync <- carrier_sync(cs, frequency = 0.0009, preamble = case$symbols[1:100])
    whole <- carrier_block(sync, case$x)
    cut <- run_cut(carrier_block, sync, case$x, loop_cuts(12000),
                   c("y", "phase", "frequency"), "sync")
    for (field in c("y", "phase", "frequency")) {
      expect_identical_bits(cut[[field]], whole[[field]], paste(cs$name, field))
    }
    expect_identical(cut$sync, whole$sync, info = cs$name)
  }
})

test_that("a symbol with NaN gives NaN and the loop holds its course", {
  set.seed(26)
  qpsk <- psk(4, pi / 4)
  case <- carrier_case(qpsk, 3000, 0.001, 0.5, esn0_db = 30)
  x <- case$x
  x[1500] <- NaN
  sync <- carrier_sync(qpsk, preamble = case$symbols[1:200])
  out <- carrier_block(sync, x)
  clean <- carrier_block(sync, replace(case$x, 1500, 0))
  expect_identical(which(is.nan(Re(out$y))), 1500L)
  # A zero sample gives no error either: the loops go on alike.
  expect_identical(out$phase, clean$phase)
  expect_identical(out$y[-1500], clean$y[-1500])
})

test_that("bad arguments and states whose parts do not fit are refused", {
  qpsk <- psk(4, pi / 4)
  sync <- carrier_sync(qpsk)
  tampered <- list(
    memory = within(unclass(sync), memory <- memory[1:2]),
    decisions = within(unclass(sync), decisions <- NULL),
    preamble = within(unclass(sync), preamble <- "a"),
    bandwidth = within(unclass(sync), bandwidth <- 2)
  )
  cases <- list(
    list(quote(coarse_frequency()), "`x` is missing."),
    list(quote(coarse_frequency(1:4)), "`order` is missing."),
    list(quote(coarse_frequency(1:4, 0)), "`order` must be a single whole number, at least 1, or a constellation, not 0."),
    list(quote(coarse_frequency(1:4, 4, oversample = 0.5)), "`oversample` must be a single whole number, at least 1, not 0.5."),
    list(quote(coarse_frequency("a", 4)), "`x` must be a numeric or complex vector"),
    list(quote(carrier_sync()), "`constellation` is missing."),
    list(quote(carrier_sync(4)), "`constellation` must be a constellation"),
    list(quote(carrier_sync(qpsk, bandwidth = 0)), "`bandwidth` must be a single number between 0 and 1, not 0."),
    list(quote(carrier_sync(qpsk, damping = -1)), "`damping` must be a single positive finite number, not -1."),
    list(quote(carrier_sync(qpsk, frequency = Inf)), "`frequency` must be a single finite number, not Inf."),
    list(quote(carrier_sync(qpsk, phase = NA)), "`phase` must be a single finite number"),
    list(quote(carrier_sync(qpsk, preamble = list(1))), "`preamble` must be a numeric or complex vector, not a list."),
    list(quote(carrier_block(sync)), "`x` is missing."),
    list(quote(carrier_block(timing_sync(4), 1)), "`sync` must be a state made by carrier_sync\\(\\)")
  )
  expect_errors(cases, exact = FALSE, fixed = FALSE)
  for (name in names(tampered)) {
    broken <- structure(tampered[[name]], class = class(sync))
    expect_error(carrier_block(broken, 1:10), "not a state that carrier_sync\\(\\) made",
                 class = "tolmaven_error_argument", info = name)
  }
  expect_output(print(carrier_sync(qpsk, preamble = 1:3)), "QPSK, bandwidth 0.01.*preamble of 3 symbols")
})
