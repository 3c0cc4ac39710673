# The receiver's loops, sourced by bench/run.R: each against the plain
# filtering or deciding of the same samples, on signals of the kind it
# takes (shaped, noisy, a carrier off), 1e5 symbols.

receiver_rows <- function() {
  set.seed(8)
  n <- 1e5
  qpsk <- psk(4, phase = pi / 4)
  qam16 <- qam(16)

  # Timing recovery at 4 samples per symbol, 32 arms, against the matched
  # filter alone: upfirdn() with the same taps, down = 4.
  taps <- pulse_taps(0.35, span = 10, sps = 4)
  shaped <- add_noise(shape_symbols(modulate(rbinom(2 * n, 1, 0.5), qpsk), taps, sps = 4),
                      esn0_db = 10, sps = 4)
  matched <- function() upfirdn(shaped, taps, down = 4)
  for (detector in c("ml", "gardner", "mm")) {
    sync <- timing_sync(4, arms = 32, detector = detector, constellation = qpsk,
                        instant = 20)
    r <- race(function() timing_block(sync, shaped), list(matched))
    targeted <- detector == "ml"
    add_row(sprintf("timing_block(), %s, 4e5 complex samples, 4 sps, 32 arms of 41 taps",
                    detector),
            format_time(r$ours), "upfirdn(), the same taps, down = 4",
            format_time(r$others), sprintf("%.2fx the time", r$ratios),
            if (targeted) "<= 3x the time" else "", if (targeted) r$ratios <= 3 else NA)
  }

  # The carrier loop against demodulate() of the same symbols.
  for (cs in list(qpsk, qam16)) {
    symbols <- modulate(rbinom(cs$bits_per_symbol * n, 1, 0.5), cs)
    x <- add_noise(symbols * exp(2i * pi * (0.001 * seq_len(n) + 0.1)), esn0_db = 20)
    sync <- carrier_sync(cs, frequency = 0.001, preamble = symbols[1:200])
    r <- race(function() carrier_block(sync, x), list(function() demodulate(x, cs)))
    add_row(sprintf("carrier_block(), %s, 1e5 symbols", cs$name), format_time(r$ours),
            "demodulate(), the same symbols", format_time(r$others),
            sprintf("%.2fx the time", r$ratios), "<= 3x the time", r$ratios <= 3)
  }

  # An 11-tap LMS against an 11-tap convolution of the same samples, with
  # the complex taps the LMS ends with.
  symbols <- modulate(rbinom(4 * n, 1, 0.5), qam16)
  received <- add_noise(upfirdn(symbols, c(0.25i, 1, 0.15) / sqrt(1.085))[1:n], esn0_db = 25)
  eq <- equalizer(qam16, taps = 11, training = symbols[1:1000])
  w <- equalize_block(eq, received)$equalizer$taps
  r <- race(function() equalize_block(eq, received), list(function() upfirdn(received, w)))
  add_row("equalize_block(), LMS, 11 taps, 1e5 16-QAM symbols", format_time(r$ours),
          "upfirdn(), its 11 complex taps", format_time(r$others),
          sprintf("%.2fx the time", r$ratios), "<= 4x the time", r$ratios <= 4)
}

receiver_rows()
