# The stateful filter, sourced by bench/run.R: filter_block() on a signal
# that arrives in blocks of 256, 4096 and 65536 samples, against one
# upfirdn() call of the whole signal, for pulse shaping (complex symbols,
# up = 8, 81 taps) and a real convolution (64 taps); and the C++ API's
# filter on the first shape's 4096-sample blocks. The blocks are cut before
# the timing, as a stream's source hands them over (cutting them from the
# whole signal, a copy of it in fresh memory, would cost more than the
# filter does); every block's outputs are kept, as a stream's consumer
# would take them. The bits are checked first.

# The blocks through the filter: the list of the outputs, the tail last.
streamed_outputs <- function(blocks, h, up) {
  f <- upfirdn_filter(h, up = up)
  out <- vector("list", length(blocks) + 1L)
  for (i in seq_along(blocks)) {
    step <- filter_block(f, blocks[[i]])
    out[[i]] <- step$y
    f <- step$filter
  }
  out[[length(out)]] <- filter_flush(f)$y
  out
}

# The targets by block size: the time of one call, plus per block about
# what one short call of the package costs.
stream_targets <- c("256" = 3, "4096" = 1.3, "65536" = 1.3)

stream_rows <- function(native) {
  set.seed(1)
  shapes <- list(
    list(case = "complex, 2^20 symbols, 81 taps, up = 8",
         x = complex(real = rnorm(2^20), imaginary = rnorm(2^20)),
         h = pulse_taps(0.35, span = 10, sps = 8), up = 8),
    list(case = "real, 2^22 samples, 64 taps, up = down = 1",
         x = rnorm(2^22), h = rnorm(64), up = 1))
  for (s in shapes) {
    whole <- function() upfirdn(s$x, s$h, up = s$up)
    for (block in as.numeric(names(stream_targets))) {
      blocks <- split(s$x, ceiling(seq_along(s$x) / block))
      streamed <- function() streamed_outputs(blocks, s$h, s$up)
      same_bits(do.call(c, unname(streamed())), whole(), "the filter's blocks and upfirdn()")
      r <- race(streamed, list(whole), times = 7)
      target <- stream_targets[[format(block)]]
      add_row(sprintf("filter_block(), %s, blocks of %d", s$case, block),
              format_time(r$ours), "upfirdn(), whole signal", format_time(r$others),
              sprintf("%.2fx the time", r$ratios), sprintf("<= %gx the time", target),
              r$ratios <= target)
    }
  }

  # The C++ API's filter on the first shape's blocks of 4096, as a C++
  # package streams, into one result allocated beforehand.
  s <- shapes[[1]]
  native_streamed <- function() native$stream_native(s$h, s$x, 8L, 4096L)
  whole <- function() upfirdn(s$x, s$h, up = 8)
  same_bits(native_streamed(), whole(), "the C++ filter's blocks and upfirdn()")
  r <- race(native_streamed, list(whole), times = 7)
  add_row(sprintf("UpfirdnFilter (C++ API), %s, blocks of 4096", s$case),
          format_time(r$ours), "upfirdn(), whole signal", format_time(r$others),
          sprintf("%.2fx the time", r$ratios))
}

stream_rows(native)
