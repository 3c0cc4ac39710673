# Resampling, sourced by bench/run.R: resample() against scipy's
# resample_poly() (Debian's python3, bench/scipy-resample.py, one process a
# round between our own timings) on 1e6 real and complex samples, with
# scipy's own taps given and with resample()'s default filter (longer, for
# 80 dB); resample_sigmf() against resample() of the same samples in
# memory; the streams against one call of the whole signal; and
# resample_ratio() against resample() at the nearest ratio of whole
# numbers. Without scipy its rows are left out.

scipy_resample <- function(python, ...) {
  system2(python, c("bench/scipy-resample.py", ...), stdout = TRUE)
}

# The bench's signals: 1e6 real and 1e6 complex samples.
resample_signals <- function() {
  set.seed(5)
  n <- 1e6
  list(x = rnorm(n), z = complex(real = rnorm(n), imaginary = rnorm(n)))
}

# resample() against resample_poly(), with scipy's taps and (where a
# factor exceeds 100) with resample()'s default filter.
resample_scipy_rows <- function(x, z) {
  python <- scipy_python()
  n <- length(x)
  factors <- list(c(147, 160), c(160, 147), c(2, 1), c(1, 2), c(3, 2), c(4, 1), c(1, 4))
  if (nzchar(python)) {
    cases <- list()
    for (f in factors) {
      h <- as.numeric(scipy_resample(python, "taps", f[[1]], f[[2]]))
      # Ours with scipy's taps is scipy's result, to rounding.
      probe <- sin(0.37 * (0:4999)) + cos(1e-5 * (0:4999)^2)
      theirs <- as.numeric(scipy_resample(python, "values", f[[1]], f[[2]], 5000))
      stopifnot(max(abs(resample(probe, f[[1]], f[[2]], h = h) - theirs)) < 1e-12)
      for (kind in c("real", "complex")) {
        signal <- if (kind == "real") x else z
        cases[[length(cases) + 1L]] <- list(up = f[[1]], down = f[[2]], kind = kind, h = h,
                                            signal = signal, default = FALSE)
        if (f[[1]] > 100 || f[[2]] > 100) {
          cases[[length(cases) + 1L]] <- list(up = f[[1]], down = f[[2]], kind = kind,
                                              h = NULL, signal = signal, default = TRUE)
        }
      }
    }
    ours <- lapply(cases, function(k) function() resample(k$signal, k$up, k$down, h = k$h))
    for (f in ours) f()
    names <- vapply(cases, function(k) sprintf("%d:%d:%s", k$up, k$down, k$kind), "")
    times <- replicate(max(5L, rounds %/% 2L), {
      mine <- vapply(ours, seconds, 0, calls = 1)
      c(mine, as.numeric(strsplit(scipy_resample(python, "time", format(n, scientific = FALSE), names), " ")[[1]]))
    })
    k <- length(cases)
    for (i in seq_len(k)) {
      case <- cases[[i]]
      taps <- if (case$default) {
        sprintf("default filter, %d taps", length(tolmaven:::resampling_filter(case$up, case$down)))
      } else {
        sprintf("h = scipy's %d taps", length(case$h))
      }
      ratios <- times[i, ] / times[k + i, ]
      add_row(sprintf("resample(), 1e6 %s samples by %d/%d, %s", case$kind, case$up, case$down,
                      taps),
              format_time(median(times[i, ])), "scipy resample_poly()",
              format_time(median(times[k + i, ])), format_spread(ratios, "x the time"),
              if (case$default) "" else "<= 0.7x the time",
              if (case$default) NA else median(ratios) <= 0.7)
    }
  }
}

# The file job against resample() of the samples in memory, one process.
resample_file_rows <- function(x, z) {
  folder <- tempfile("bench-resample-")
  dir.create(folder)
  on.exit(unlink(folder, recursive = TRUE))
  future::plan(future::sequential)
  for (kind in c("real", "complex")) {
    samples <- if (kind == "real") x else z
    input <- file.path(folder, kind)
    write_sigmf(samples, input, datatype = if (kind == "real") "rf32_le" else "cf32_le")
    held <- read_sigmf(input)
    out <- file.path(folder, paste0(kind, "-out"))
    # Its bits first, written as doubles; then timed as the input's floats.
    resample_sigmf(input, out, 147, 160, ranges = 1,
                   datatype = if (kind == "real") "rf64_le" else "cf64_le", overwrite = TRUE)
    same_bits(read_sigmf(out), resample(held, 147, 160), "resample_sigmf() and resample()")
    job <- function() resample_sigmf(input, out, 147, 160, ranges = 1, overwrite = TRUE)
    r <- race(job, list(function() resample(held, 147, 160)), times = max(5L, rounds %/% 2L))
    add_row(sprintf("resample_sigmf(), 1e6 %s samples (%s) by 147/160, one process", kind,
                    if (kind == "real") "rf32" else "cf32"),
            format_time(r$ours), "resample() in memory", format_time(r$others),
            sprintf("%.2fx the time", r$ratios), "<= 1.5x the time", r$ratios <= 1.5)
  }
}

# The streams a block of 4096 samples at a time against one call.
resample_stream_rows <- function(x) {
  blocks <- split(x, ceiling(seq_along(x) / 4096))
  through <- function(s) {
    out <- vector("list", length(blocks) + 1L)
    for (i in seq_along(blocks)) {
      step <- resample_block(s, blocks[[i]])
      out[[i]] <- step$y
      s <- step$stream
    }
    out[[length(out)]] <- resample_flush(s)$y
    out
  }
  ratio <- 44100 / 48000.3
  streams <- list(
    list("resample_stream(147, 160)", resample_stream(147, 160),
         function() resample(x, 147, 160), "resample(), whole signal"),
    list(sprintf("ratio_stream(%.7g)", ratio), ratio_stream(ratio),
         function() resample_ratio(x, ratio), "resample_ratio(), whole signal"))
  for (s in streams) {
    same_bits(do.call(c, through(s[[2]])), s[[3]](), paste(s[[1]], "and its whole call"))
    r <- race(function() through(s[[2]]), list(s[[3]]), times = 7)
    add_row(sprintf("%s, 1e6 real samples in blocks of 4096", s[[1]]), format_time(r$ours),
            s[[4]], format_time(r$others), sprintf("%.2fx the time", r$ratios))
  }
}

# Any ratio against the nearest ratio of whole numbers, 147/160.
resample_ratio_rows <- function(x, z) {
  ratio <- 44100 / 48000.3
  for (kind in c("real", "complex")) {
    signal <- if (kind == "real") x else z
    r <- race(function() resample_ratio(signal, ratio), list(function() resample(signal, 147, 160)),
              times = 7)
    add_row(sprintf("resample_ratio(), 1e6 %s samples by %.7g", kind, ratio),
            format_time(r$ours), "resample() by 147/160", format_time(r$others),
            sprintf("%.2fx the time", r$ratios))
  }
}

local({
  signals <- resample_signals()
  resample_scipy_rows(signals$x, signals$z)
  resample_file_rows(signals$x, signals$z)
  resample_stream_rows(signals$x)
  resample_ratio_rows(signals$x, signals$z)
})
