# Long signals, sourced by bench/run.R: the file job on a 2 GiB recording
# made here (in a temporary folder, deleted afterwards): its memory, its
# throughput against upfirdn() of samples held in memory, and four workers
# against one. Each file job runs in a fresh R process (bench/file-job.R),
# whose peak resident memory is then its own. The stateful filter has
# bench/stream.R.

# A cf32_le recording of 2^28 samples (2 GiB) in folder.
make_big_recording <- function(folder) {
  path <- file.path(folder, "big")
  write_sigmf(complex(), path, datatype = "cf32_le", sample_rate = 1e6)
  chunk <- rnorm(2^24)
  con <- file(paste0(path, ".sigmf-data"), "ab")
  on.exit(close(con))
  for (i in 1:32) writeBin(chunk * i, con, size = 4)
  path
}

# bench/file-job.R on the recording: seconds, start and peak memory (MiB).
file_job <- function(input, taps, ranges, workers) {
  output <- paste0(input, "-out")
  on.exit(unlink(paste0(output, c(".sigmf-meta", ".sigmf-data"))))
  line <- system2(file.path(R.home("bin"), "Rscript"),
                  c("bench/file-job.R", input, output, taps, ranges, workers),
                  stdout = TRUE)
  as.numeric(strsplit(trimws(tail(line, 1)), " ")[[1]])
}

file_rows <- function() {
  folder <- tempfile("tolmaven-bench-")
  dir.create(folder)
  on.exit(unlink(folder, recursive = TRUE))
  input <- make_big_recording(folder)
  samples <- 2^28
  set.seed(2)
  h <- rnorm(101)
  taps <- file.path(folder, "taps.rds")
  saveRDS(h, taps)
  jobs <- lapply(1:3, function(round) {
    list(one = file_job(input, taps, 1, 1), four = file_job(input, taps, 4, 4))
  })
  if (nzchar(Sys.getenv("BENCH_VERBOSE"))) str(jobs)
  one <- sapply(jobs, function(j) j$one)
  four <- sapply(jobs, function(j) j$four)
  job_seconds <- median(one[1, ])
  grown <- max(one[3, ] - one[2, ])
  add_row("upfirdn_sigmf(), 2 GiB cf32_le, 101 taps, down = 4: peak memory",
          sprintf("%.0f MiB more", grown), "memory at the start",
          sprintf("%.0f MiB", median(one[2, ])), sprintf("+%.0f MiB", grown),
          "< 300 MiB more", grown < 300)

  # upfirdn() in memory on the recording's first 2^25 samples (512 MiB as
  # complex doubles), with and without reading them.
  held <- 2^25
  read_time <- median(replicate(3, system.time(read_sigmf(input, 0, held))[["elapsed"]]))
  x <- read_sigmf(input, 0, held)
  filter_time <- median(replicate(5, system.time(
    upfirdn(x, h, down = 4))[["elapsed"]]))
  rate <- function(n, s) sprintf("%.0f M samples/s", n / s / 1e6)
  ratio <- (samples / job_seconds) / (held / filter_time)
  add_row("upfirdn_sigmf(), 2 GiB cf32_le, 101 taps, down = 4: throughput",
          rate(samples, job_seconds), "upfirdn() of samples held in memory",
          rate(held, filter_time), sprintf("%.2fx its throughput", ratio),
          ">= 0.7x its throughput", ratio >= 0.7)
  ratio <- (samples / job_seconds) / (held / (read_time + filter_time))
  add_row("upfirdn_sigmf(), 2 GiB cf32_le, 101 taps, down = 4: throughput",
          rate(samples, job_seconds), "read_sigmf(), then upfirdn()",
          rate(held, read_time + filter_time), sprintf("%.2fx its throughput", ratio))

  speedup <- job_seconds / median(four[1, ])
  add_row(sprintf("upfirdn_sigmf(), 2 GiB, 4 ranges on plan(multisession, workers = 4), %d cores",
                  parallel::detectCores()),
          format_time(median(four[1, ])), "one range, sequential", format_time(job_seconds),
          sprintf("%.2fx the throughput", speedup), ">= 2.5x the throughput",
          speedup >= 2.5)
}

file_rows()
