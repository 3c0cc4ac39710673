# Every exported function that takes a long vector, on 1e8 elements of
# double and integer input (upfirdn() logical and complex too; more
# elements where a call is seen to be too short for a signal to find it
# running), and the long calls on recordings, spectra, resampling and
# error rates: 20 calls each, interrupted by SIGINT at random times while
# they run, must each stop within 0.5 s of the signal, leave R's memory as
# it was (within 5 MiB) and leave the recordings' folder as it was (the
# calls that write leave the older output in place and no file behind).
# Several minutes; Unix only (the signals come from a fork).
trials <- system2(file.path(R.home("bin"), "Rscript"),
                  c("--vanilla", "tests/testthat/fixtures/interrupt-trials.R",
                    "1e8", "20", "19", ".", "."),
                  stdout = TRUE)
got <- utils::read.table(text = trials, col.names = c("call", "type", "interrupted",
                                                      "latency", "held", "intact"))
print(got, row.names = FALSE)
bad <- got$interrupted < 20 | got$latency >= 0.5 | got$held >= 5 |
  got$intact < got$interrupted
if (any(bad) || nrow(got) == 0) {
  stop("calls that were not interrupted 20 times, stopped late, held memory or ",
       "changed the recordings: ", paste(got$call[bad], got$type[bad], collapse = ", "),
       call. = FALSE)
}
cat("every call stopped within 0.5 s of each of 20 interrupts, holding nothing",
    "and leaving the recordings as they were\n")
