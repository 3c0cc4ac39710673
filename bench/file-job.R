# One file job in a fresh R process, for bench/long-signals.R: the SigMF
# recording args[1] decimated by 4 with the taps in args[3] (an .rds file)
# into args[2], over args[4] ranges on a plan of args[5] workers (1:
# sequential). Prints the seconds it took and the process's resident
# memory before it and at its peak, in MiB.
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
# A first small job, so that what loading and starting costs is not timed.
small <- tempfile()
write_sigmf(complex(real = 1:1000), small, datatype = "cf32_le")
upfirdn_sigmf(small, paste0(small, "-out"), h, down = 4, ranges = ranges)
start_mb <- memory("VmRSS")
seconds <- system.time(upfirdn_sigmf(args[[1]], args[[2]], h, down = 4,
                                     ranges = ranges))[["elapsed"]]
cat(seconds, start_mb, memory("VmHWM"), "\n")
