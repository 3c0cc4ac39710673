# Shared by the tests of long calls (test-interrupts.R, test-upfirdn.R).

# Runs call() under an elapsed-time limit of `limit` seconds; the error it
# stopped with (or NULL) and the seconds it took.
under_time_limit <- function(call, limit) {
  setTimeLimit(elapsed = limit, transient = TRUE)
  on.exit(setTimeLimit(elapsed = Inf))
  start <- proc.time()[["elapsed"]]
  error <- tryCatch({
    call()
    NULL
  }, error = identity)
  list(error = error, seconds = proc.time()[["elapsed"]] - start)
}

# Expects call(x) to stop at a time limit with R's own error well before
# it would have finished (timed on a twentieth of x), holding no memory
# afterwards.
expect_stops_at_time_limit <- function(call, x, name) {
  whole <- 20 * system.time(call(x[seq_len(length(x) / 20)]))[["elapsed"]]
  before <- used_mb()
  stopped <- under_time_limit(function() call(x), limit = 0.02)
  expect_s3_class(stopped$error, "error")
  expect_match(conditionMessage(stopped$error), "reached elapsed time limit")
  expect_lt(stopped$seconds, whole / 2, label = paste(name, "stopped after"))
  expect_lt(used_mb() - before, 5)
}
