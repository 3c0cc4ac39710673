# The loops together, as a receiver of an impaired signal uses them, and
# what every loop owes as a stream: a saved state resumes in another
# session, and an interrupt stops it holding nothing.

test_that("QPSK and 16-QAM through a delay, a clock and a carrier off and noise meet theory", {
  # A random fractional delay, a sample clock 100 ppm slow, a carrier 1e-3
  # cycles per sample off with a random phase, and white noise at the Eb/N0
  # where theory's bit error rate is 1e-3. The receiver: the coarse
  # frequency from the 4th power of the first 2^15 samples, timing
  # recovery (maximum likelihood, 32 arms, B_n T = 0.002) at 4 samples per
  # symbol, and the carrier loop from the coarse frequency with a preamble
  # of 500 symbols. After an acquisition of 5000 symbols: the bit error
  # rate within 0.5 dB of theory, the instants within 0.02 symbols rms,
  # and the frequency within 1e-5 cycles per sample.
  set.seed(61)
  for (cs in list(psk(4, pi / 4), qam(16))) {
    k <- cs$bits_per_symbol
    bits <- rbinom(k * 1e5, 1, 0.5)
    symbols <- modulate(bits, cs)
    sig <- impaired_signal(symbols, sps = 4, delay = runif(1), ppm = 100, frequency = 1e-3,
                           phase = runif(1, -pi, pi))
    ebn0 <- ebn0_for_ber(cs, 1e-3)
    x <- add_noise(sig$x, ebn0_db = ebn0, bits_per_symbol = k, sps = 4)

    coarse <- coarse_frequency(x[1:2^15], cs)
    timing <- timing_block(timing_sync(4, bandwidth = 0.002, instant = 20), x)
    carrier <- carrier_block(carrier_sync(cs, frequency = 4 * coarse,
                                          preamble = symbols[1:500]), timing$y)

    late <- 5001:length(timing$y)
    expect_gt(length(timing$y), 1e5 - 10)
    decided <- demodulate(carrier$y[late], cs)
    ber <- mean(decided != bits[(k * 5000 + 1):(k * length(timing$y))])
    expect_lt(ber, theory_ber(cs, ebn0 - 0.5), label = paste(cs$name, "bit error rate"))
    expect_gt(ber, theory_ber(cs, ebn0 + 0.5), label = paste(cs$name, "bit error rate"))
    error <- (timing$timing - sig$instant[seq_along(timing$timing)])[late] / 4
    expect_lt(sqrt(mean(error^2)), 0.02, label = paste(cs$name, "rms timing error"))
    period <- mean(diff(timing$timing[late]))
    expect_lt(abs(mean(carrier$frequency[late]) / period - 1e-3), 1e-5,
              label = paste(cs$name, "frequency error"))
    expect_lt(abs(coarse - 1e-3), 1e-4, label = paste(cs$name, "coarse frequency error"))
  }
})

test_that("trained LMS (16-QAM) and blind CMA (QPSK) undo a 3-path channel to within 1 dB", {
  # Symbol-spaced paths before and after the main one, at Es/N0 = 20 dB:
  # the same noise with and without the channel. Unequalized, the
  # channel's interference leaves about 10 dB.
  set.seed(62)
  channel <- c(0.25i, 1, 0.15)
  channel <- channel / sqrt(sum(Mod(channel)^2))
  n <- 30000
  late <- 10001:(n - 10)
  for (case in list(list(cs = qam(16), algorithm = "lms"), list(cs = psk(4, pi / 4), algorithm = "cma"))) {
    symbols <- modulate(rbinom(case$cs$bits_per_symbol * n, 1, 0.5), case$cs)
    sd <- sqrt(10^(-20 / 10) / 2)
    noise <- complex(real = rnorm(n, sd = sd), imaginary = rnorm(n, sd = sd))
    reference <- mer_db(symbols[late] + noise[late], symbols[late])
    received <- upfirdn(symbols, channel)[1:n] + noise
    eq <- equalizer(case$cs, taps = 11, algorithm = case$algorithm,
                    training = if (case$algorithm == "lms") symbols[1:1000])
    y <- equalize_block(eq, received)$y
    # CMA locks to the main path, a symbol late here, at some phase.
    fit <- lined_up(y[late], symbols[late])
    info <- case$algorithm
    if (case$algorithm == "lms") expect_equal(fit$shift, 0, info = info)
    expect_gt(mer_db(fit$y, fit$sent), reference - 1, label = info)
    unequalized <- lined_up(received[late], symbols[late])
    expect_lt(mer_db(unequalized$y, unequalized$sent), reference - 8, label = info)
  }
})

