# Complex signals against real ones, sourced by bench/run.R: interpolation
# by 8 of 1e6 symbols with 81 taps, complex (twice the work and twice the
# bytes) against the same symbols real, the kernels into results allocated
# once and the calls from R, which return fresh 128 and 64 MB results; the
# two take turns at going first in each round. R's garbage collector runs
# in every other call or so of this size, on whichever contender
# allocates when it is due, so the calls' times leave out its time
# (gc.time(); bench/fresh-pages.R shows it).
gc.time(TRUE)

# Seconds of one call of f() less the garbage collector's time in it.
seconds_less_gc <- function(f) {
  gc_before <- gc.time()[[1]]
  s <- seconds(f, 1)
  s - (gc.time()[[1]] - gc_before)
}

complex_signal_rows <- function(native) {
  set.seed(2)
  h <- rnorm(81)
  symbols <- sample(c(-1, 1), 1e6, TRUE)
  z <- complex(real = symbols, imaginary = rev(symbols))
  length_out <- (length(symbols) - 1) * 8 + length(h)
  real_out <- numeric(length_out)
  complex_out <- complex(length_out)
  kernels <- list(function() native$upfirdn_kernel_complex(z, h, 8, 1, complex_out),
                  function() native$upfirdn_kernel(symbols, h, 8, 1, real_out))
  calls <- list(function() upfirdn(z, h, up = 8), function() upfirdn(symbols, h, up = 8))
  for (f in kernels) f()
  same_bits(Re(complex_out), upfirdn(symbols, h, up = 8), "the complex kernel's real part")
  same_bits(Im(complex_out), upfirdn(rev(symbols), h, up = 8), "the complex kernel's imaginary part")
  for (step in list(list("upfirdn kernel", kernels, "real symbols, result allocated once"),
                    list("upfirdn(), less R's garbage collector", calls, "real symbols"))) {
    times <- vapply(seq_len(rounds), function(r) {
      order <- if (r %% 2 == 1) 1:2 else 2:1
      s <- numeric(2)
      for (i in order) s[i] <- seconds_less_gc(step[[2]][[i]])
      s
    }, numeric(2))
    ratios <- times[1, ] / times[2, ]
    add_row(sprintf("%s, 1e6 complex symbols, 81 taps, up = 8", step[[1]]),
            format_time(median(times[1, ])), step[[3]], format_time(median(times[2, ])),
            format_spread(ratios, "x the time"), "<= 2.2x the time", median(ratios) <= 2.2)
  }
}

complex_signal_rows(native)
