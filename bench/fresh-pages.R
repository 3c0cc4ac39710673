# Fresh pages, sourced by bench/run.R: where the time of a call that
# returns a new large result goes besides its kernel, call by call: the
# system's part (its system time, mostly mapping and zeroing the result's
# pages, and its page faults, counted by /proc/self/stat) and R's garbage
# collector (gc.time()). Each call's result is assigned to the same
# variable, as a loop over blocks of a signal does.

gc.time(TRUE)

# Minor page faults of this process so far (Linux; NA elsewhere).
page_faults <- function() {
  stat <- tryCatch(readLines("/proc/self/stat", warn = FALSE), error = function(e) "")
  fields <- strsplit(sub(".*\\) ", "", stat), " ")[[1]]
  if (length(fields) < 8) NA_real_ else as.numeric(fields[[8]])
}

# `calls` calls of f(), each result assigned over the last: per call its
# seconds, system seconds, seconds in the garbage collector and page
# faults.
call_costs <- function(f, calls) {
  for (i in 1:3) y <- f()
  t(vapply(seq_len(calls), function(i) {
    faults <- page_faults()
    gc_before <- gc.time()[[1]]
    before <- proc.time()
    start <- bench::hires_time()
    y <<- f()
    seconds <- as.numeric(bench::hires_time() - start)
    c(seconds = seconds, system = (proc.time() - before)[["sys.self"]],
      gc = gc.time()[[1]] - gc_before, faults = page_faults() - faults)
  }, numeric(4)))
}

fresh_page_rows <- function(native) {
  set.seed(2)
  calls <- max(40L, rounds)
  # Interpolation by 8 of 1e6 symbols: a 64 MB result.
  h <- rnorm(81)
  symbols <- sample(c(-1, 1), 1e6, TRUE)
  out <- numeric((length(symbols) - 1) * 8 + length(h))
  native$upfirdn_kernel(symbols, h, 8, 1, out)
  kernel <- median(replicate(5, seconds(function() native$upfirdn_kernel(symbols, h, 8, 1, out), 1)))
  costs <- call_costs(function() upfirdn(symbols, h, up = 8), calls)
  collected <- costs[, "gc"] > 0
  case <- sprintf("upfirdn(), 1e6 symbols, 81 taps, up = 8, 64 MB result, %d calls into one variable", calls)
  for (with_gc in c(TRUE, FALSE)) {
    part <- costs[collected == with_gc, , drop = FALSE]
    if (nrow(part) == 0) next
    which <- sprintf("%s: %d calls %s a collection", case, nrow(part),
                     if (with_gc) "with" else "without")
    time <- median(part[, "seconds"])
    add_row(which, format_time(time), "its kernel, result allocated once", format_time(kernel),
            sprintf("%.2fx the kernel", time / kernel))
    add_row(which, format_time(time), "R's garbage collector, a call",
            format_time(median(part[, "gc"])), sprintf("%.2f of the time", median(part[, "gc"]) / time))
    add_row(which, format_time(time),
            sprintf("system time (%.0f page faults), a call", median(part[, "faults"])),
            format_time(mean(part[, "system"])),
            sprintf("%.2f of the time", mean(part[, "system"]) / time))
  }

  # A convolution of 64 taps at 1e5 and 1e6 samples, whose 0.8 and 8 MB
  # results lie on either side of the huge pages' 4 MB: the call's time a
  # sample against its kernel's into a result allocated once.
  for (n in c(1e5, 1e6)) {
    x <- rnorm(n)
    h <- rnorm(64)
    out <- numeric(n + 63)
    native$conv_kernel(x, h, out)
    kernel <- median(replicate(9, seconds(function() native$conv_kernel(x, h, out), 1)))
    costs <- call_costs(function() upfirdn(x, h), calls)
    per_sample <- function(s) sprintf("%.2f ns a sample", s / n * 1e9)
    time <- median(costs[, "seconds"])
    case <- sprintf("upfirdn(), %s x 64, %s MB result, %d calls into one variable",
                    format(n, scientific = TRUE), format(8 * n / 1e6), calls)
    add_row(case, per_sample(time), "its kernel, result allocated once", per_sample(kernel),
            sprintf("%.2fx the kernel", time / kernel))
    add_row(case, per_sample(time),
            sprintf("system time (%.0f page faults), a call", median(costs[, "faults"])),
            per_sample(mean(costs[, "system"])),
            sprintf("%.2f of the time", mean(costs[, "system"]) / time))
    add_row(case, per_sample(time), "R's garbage collector, a call",
            per_sample(median(costs[, "gc"])), sprintf("%.2f of the time", median(costs[, "gc"]) / time))
  }
}

fresh_page_rows(native)
