# Symbol timing recovery: the bank it is made of, what each detector
# locks to, and the stream's rules.

test_that("the bank's arms are pulse_taps() at fractions of a sample, its slopes their derivative", {
  sync <- timing_sync(sps = 4, alpha = 0.25, span = 6, arms = 8)
  unscaled <- function(offset) pulse_taps(0.25, 6, 4, normalize = "none", offset = offset)
  energy <- sqrt(sum(unscaled(0)^2))
  expect_identical(dim(sync$bank), c(25L, 8L))
  expect_identical(sync$bank[, 1], pulse_taps(0.25, span = 6, sps = 4))
  for (p in 1:7) expect_identical(sync$bank[, p + 1], unscaled(p / 8) / energy)
  h <- 1e-5
  for (p in c(0, 3, 7)) {
    slope <- (unscaled(p / 8 + h) - unscaled(p / 8 - h)) / (2 * h) / energy
    expect_lt(max(abs(sync$slopes[, p + 1] - slope)), 1e-9)
  }
})

test_that("every detector finds a fractional delay and follows a clock 100 ppm off", {
  set.seed(11)
  qpsk <- psk(4, pi / 4)
  symbols <- modulate(rbinom(2 * 6000, 1, 0.5), qpsk)
  for (detector in c("ml", "gardner", "mm")) {
    for (ppm in c(-100, 100)) {
      sig <- impaired_signal(symbols, sps = 4, delay = 0.37, ppm = ppm)
      x <- add_noise(sig$x, esn0_db = 25, sps = 4)
      out <- timing_block(timing_sync(4, detector = detector, constellation = qpsk,
                                      instant = 20), x)
      info <- sprintf("%s, %+d ppm", detector, ppm)
      # After 2000 symbols the loop is locked: every symbol is the one sent
      # (none slipped), its instant within a few hundredths of a symbol,
      # and the symbols come sps / (1 + ppm / 1e6) samples apart.
      late <- 2001:length(out$timing)
      error <- (out$timing - sig$instant[seq_along(out$timing)])[late] / 4
      expect_lt(abs(mean(error)), 0.005, label = info)
      expect_lt(sqrt(mean(error^2)), 0.02, label = info)
      expect_lt(abs(mean(diff(out$timing[late])) - 4 / (1 + ppm / 1e6)), 1e-4, label = info)
      expect_identical(demodulate(out$y[late], qpsk), demodulate(symbols[late], qpsk),
                       info = info)
    }
  }
})

test_that("the loop's symbols are the matched filter's samples at its instants", {
  # Far from the edges, at the instants it chose (its arms 1/256 of a
  # sample apart), the loop's outputs are the matched filter of the signal
  # evaluated directly, within what the arms' spacing moves them.
  set.seed(3)
  symbols <- modulate(rbinom(2 * 400, 1, 0.5), psk(4, pi / 4))
  x <- impaired_signal(symbols, sps = 4, delay = 0.6)$x
  out <- timing_block(timing_sync(4, arms = 256, instant = 20), x)
  energy <- sqrt(sum(pulse(-20:20, 0.35, 4)^2))
  m <- seq_along(x) - 1
  direct <- vapply(out$timing[100:300], function(t) {
    near <- abs(t - m) <= 20
    sum(x[near] * pulse(t - m[near], 0.35, 4)) / energy
  }, 0i)
  expect_lt(max(Mod(out$y[100:300] - direct)), 0.01)
})

test_that("blocks of any lengths give the bits of one call, and the state after them", {
  set.seed(5)
  qpsk <- psk(4, pi / 4)
  symbols <- modulate(rbinom(2 * 3000, 1, 0.5), qpsk)
  x <- add_noise(impaired_signal(symbols, sps = 4, delay = 0.2, ppm = 50)$x, esn0_db = 15,
                 sps = 4)
  for (detector in c("ml", "gardner", "mm")) {
    sync <- timing_sync(4, detector = detector, constellation = qpsk, arms = 16)
    whole <- timing_block(sync, x)
    cut <- run_cut(timing_block, sync, x, loop_cuts(length(x)), c("y", "timing"), "sync")
    expect_identical_bits(cut$y, whole$y, detector)
    expect_identical_bits(cut$timing, whole$timing, detector)
    expect_identical(cut$sync, whole$sync, info = detector)
  }
})

