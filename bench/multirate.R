# Interpolation, decimation and filter length, sourced by bench/run.R: the
# upfirdn kernel (the buffer function into a result allocated once)
# against the peak loop, against scipy's upfirdn, and its time per tap
# across filter lengths.

# Interpolation of 1e6 symbols with 81 taps: the kernel's multiply-adds
# (one per symbol and tap, whatever up is) against the peak loop's. At up
# = 32 and 64 the results are 256 and 512 MB, and writing them bounds the
# kernel: their rows say how far below up = 8's fraction they fall.
interpolation_rows <- function(native) {
  set.seed(2)
  h <- rnorm(81)
  symbols <- sample(c(-1, 1), 1e6, TRUE)
  for (up in c(8, 32, 64)) {
    out <- numeric((length(symbols) - 1) * up + length(h))
    kernel <- function() native$upfirdn_kernel(symbols, h, up, 1, out)
    kernel()
    same_bits(out, upfirdn(symbols, h, up = up), "the upfirdn kernel and upfirdn()")
    fraction <- peak_row(native, sprintf("upfirdn kernel, 1e6 symbols, 81 taps, up = %d", up),
                         1e6 * 81, kernel, if (up == 8) 0.25 else NA)
    if (up == 8) at_8 <- fraction
    else rows[[length(rows)]][["ratio"]] <<- sprintf("%.2f of peak (%.2fx up = 8's)", fraction,
                                                     fraction / at_8)
  }
}

# Decimation of 8e6 samples with 81 taps by each factor: the kernel
# against scipy.signal.upfirdn in Debian's python3 (one process a round,
# timing one call of each factor, between ours), or, without scipy,
# against the floor of reading the input once (a sum of its samples).
decimation_rows <- function(native, downs = c(2, 8, 43, 64, 256, 1024)) {
  set.seed(4)
  x <- rnorm(8e6)
  h <- rnorm(81)
  python <- "/usr/bin/python3"
  with_scipy <- file.exists(python) &&
    system2(python, c("-c", shQuote("import scipy.signal")), stdout = FALSE,
            stderr = FALSE) == 0
  outs <- lapply(downs, function(d) numeric(length(upfirdn(x, h, down = d))))
  kernels <- lapply(seq_along(downs), function(i) {
    function() native$upfirdn_kernel(x, h, 1, downs[i], outs[[i]])
  })
  for (i in seq_along(downs)) {
    kernels[[i]]()
    same_bits(outs[[i]], upfirdn(x, h, down = downs[i]), "the upfirdn kernel and upfirdn()")
  }
  script <- "bench/scipy-decimation.py"
  times <- replicate(max(5L, rounds %/% 3L), {
    ours <- vapply(kernels, seconds, 0, calls = 1L)
    theirs <- if (with_scipy) {
      as.numeric(strsplit(system2(python, c(script, length(x), length(h),
                                            paste(downs, collapse = ",")),
                                  stdout = TRUE), " ")[[1]])
    } else {
      rep(seconds(function() native$read_floor(x), 1L), length(downs))
    }
    rbind(ours, theirs)
  }, simplify = "array")
  for (i in seq_along(downs)) {
    ours <- median(times[1, i, ])
    theirs <- median(times[2, i, ])
    speed <- median(times[2, i, ] / times[1, i, ])
    add_row(sprintf("upfirdn kernel, 8e6 samples, 81 taps, down = %d", downs[i]),
            format_time(ours), if (with_scipy) "scipy.signal.upfirdn" else "reading the input once",
            format_time(theirs), sprintf("%.2fx its speed", speed),
            if (with_scipy) ">= 1.0x its speed" else "", if (with_scipy) speed >= 1 else NA)
  }
}

# conv's time per multiply-add across filter lengths on 2^18 samples (2
# MB, beyond the second-level cache), each length timed once a round:
# 16 against 17 taps, and the worst ratio of per-tap times between
# lengths next to each other in the list.
tap_rows <- function(native) {
  set.seed(5)
  n <- 2^18
  x <- rnorm(n)
  lengths <- c(1:40, 48, 63:65, 127:129, 255:257, 511:513, 1023:1025, 2047:2049, 4095, 4096)
  cases <- lapply(lengths, function(m) {
    h <- rnorm(m)
    out <- numeric(n + m - 1)
    function() native$conv_kernel(x, h, out)
  })
  # Calls in a row of at least 2e7 multiply-adds, for the timer.
  calls <- pmax(1L, as.integer(2e7 / (n * lengths)))
  per_tap <- replicate(max(5L, rounds %/% 3L), {
    vapply(seq_along(cases), function(i) {
      seconds(cases[[i]], calls[i]) / (n * lengths[i])
    }, 0)
  })
  per_tap <- apply(per_tap, 1, median)
  at <- function(m) per_tap[lengths == m]
  ratio <- at(17) * 17 / (at(16) * 16)
  add_row(sprintf("conv kernel, 2^18 x 17 (%.1f ps a tap)", at(17) * 1e12),
          format_time(at(17) * 17 * n), "16 taps", format_time(at(16) * 16 * n),
          sprintf("%.2fx the time", ratio), "<= 1.15x the time", ratio <= 1.15)
  neighbours <- pmax(per_tap[-1] / per_tap[-length(per_tap)],
                     per_tap[-length(per_tap)] / per_tap[-1])
  for (from in c(1, 4)) {
    which <- which(lengths[-1] > from)
    worst <- which[which.max(neighbours[which])]
    add_row(sprintf("conv kernel per tap, 2^18 samples, lengths %d..4096", from),
            sprintf("%.1f ps a tap at %d taps", per_tap[worst + 1] * 1e12, lengths[worst + 1]),
            sprintf("%d taps", lengths[worst]), sprintf("%.1f ps a tap", per_tap[worst] * 1e12),
            sprintf("%.2fx (worst neighbours)", neighbours[worst]),
            "<= 1.3x", neighbours[worst] <= 1.3)
  }
}

interpolation_rows(native)
decimation_rows(native)
tap_rows(native)
