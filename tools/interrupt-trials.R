# Every exported function that takes a long vector, on 1e8 elements of
# double and integer input (upfirdn() logical and complex too; more
# elements where a call is seen to be too short for a signal to find it
# running): 20 calls each, interrupted by SIGINT at random times while
# they run, must each stop within 0.5 s of the signal and leave R's memory
# as it was (within 5 MiB). Several minutes; Unix only (the signals come
# from a fork).
trials <- system2(file.path(R.home("bin"), "Rscript"),
                  c("--vanilla", "tests/testthat/fixtures/interrupt-trials.R",
                    "1e8", "20", "19", ".", "."),
                  stdout = TRUE)
got <- utils::read.table(text = trials, col.names = c("call", "type", "interrupted",
                                                      "latency", "held"))
print(got, row.names = FALSE)
bad <- got$interrupted < 20 | got$latency >= 0.5 | got$held >= 5
if (any(bad) || nrow(got) == 0) {
  stop("calls that were not interrupted 20 times, stopped late or held memory: ",
       paste(got$call[bad], got$type[bad], collapse = ", "), call. = FALSE)
}
cat("every call stopped within 0.5 s of each of 20 interrupts, holding nothing\n")