test_that("a block of real samples is the complex signal, and an empty one gives nothing", {
  set.seed(6)
  x <- shape_symbols(sample(c(-1, 1), 300, TRUE), pulse_taps(0.35, 10, 4), sps = 4)
  sync <- timing_sync(4)
  expect_identical(timing_block(sync, x), timing_block(sync, x + 0i))
  empty <- timing_block(sync, numeric())
  expect_identical(empty$y, complex())
  expect_identical(empty$timing, numeric())
  expect_identical(empty$sync, sync)
})

test_that("samples with NaN give NaN symbols while they are in the filter, and the loop holds", {
  set.seed(7)
  qpsk <- psk(4, pi / 4)
  symbols <- modulate(rbinom(2 * 2000, 1, 0.5), qpsk)
  x <- impaired_signal(symbols, sps = 4, delay = 0.3)$x
  x[4001:4003] <- NaN
  out <- timing_block(timing_sync(4, instant = 20), x)
  bad <- which(is.nan(Re(out$y)))
  # The filter's 41 taps reach the 3 samples from about 11 symbols.
  expect_true(length(bad) >= 10 && length(bad) <= 12)
  expect_true(all(abs(out$timing[bad] - 4002) < 22))
  late <- 1101:length(out$y)
  expect_identical(demodulate(out$y[late], qpsk), demodulate(symbols[late], qpsk))
})

test_that("bad arguments and states whose parts do not fit are refused", {
  sync <- timing_sync(4)
  tampered <- list(
    history = within(unclass(sync), history <- history[-1]),
    memory = within(unclass(sync), memory <- memory[-1]),
    names = within(unclass(sync), names(memory)[1] <- "when"),
    instant = within(unclass(sync), memory[["instant"]] <- -5),
    bank = within(unclass(sync), bank <- bank[-1, ])
  )
  cases <- list(
    list(quote(timing_sync()), "`sps` is missing."),
    list(quote(timing_sync(1)), "`sps` must be a single whole number of samples, at least 2, not 1."),
    list(quote(timing_sync(4, alpha = 2)), "`alpha` must be a single number from 0 to 1, not 2."),
    list(quote(timing_sync(3, span = 3)), "`span \\* sps` must be even"),
    list(quote(timing_sync(4, span = 0)), "`span` must be a single whole number of symbols, at least 1, not 0."),
    list(quote(timing_sync(4, arms = 0)), "`arms` must be a single whole number from 1 to 65536, not 0."),
    list(quote(timing_sync(4, arms = 1e5)), "`arms` must be a single whole number from 1 to 65536, not 1e\\+05."),
    list(quote(timing_sync(4, detector = "x")), "`detector` must be one of \"ml\", \"gardner\", \"mm\""),
    list(quote(timing_sync(4, bandwidth = 1)), "`bandwidth` must be a single number between 0 and 1, not 1."),
    list(quote(timing_sync(4, damping = 0)), "`damping` must be a single positive finite number, not 0."),
    list(quote(timing_sync(4, instant = -1)), "`instant` must be a single finite number, 0 or more, not -1."),
    list(quote(timing_sync(4, detector = "mm")), "give their `constellation`"),
    list(quote(timing_sync(4, constellation = 4)), "`constellation` must be a constellation"),
    list(quote(timing_block(list(), 1)), "`sync` must be a state made by timing_sync\\(\\), not a list."),
    list(quote(timing_block(sync)), "`x` is missing."),
    list(quote(timing_block(sync, "a")), "`x` must be a numeric or complex vector, not a character vector."),
    list(quote(timing_block(sync, matrix(0, 2, 2))), "`x` must be a vector, one signal, not a matrix.")
  )
  expect_errors(cases, exact = FALSE, fixed = FALSE)
  for (name in names(tampered)) {
    broken <- structure(tampered[[name]], class = class(sync))
    expect_error(timing_block(broken, 1:10), "not a state that timing_sync\\(\\) made",
                 class = "tolmaven_error_argument", info = name)
  }
})

test_that("the state prints what it is and where it is", {
  # Symbols at 20, 24, ..., each given once the 20 samples after it have
  # arrived: 15 of them from 100 samples of silence.
  sync <- timing_block(timing_sync(4, detector = "gardner", instant = 20), complex(100))$sync
  expect_output(print(sync), "Gardner detector, 4 samples per symbol")
  expect_output(print(sync), "32 arms of 41 taps \\(alpha 0.35, span 10\\)")
  expect_output(print(sync), "100 samples in, 15 symbols out, the next at sample 80")
})
