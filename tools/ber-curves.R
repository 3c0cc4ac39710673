# The error-rate curves that the vignette "A link from bits to bit errors"
# shows: QPSK and 16-QAM through square-root raised-cosine filters (roll-off
# 0.35, span 10, 8 samples per symbol), down to a bit error rate of about
# 1e-6, and QPSK's last two points again with filters of span 30, on a
# multisession plan. Writes vignettes/ber-curves.csv, with the
# run's time and worker count in its first lines. Run from the package root
# with tolmaven installed (make ber-curves); an argument sets the number of
# workers (8 by default).
suppressPackageStartupMessages(library(tolmaven))

workers <- as.integer(commandArgs(TRUE)[1])
if (is.na(workers)) workers <- 8L
future::plan(future::multisession, workers = workers)

taps <- pulse_taps(0.35, span = 10, sps = 8)
long_taps <- pulse_taps(0.35, span = 30, sps = 8)
links <- list(
  list(name = "QPSK", constellation = psk(4, pi / 4), ebn0_db = c(0:10, 10.5), taps = taps),
  list(name = "16-QAM", constellation = qam(16), ebn0_db = c(seq(0, 14, by = 2), 14.5),
       taps = taps),
  list(name = "QPSK, span 30", constellation = psk(4, pi / 4), ebn0_db = 9:10,
       taps = long_taps)
)
start <- Sys.time()
tables <- lapply(links, function(link) {
  result <- simulate_ber(link$constellation, link$ebn0_db, link$taps, sps = 8,
                         min_errors = 200, max_bits = 4e8, batch_symbols = 1e5,
                         seed = 2026)
  cbind(link = link$name, as.data.frame(unclass(result)[c(
    "ebn0_db", "bits", "errors", "ber", "lower", "upper", "theory")]))
})
elapsed <- as.numeric(Sys.time() - start, units = "secs")
future::plan(future::sequential)

out <- "vignettes/ber-curves.csv"
writeLines(c(
  sprintf("# Made by tools/ber-curves.R in %.0f s on %d multisession workers (%d cores), %s.",
          elapsed, workers, parallel::detectCores(), R.version.string),
  "# simulate_ber(..., taps = pulse_taps(0.35, span = 10 or 30, sps = 8), sps = 8, min_errors = 200, max_bits = 4e8, batch_symbols = 1e5, seed = 2026)"),
  out)
suppressWarnings(utils::write.table(do.call(rbind, tables), out, sep = ",",
                                    row.names = FALSE, append = TRUE))
cat(readLines(out, 1), "\n")
