# simulate_ber() through a receiver of loops: error rates of an impaired
# link against theory, the same table on every plan, and a receiver that
# changes nothing leaving the table as it was.

test_that("error rates through a clock, a delay and a carrier off come within 0.5 dB of theory", {
  skip_on_cran()
  # A third of a sample late, a clock 100 ppm slow, a carrier 1e-3 cycles
  # per sample off at a phase of 2 rad: the loops lock in the first 2000
  # symbols of each batch (the coarse frequency, 300 known symbols), and
  # the rest meet theory to within 0.5 dB. At 300 errors a point's rate is
  # within about 12 % (two standard deviations), while 0.5 dB moves
  # QPSK's rate by a factor of 1.3 at 6 dB and 1.5 at 8 dB.
  taps <- pulse_taps(0.35, span = 10, sps = 4)
  impaired <- channel(delay = 1 / 3, ppm = 100, frequency = 1e-3, phase = 2)
  cases <- list(list(cs = psk(4, pi / 4), ebn0 = c(5, 7)),
                list(cs = qam(16), ebn0 = c(9, 11)))
  for (case in cases) {
    rx <- receiver(timing = timing_sync(4, bandwidth = 0.002, instant = 20 + 1 / 3),
                   carrier = carrier_sync(case$cs), coarse = TRUE, known = 300,
                   acquisition = 2000)
    result <- simulate_ber(case$cs, case$ebn0, taps, sps = 4, min_errors = 300,
                           batch_symbols = 20000, seed = 7, channel = impaired,
                           receiver = rx)
    info <- case$cs$name
    expect_true(all(result$ber < theory_ber(case$cs, case$ebn0 - 0.5)), info = info)
    expect_true(all(result$ber > theory_ber(case$cs, case$ebn0 + 0.5)), info = info)
    # Only the symbols after the acquisition count: all of them but the
    # last one or two, which the clock's offset takes past the samples' end.
    k <- case$cs$bits_per_symbol
    batches <- ceiling(result$bits / (18000 * k))
    expect_true(all(result$bits >= batches * 17998 * k), info = info)
  }
  # Without the loops the same link decides nothing right.
  qpsk <- psk(4, pi / 4)
  plain <- simulate_ber(qpsk, 7, taps, sps = 4, max_bits = 4e4, batch_symbols = 20000,
                        seed = 7, channel = impaired)
  expect_gt(plain$ber, 0.3)
})

test_that("a receiver that changes nothing leaves the table as it was", {
  taps <- pulse_taps(0.35, span = 8, sps = 2)
  run <- function(...) {
    simulate_ber(qam(16), c(4, 8), taps, sps = 2, min_errors = 50, batch_symbols = 1000,
                 seed = 9, ...)
  }
  plain <- run()
  expect_identical(run(receiver = receiver()), plain)
  # An equaliser of one tap, 1, that never moves: the symbols as they were.
  one <- receiver(equalizer = equalizer(qam(16), taps = 1, step = 0))
  expect_identical(run(receiver = one), plain)
  # Of five taps, its delay's last two symbols go uncounted, as do the
  # acquisition's.
  still <- receiver(equalizer = equalizer(qam(16), taps = 5, step = 0), acquisition = 100)
  expect_true(all(run(receiver = still)$bits %% ((1000 - 100 - 2) * 4) == 0))
})

test_that("a simulation through a receiver gives the same table on a sequential and a multisession plan", {
  skip_on_cran()
  old_plan <- future::plan()
  on.exit(future::plan(old_plan))
  qam16 <- qam(16)
  taps <- pulse_taps(0.35, span = 8, sps = 4)
  impaired <- channel(delay = 0.25, ppm = 50, frequency = 2e-4, phase = 1)
  rx <- receiver(timing = timing_sync(4, span = 8, instant = 16.25),
                 carrier = carrier_sync(qam16), coarse = TRUE,
                 equalizer = equalizer(qam16, taps = 7), known = 300, acquisition = 1000)
  run <- function() {
    simulate_ber(qam16, c(8, 12), taps, sps = 4, min_errors = 100, batch_symbols = 3000,
                 seed = 11, channel = impaired, receiver = rx)
  }
  future::plan(future::sequential)
  sequential <- run()
  # Points of several batches, which the workers share, and rates near
  # theory's.
  expect_gt(max(sequential$bits), 4 * 2000 * 4)
  expect_true(all(sequential$ber < theory_ber(qam16, c(8, 12) - 1)))
  future::plan(future::multisession, workers = 2)
  expect_identical(run(), sequential)
})

test_that("bad receivers stop with a message naming them", {
  qpsk <- psk(4, pi / 4)
  taps <- pulse_taps(0.35, span = 10, sps = 4)
  timing <- timing_sync(4, instant = 20)
  carrier <- carrier_sync(qpsk)
  cases <- list(
    list(quote(receiver(timing = carrier)),
         "`timing` must be a state made by timing_sync(), not an object of class \"tolmaven_carrier_sync\"."),
    list(quote(receiver(carrier = carrier_sync(qpsk, preamble = 1:3), known = 3)),
         "`carrier` must be made without a preamble: the receiver gives it each batch's `known` symbols."),
    list(quote(receiver(equalizer = equalizer(qpsk, training = 1:3))),
         "`equalizer` must be made without training: the receiver trains it on each batch's `known` symbols."),
    list(quote(receiver(equalizer = equalizer(qpsk, sps = 2))),
         "`equalizer` must be symbol spaced (`sps = 1`): the receiver gives it one sample per symbol."),
    list(quote(receiver(coarse = TRUE)),
         "`coarse = TRUE` sets the carrier loop's start: give `carrier`."),
    list(quote(receiver(coarse = NA)), "`coarse` must be TRUE or FALSE, not NA."),
    list(quote(receiver(carrier = carrier)),
         "`known` must be at least 1 with a carrier loop: its preamble resolves the constellation's ambiguity of phase."),
    list(quote(receiver(known = 1.5)), "`known` must be a single whole number, 0 or more, not 1.5."),
    list(quote(receiver(known = 10, acquisition = 5)),
         "`acquisition` must be at least `known` (10): known symbols are not counted."),
    list(quote(simulate_ber(qpsk, 5, receiver = list())),
         "`receiver` must be a receiver made by receiver(), not a list."),
    list(quote(simulate_ber(qpsk, 5, receiver = receiver(timing = timing))),
         "A receiver's timing loop needs a shaped signal: give `taps`."),
    list(quote(simulate_ber(qpsk, 5, pulse_taps(0.35, 10, 8), sps = 8,
                            receiver = receiver(timing = timing))),
         "The receiver's timing loop is for 4 samples per symbol, the link has `sps = 8`."),
    list(quote(simulate_ber(qam(16), 5, taps, sps = 4,
                            receiver = receiver(carrier = carrier, known = 10))),
         "The receiver's loops are for QPSK, the link's constellation is 16-QAM.")
  )
  expect_errors(cases)
  expect_output(print(receiver(timing = timing, carrier = carrier, coarse = TRUE,
                               equalizer = equalizer(qpsk, algorithm = "cma"), known = 5)),
                "timing \\(maximum-likelihood\\), carrier \\(coarse start\\), equalizer \\(CMA\\)")
})
