# Impairments of a received signal and the measures of what a receiver
# made of it, in plain R, for the tests of the receiver's loops: a model of
# the channel written apart from channel()'s, so that the loops' instants
# are checked against a truth of their own (test-impaired-link.R also
# runs them through channel()).

# Symbols shaped by the square-root raised cosine (alpha, span) at sps
# samples per symbol, as shape_symbols() with pulse_taps() shapes them,
# sampled by a receiver whose clock runs `ppm` parts per million slow and
# which sees the signal `delay` samples late: its sample n (from 0) is the
# band-limited signal at the transmitter's time n * (1 + ppm / 1e6) -
# delay, the sum of the pulses evaluated there with pulse(). Then the
# carrier: a frequency offset in cycles per sample and a phase. The
# result's `instant` is where each symbol lies in the received samples.
impaired_signal <- function(symbols, sps, alpha = 0.35, span = 10, delay = 0,
                            ppm = 0, frequency = 0, phase = 0) {
  N <- span * sps
  energy <- sqrt(sum(pulse(seq(-N / 2, N / 2), alpha, sps)^2))
  rate <- 1 + ppm / 1e6
  K <- length(symbols)
  n <- seq(0, floor(((K - 1) * sps + N + delay) / rate)) 
  t <- n * rate - delay
  x <- complex(length(n))
  newest <- floor(t / sps)
  for (j in 0:span) {
    k <- newest - j
    from_centre <- t - N / 2 - k * sps
    inside <- k >= 0 & k < K & abs(from_centre) <= N / 2
    x[inside] <- x[inside] + symbols[k[inside] + 1] * pulse(from_centre[inside], alpha, sps) / energy
  }
  list(x = x * exp(1i * (2 * pi * frequency * n + phase)),
       instant = (N / 2 + (seq_len(K) - 1) * sps + delay) / rate)
}

# The modulation error ratio in dB of received symbols y against the
# symbols sent: the power of the ideal symbols over that of the error.
mer_db <- function(y, sent) {
  10 * log10(sum(Mod(sent)^2) / sum(Mod(y - sent)^2))
}

# The received symbols y lined up with the symbols sent, for a blind
# loop that may lock to a neighbouring symbol and to any phase: the shift
# of up to `reach` symbols whose correlation with `sent` is largest, then
# the phase of that correlation taken out. Element i of y is compared with
# sent[i - shift].
lined_up <- function(y, sent, reach = 3) {
  n <- length(y)
  inside <- (reach + 1):(n - reach)
  fits <- vapply(-reach:reach, function(s) Mod(sum(y[inside] * Conj(sent[inside - s]))), 0)
  shift <- which.max(fits) - reach - 1
  y <- y[inside]
  s <- sent[inside - shift]
  list(y = y * exp(-1i * Arg(sum(y * Conj(s)))), sent = s, shift = shift)
}

# The Eb/N0 in dB at which the constellation's bit error rate is `ber`.
ebn0_for_ber <- function(constellation, ber) {
  stats::uniroot(function(e) log(theory_ber(constellation, e)) - log(ber), c(0, 30),
                 tol = 1e-10)$root
}
