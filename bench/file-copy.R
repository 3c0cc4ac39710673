# The file job against a copy of its recording, sourced by bench/run.R: a
# cf32_le recording of 1 GiB (in a temporary folder, deleted afterwards)
# decimated by 4 with 101 taps, sequentially and over four ranges on
# plan(multisession, workers = 4), each job in a fresh R process
# (bench/file-job.R, which times the job alone), against `cp` of the data
# file, all with the recording in the page cache. Rounds interleave the
# copy and the jobs; the copy and the outputs are removed after each.

# A cf32_le recording of `samples` samples in folder, read once so that it
# is in the page cache.
make_recording <- function(folder, samples) {
  path <- file.path(folder, "recording")
  write_sigmf(complex(), path, datatype = "cf32_le", sample_rate = 1e6)
  chunk <- rnorm(2^22)
  con <- file(paste0(path, ".sigmf-data"), "ab")
  for (i in seq_len(2 * samples / length(chunk))) writeBin(chunk * i, con, size = 4)
  close(con)
  system2("cat", shQuote(paste0(path, ".sigmf-data")), stdout = FALSE)
  path
}

# Seconds of `cp` of the recording's data file to a new file, removed after.
copy_seconds <- function(input) {
  copy <- paste0(input, "-copy")
  on.exit(unlink(copy))
  system.time(system2("cp", shQuote(c(paste0(input, ".sigmf-data"), copy))))[["elapsed"]]
}

# bench/file-job.R on the recording with the tolmaven of library `lib` (""
# for the one this process finds): seconds, memory at the start and at the
# peak, and the most a worker's peak grew (MiB).
copy_file_job <- function(input, taps, ranges, workers, lib = "") {
  output <- paste0(input, "-out")
  on.exit(unlink(paste0(output, c(".sigmf-meta", ".sigmf-data"))))
  line <- system2(file.path(R.home("bin"), "Rscript"),
                  c("bench/file-job.R", shQuote(c(input, output, taps)), ranges, workers),
                  stdout = TRUE, env = if (nzchar(lib)) paste0("R_LIBS=", shQuote(lib)))
  as.numeric(strsplit(trimws(tail(line, 1)), " ")[[1]])
}

# `times` rounds, each of cp and, for each library of `libs` in turn, the
# sequential job and the job on four workers. A list by library of
# matrices, a row a round: cp's seconds before the library's jobs, then
# each job's four figures (columns one1 .. one4, four1 .. four4).
copy_rounds <- function(times, libs) {
  folder <- tempfile("tolmaven-copy-")
  dir.create(folder)
  on.exit(unlink(folder, recursive = TRUE))
  input <- make_recording(folder, 2^27)
  set.seed(2)
  taps <- file.path(folder, "taps.rds")
  saveRDS(rnorm(101), taps)
  rounds <- lapply(seq_len(times), function(round) {
    lapply(libs, function(lib) {
      c(cp = copy_seconds(input), one = copy_file_job(input, taps, 1, 1, lib),
        four = copy_file_job(input, taps, 4, 4, lib))
    })
  })
  lapply(seq_along(libs), function(k) do.call(rbind, lapply(rounds, `[[`, k)))
}

# The rows of each library of `libs` (named for the rows; "" the installed
# package): each job's time against cp's in its rounds, and its memory.
copy_rows <- function(libs = c(tolmaven = ""), times = max(7L, rounds %/% 2L)) {
  by_lib <- copy_rounds(times, libs)
  for (k in seq_along(libs)) {
    r <- by_lib[[k]]
    for (job in list(c("one", "sequential"), c("four", "4 ranges on plan(multisession, workers = 4)"))) {
      at <- function(i) r[, paste0(job[[1]], i)]
      ratios <- at(1) / r[, "cp"]
      case <- sprintf("%supfirdn_sigmf(), 1 GiB cf32_le, 101 taps, down = 4, %s",
                      if (length(libs) > 1) paste0(names(libs)[[k]], ": ") else "", job[[2]])
      four <- job[[1]] == "four"
      add_row(case, format_time(median(at(1))), "cp of the data file, in the page cache",
              format_time(median(r[, "cp"])), format_spread(ratios, "x its time"),
              if (four) "<= 1.5x its time" else "", if (four) median(ratios) <= 1.5 else NA)
      grown <- max(at(3) - at(2), at(4))
      add_row(paste0(case, ": peak memory"), sprintf("%.0f MiB more", grown),
              "memory at the start", sprintf("%.0f MiB", median(at(2))),
              sprintf("+%.0f MiB", grown), "< 16 MiB more", grown < 16)
    }
  }
}

copy_rows()
