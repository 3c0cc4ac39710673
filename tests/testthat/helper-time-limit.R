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

# Expects call() to stop at a time limit with R's own error within a
# second, holding no memory afterwards. Callers size the call so that it
# would take many seconds uninterrupted on the fastest machine, so a kernel
# that ignores the limit fails; the stop needs only the next check, about a
# millisecond of work away, so however busy the machine a second is ample.
# The stopped call costs only its result's allocation, whose pages are
# touched only as far as the kernel got.
# Under valgrind (whose libraries it preloads) everything runs twenty to
# thirty times slower, the uninterrupted calls as much as the stop, so the
# second becomes thirty; under the address sanitizer (also preloaded),
# which maps and poisons the result's memory, a loaded machine once took
# 1.6 s, so the second becomes five.
expect_stops_at_time_limit <- function(call, name) {
  before <- used_mb()
  stopped <- under_time_limit(call, limit = 0.05)
  expect_s3_class(stopped$error, "error")
  expect_match(conditionMessage(stopped$error), "reached elapsed time limit")
  preloaded <- Sys.getenv("LD_PRELOAD")
  slowdown <- if (grepl("vgpreload", preloaded, fixed = TRUE)) 30
              else if (grepl("libasan", preloaded, fixed = TRUE)) 5
              else 1
  expect_lt(stopped$seconds, slowdown, label = paste(name, "stopped after"))
  expect_lt(used_mb() - before, 5)
}
