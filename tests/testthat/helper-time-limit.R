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