# Each loop with a signal it takes, for the tests of every loop.
every_loop <- function() {
  set.seed(63)
  qpsk <- psk(4, pi / 4)
  symbols <- modulate(rbinom(2 * 3000, 1, 0.5), qpsk)
  shaped <- add_noise(impaired_signal(symbols, sps = 4, delay = 0.4, frequency = 1e-4)$x,
                      esn0_db = 20, sps = 4)
  list(
    timing = list(state = timing_sync(4, instant = 20), x = shaped, step = timing_block,
                  fields = c("y", "timing"), result = "sync"),
    carrier = list(state = carrier_sync(qpsk, preamble = symbols[1:100]),
                   x = add_noise(symbols * exp(0.3i), esn0_db = 20), step = carrier_block,
                   fields = c("y", "phase", "frequency"), result = "sync"),
    equalizer = list(state = equalizer(qpsk, training = symbols[1:100]),
                     x = add_noise(upfirdn(symbols, c(1, 0.2i))[1:3000], esn0_db = 20),
                     step = equalize_block, fields = c("y", "error"), result = "equalizer")
  )
}

test_that("every loop's state copies, and resumes from saveRDS() in another session", {
  loops <- every_loop()
  files <- tempfile(c("first", "rest", "resumed"), fileext = ".rds")
  on.exit(unlink(files))
  firsts <- list()
  for (name in names(loops)) {
    loop <- loops[[name]]
    whole <- loop$step(loop$state, loop$x)
    half <- length(loop$x) %/% 2
    first <- loop$step(loop$state, loop$x[1:half])
    # A copy continues on its own; the state passed in is unchanged.
    copy <- first[[loop$result]]
    again <- loop$step(copy, loop$x[-(1:half)])
    expect_identical(loop$step(loop$state, loop$x), whole, info = name)
    for (field in loop$fields) {
      expect_identical_bits(c(first[[field]], again[[field]]), whole[[field]],
                            paste(name, field))
    }
    firsts[[name]] <- list(first = first, rest = loop$x[-(1:half)], whole = whole)
  }
  saveRDS(lapply(firsts, function(f) f$first), files[[1]])
  saveRDS(lapply(firsts, function(f) f$rest), files[[2]])
  run_in_child(c(
    "args <- commandArgs(TRUE)",
    "firsts <- readRDS(args[[1]])",
    "rests <- readRDS(args[[2]])",
    "steps <- list(timing = tolmaven::timing_block, carrier = tolmaven::carrier_block,",
    "              equalizer = tolmaven::equalize_block)",
    "states <- c(timing = 'sync', carrier = 'sync', equalizer = 'equalizer')",
    "out <- lapply(names(steps), function(n) steps[[n]](firsts[[n]][[states[[n]]]], rests[[n]]))",
    "saveRDS(setNames(out, names(steps)), args[[3]])"),
    args = files)
  resumed <- readRDS(files[[3]])
  for (name in names(loops)) {
    for (field in loops[[name]]$fields) {
      expect_identical_bits(c(firsts[[name]]$first[[field]], resumed[[name]][[field]]),
                            firsts[[name]]$whole[[field]], paste(name, field))
    }
    result <- loops[[name]]$result
    expect_identical(resumed[[name]][[result]], firsts[[name]]$whole[[result]], info = name)
  }
})

test_that("an interrupt stops every loop, holding nothing, and the state goes on as before", {
  skip_on_os("windows")
  # The pending interrupt stops nothing that does not check for one.
  expect_identical(interrupted_at_first_check(function() sum(1:10))$outcome, "finished")
  for (loop in every_loop()) {
    before <- loop$step(loop$state, loop$x)
    expect_stops_at_first_check(function() loop$step(loop$state, loop$x), class(loop$state))
    expect_identical(loop$step(loop$state, loop$x), before)
  }
})
