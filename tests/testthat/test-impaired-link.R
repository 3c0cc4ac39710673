# The loops together, as a receiver of an impaired signal uses them:
# error rates, instants and frequency against the truth, and equalisers
# against the same signal without its channel.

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

test_that("the loops take a signal through channel() to where its model puts the symbols", {
  # channel() takes receiver sample m at the signal's time m / (1 + eps) -
  # delay, so symbol k, at N / 2 + 4 k of the shaped signal, lies at
  # (N / 2 + 4 k + delay) (1 + eps) of the received one.
  set.seed(64)
  qam16 <- qam(16)
  symbols <- modulate(rbinom(4 * 20000, 1, 0.5), qam16)
  impaired <- channel(delay = 0.61, ppm = -70, frequency = -6e-4, phase = 1)
  shaped <- shape_symbols(symbols, pulse_taps(0.35, span = 10, sps = 4), sps = 4)
  x <- add_noise(apply_channel(shaped, impaired), esn0_db = 25, sps = 4)
  timing <- timing_block(timing_sync(4, bandwidth = 0.002, instant = 20), x)
  locked <- carrier_block(carrier_sync(qam16, frequency = 4 * coarse_frequency(x, qam16),
                                       preamble = symbols[1:300]), timing$y)
  late <- 5001:length(timing$y)
  truth <- (20 + 4 * (seq_along(timing$timing) - 1) + 0.61) * (1 - 70e-6)
  expect_lt(sqrt(mean(((timing$timing - truth)[late] / 4)^2)), 0.01)
  expect_identical(demodulate(locked$y[late], qam16), demodulate(symbols[late], qam16))
  expect_gt(evm(locked$y[late], symbols[late])$mer_db, 24)
})
