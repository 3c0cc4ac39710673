# One worker of the floor of bench/ber-workers.R: `batches` batches of the
# error-rate simulation's link alone, timed once `go` exists, so that all
# the workers start together. Rscript bench/ber-batches.R BATCHES READY GO
# OUT writes READY once it is loaded and warm, then the seconds of its
# batches to OUT.
args <- commandArgs(TRUE)
suppressPackageStartupMessages(library(tolmaven))
taps <- pulse_taps(0.35, span = 10, sps = 8)
link <- list(constellation = psk(4, pi / 4), taps = taps, sps = 8L, n_symbols = 100000L)
set.seed(as.integer(Sys.getpid()), kind = "L'Ecuyer-CMRG", normal.kind = "Inversion",
         sample.kind = "Rejection")
invisible(tolmaven:::ber_batch(link, 6))
file.create(args[[2]])
while (!file.exists(args[[3]])) Sys.sleep(0.005)
start <- bench::hires_time()
for (b in seq_len(as.integer(args[[1]]))) tolmaven:::ber_batch(link, 6)
writeLines(format(as.numeric(bench::hires_time() - start), digits = 9), args[[4]])
