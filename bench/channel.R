# Channel models, sourced by bench/run.R: the per-sample loops of the core
# (the carrier's rotation, the fading paths' sums of sinusoids, the
# interpolation of a sample-rate offset) on 1e6 complex samples, against
# the same arithmetic written as a user writes it in plain R, and the
# stream in blocks against one call.
channel_rows <- function() {
  set.seed(11)
  n <- 1e6
  x <- complex(real = rnorm(n), imaginary = rnorm(n))
  k <- seq_len(n) - 1

  f <- 1e-3
  carrier <- channel(frequency = f, phase = 0.3)
  plain_carrier <- function() x * exp(1i * (2 * pi * ((f * k) %% 1) + 0.3))
  stopifnot(isTRUE(all.equal(apply_channel(x, carrier), plain_carrier(), tolerance = 1e-12)))
  r <- race(function() apply_channel(x, carrier), list(plain_carrier))
  add_row("apply_channel(), carrier offset, 1e6 complex samples", format_time(r$ours),
          "plain R, exp() of each phase", format_time(r$others),
          sprintf("%.1fx faster", 1 / r$ratios))

  # Three fading paths of 31 sinusoids each, at whole delays: the plain R
  # form sums each path's sinusoids at every sample with exp().
  fading <- channel(multipath(c(0, 1, 3), c(0, -3, -6), doppler = 0.01))
  s <- fading$stages$paths$sinusoids
  plain_fading <- function() {
    y <- complex(n)
    for (p in 1:3) {
      i <- seq.int(s$starts[[p]] + 1, s$starts[[p + 1]])
      gain <- complex(n)
      for (j in i) gain <- gain + s$amplitude[[j]] * exp(1i * (2 * pi * ((s$frequency[[j]] * k) %% 1) + s$phase[[j]]))
      delay <- fading$paths$delays[[p]]
      y <- y + gain * c(complex(delay), x[seq_len(n - delay)])
    }
    y
  }
  stopifnot(isTRUE(all.equal(apply_channel(x, fading), plain_fading(), tolerance = 1e-10)))
  r <- race(function() apply_channel(x, fading), list(plain_fading), times = 3)
  add_row("apply_channel(), 3 Rayleigh paths with Doppler (93 sinusoids), 1e6 complex samples",
          format_time(r$ours), "plain R, exp() of each sinusoid", format_time(r$others),
          sprintf("%.1fx faster", 1 / r$ratios))

  # A sample-rate offset interpolates two bank rows an output; a fixed
  # fractional delay is one FIR filter of the same length, through upfirdn().
  clock <- channel(delay = 0.3, ppm = 100)
  delay <- channel(delay = 0.3)
  r <- race(function() apply_channel(x, clock), list(function() apply_channel(x, delay)))
  add_row(sprintf("apply_channel(), 100 ppm clock offset (%d-tap interpolators), 1e6 complex samples",
                  2 * clock$stages$timing$times[["half"]]),
          format_time(r$ours), sprintf("a fixed delay (%d taps, upfirdn())",
                                       length(delay$stages$timing$taps[[1]])),
          format_time(r$others), sprintf("%.2fx the time", r$ratios))

  # The stream in blocks of 4096 against one call, every stage at once.
  everything <- channel(multipath(c(0, 1.5), c(0, -6), doppler = 0.01), delay = 0.3,
                        ppm = 100, frequency = f)
  starts <- seq(1, n, by = 4096)
  streamed <- function() {
    ch <- everything
    out <- vector("list", length(starts) + 1L)
    for (i in seq_along(starts)) {
      step <- channel_block(ch, x[starts[i]:min(n, starts[i] + 4095)])
      out[[i]] <- step$y
      ch <- step$channel
    }
    out[[length(out)]] <- channel_flush(ch)$y
    unlist(out)
  }
  whole <- function() apply_channel(x, everything)
  same_bits(streamed(), whole(), "the channel's blocks and one call")
  r <- race(streamed, list(whole), times = 5)
  add_row("channel_block(), 1e6 complex samples in blocks of 4096, every impairment",
          format_time(r$ours), "apply_channel(), whole signal", format_time(r$others),
          sprintf("%.2fx the time", r$ratios))
}
channel_rows()
