# One file job in a fresh R process, for bench/long-signals.R and
# bench/file-copy.R: the SigMF recording args[1] decimated by 4 with the
# taps in args[3] (an .rds file) into args[2], over args[4] ranges on a
# plan of args[5] workers (1: sequential). Prints the seconds it took, the
# process's resident memory before it and at its peak, and the most any
# worker's peak grew over the job, in MiB (0 without workers).
suppressPackageStartupMessages(library(tolmaven))
args <- commandArgs(TRUE)
ranges <- as.integer(args[[4]])
workers <- as.integer(args[[5]])
h <- readRDS(args[[3]])
if (workers > 1) future::plan(future::multisession, workers = workers)
memory <- function(field) {
  line <- grep(paste0("^", field, ":"), readLines("/proc/self/status"), value = TRUE)
  as.numeric(gsub("[^0-9]", "", line)) / 1024
}
# Each worker's process id and peak memory, as far as `workers` futures
# reach them.
worker_peaks <- function() {
  if (workers <= 1) return(c(none = 0))
  peaks <- future.apply::future_sapply(seq_len(workers), function(i) {
    line <- grep("^VmHWM:", readLines("/proc/self/status"), value = TRUE)
    c(Sys.getpid(), as.numeric(gsub("[^0-9]", "", line)) / 1024)
  })
  stats::setNames(peaks[2, ], peaks[1, ])
}
# A first small job, so that what loading and starting costs is not timed.
small <- tempfile()
write_sigmf(complex(real = 1:1000), small, datatype = "cf32_le")
upfirdn_sigmf(small, paste0(small, "-out"), h, down = 4, ranges = ranges)
before <- worker_peaks()
start_mb <- memory("VmRSS")
seconds <- system.time(upfirdn_sigmf(args[[1]], args[[2]], h, down = 4,
                                     ranges = ranges))[["elapsed"]]
peak_mb <- memory("VmHWM")
after <- worker_peaks()
common <- intersect(names(before), names(after))
cat(seconds, start_mb, peak_mb, max(0, after[common] - before[common]), "\n")
