# simulate_ber() on worker processes, sourced by bench/run.R: one run of
# 160 batches (4 points of 40, every batch computed) on plan(multisession)
# with 2, 4 and 8 workers, against the same run on plan(sequential) in
# this process, and against the floor of any plan on this machine: as
# many R processes, each running its share of the batches alone from a
# stream of its own, with no futures (bench/ber-batches.R). Each plan's
# workers are started and warmed by a short run before they are timed; a
# round times every plan once.

# Cores that other work leaves free: the cores less the load average of
# the last minute (whose count includes this process's own work).
free_cores <- function() {
  load <- tryCatch(as.numeric(strsplit(readLines("/proc/loadavg"), " ")[[1]][[1]]),
                   error = function(e) NA_real_)
  cores <- parallel::detectCores()
  if (is.na(load)) cores else max(0L, floor(cores - load + 1))
}

ber_worker_rows <- function(workers = c(2L, 4L, 8L), times = 3L) {
  workers <- workers[workers <= parallel::detectCores()]
  taps <- pulse_taps(0.35, span = 10, sps = 8)
  qpsk <- psk(4, pi / 4)
  run <- function() {
    simulate_ber(qpsk, c(2, 4, 6, 8), taps, sps = 8, min_errors = 1e9, max_bits = 8e6,
                 batch_symbols = 1e5, seed = 1)
  }
  warm <- function() {
    simulate_ber(qpsk, c(2, 4, 6, 8), taps, sps = 8, max_bits = 1e6, batch_symbols = 1e4,
                 seed = 2)
  }
  # The floor: w processes of bench/ber-batches.R, started together once
  # all are loaded and warm; the seconds of the slowest.
  alone <- function(w) {
    folder <- tempfile("batches")
    dir.create(folder)
    on.exit(unlink(folder, recursive = TRUE))
    path <- function(what, i) file.path(folder, sprintf("%s%d", what, i))
    for (i in seq_len(w)) {
      system2(file.path(R.home("bin"), "Rscript"),
              c("bench/ber-batches.R", 160 %/% w, path("ready", i), file.path(folder, "go"),
                path("out", i)), wait = FALSE)
    }
    while (!all(file.exists(path("ready", seq_len(w))))) Sys.sleep(0.01)
    file.create(file.path(folder, "go"))
    while (!all(file.exists(path("out", seq_len(w))))) Sys.sleep(0.01)
    Sys.sleep(0.05)  # the last line written
    max(vapply(seq_len(w), function(i) as.numeric(readLines(path("out", i))), 0))
  }
  old <- future::plan()
  on.exit(future::plan(old))
  future::plan(future::sequential)
  expected <- run()
  seconds_of <- array(NA_real_, c(times, length(workers), 3),
                      list(NULL, workers, c("sequential", "multisession", "alone")))
  free <- matrix(NA_real_, times, length(workers))
  for (r in seq_len(times)) {
    future::plan(future::sequential)
    sequential <- seconds(run, 1)
    for (k in seq_along(workers)) {
      w <- workers[[k]]
      future::plan(future::multisession, workers = w)
      warm()
      free[r, k] <- free_cores()
      seconds_of[r, k, ] <- c(sequential, seconds(run, 1), alone(w))
      if (r == times && k == length(workers)) {
        stopifnot(identical(run(), expected))
      }
    }
  }
  for (k in seq_along(workers)) {
    w <- workers[[k]]
    s <- matrix(seconds_of[, k, ], times, dimnames = list(NULL, dimnames(seconds_of)[[3]]))
    efficiency <- s[, "sequential"] / s[, "multisession"] / w
    enough <- min(free[, k]) >= w
    case <- sprintf("simulate_ber(), 160 batches of 1e5 QPSK symbols, multisession, %d workers (%d of %d cores free)",
                    w, as.integer(min(free[, k])), parallel::detectCores())
    targeted <- w == 8L
    add_row(case, format_time(median(s[, "multisession"])), "plan(sequential)",
            format_time(median(s[, "sequential"])),
            sprintf("%s, %.2fx the throughput", format_spread(efficiency, " efficiency"),
                    median(s[, "sequential"] / s[, "multisession"])),
            if (targeted) ">= 0.80 efficiency" else "",
            if (targeted && enough) median(efficiency) >= 0.8 else NA)
    add_row(case, format_time(median(s[, "multisession"])),
            sprintf("%d processes, the batches alone", w),
            format_time(median(s[, "alone"])),
            format_spread(s[, "multisession"] / s[, "alone"], "x the time"))
  }
}

ber_worker_rows()
