# Shared by the tests of long calls stopped by a time limit or an
# interrupt (test-interrupts.R, test-upfirdn.R, test-upfirdn-fft.R,
# test-native-api.R, test-jobs.R, test-receiver.R, and the trials of
# fixtures/interrupt-trials.R).
#
# The rule for every such test: the stop is certain on any machine,
# however fast or busy. No call is sized by a guess of how long it takes
# (kernels get faster). Either the stop comes at a point the call is known
# to reach (a progress update the test catches, a signal sent once the
# call is running), or the test sees whether the call was still running
# when the limit came and, when it was not, grows the call and runs it
# again (expect_stops_at_time_limit() below). What a test bounds is how
# soon a call stops once the limit has come, never how long a call takes.

# Runs call() under an elapsed-time limit of `limit` seconds: the error it
# stopped with (NULL when none came), whether call() returned, and the
# seconds until it returned or stopped. The limit is lifted inside the
# tryCatch() as soon as call() returns: a call that returns just as its
# limit comes must not meet the limit in this helper's own code outside
# it. (A limit that stops R lifts itself.)
under_time_limit <- function(call, limit) {
  returned <- FALSE
  setTimeLimit(elapsed = limit, transient = TRUE)
  on.exit(setTimeLimit(elapsed = Inf))
  start <- proc.time()[["elapsed"]]
  error <- tryCatch({
    call()
    setTimeLimit(elapsed = Inf)
    returned <- TRUE
    NULL
  }, error = identity)
  list(error = error, returned = returned, seconds = proc.time()[["elapsed"]] - start)
}

# How many times the allowed latencies are stretched: under valgrind
# (whose libraries it preloads) everything runs twenty to thirty times
# slower; under the address sanitizer (also preloaded), which maps and
# poisons a result's memory, a loaded machine once took 1.6 s to stop.
checker_slowdown <- function() {
  preloaded <- Sys.getenv("LD_PRELOAD")
  if (grepl("vgpreload", preloaded, fixed = TRUE)) 30
  else if (grepl("libasan", preloaded, fixed = TRUE)) 5
  else 1
}

# The call made by call_of(size) run under a time limit of `limit`
# seconds, its size multiplied by `factor` from `size` on for as long as
# the call returns: a call that returned was too short to be stopped, and
# is tried again larger. A call that returned more than `latency` seconds
# after the limit ran on past it, which fails the test, as does a size
# beyond `most` without a stop. call_of(size) makes its inputs before it
# returns the call, so that they are not part of what is stopped. The
# stopped run (as under_time_limit() gives it), with its size and the MiB
# that R's objects held more after it than before it.
stopped_at_time_limit <- function(call_of, size, limit = 0.05, factor = 4,
                                  most = Inf, latency = checker_slowdown()) {
  repeat {
    call <- call_of(size)
    before <- used_mb()
    run <- under_time_limit(call, limit)
    run$held <- used_mb() - before
    run$size <- size
    if (!run$returned) return(run)
    rm(call)
    if (run$seconds > limit + latency) {
      stop(sprintf("a call of size %g ran %.2f s, past its time limit of %g s",
                   size, run$seconds, limit), call. = FALSE)
    }
    size <- size * factor
    if (size > most) {
      stop(sprintf("calls up to size %g all returned before their time limit", most),
           call. = FALSE)
    }
  }
}

# Expects the call made by call_of(size) (see stopped_at_time_limit()) to
# stop at a time limit with R's own error, within a second of the limit
# (the checks come about every millisecond of work, and R reads the clock
# at them every few hundredths of a second, so however busy the machine a
# second is ample), holding no memory afterwards: a stopped call costs only its result's allocation, whose
# pages are touched only as far as the kernel got. The size it stopped at.
expect_stops_at_time_limit <- function(call_of, size, name, limit = 0.05, ...) {
  stopped <- stopped_at_time_limit(call_of, size, limit, ...)
  expect_s3_class(stopped$error, "error")
  expect_match(conditionMessage(stopped$error), "reached elapsed time limit", info = name)
  expect_lt(stopped$seconds - limit, checker_slowdown(), label = paste(name, "stopped after"))
  expect_lt(stopped$held, 5, label = paste(name, "held MiB"))
  invisible(stopped$size)
}

# Runs call() with a user interrupt already pending: the process sends
# itself SIGINT while R's checks for an interrupt are suspended, so R acts
# on it at the first check that call() reaches (the loops check before
# every range of samples, the first included; R's evaluator checks every
# thousand or so steps), however fast or loaded the machine. Unix only:
# Windows has no SIGINT to send. An interrupt that call() never reached is
# taken by a loop of R before the checks resume, so that it stops nothing
# else. Returns "interrupted" or "finished", and the MiB that R's objects
# hold afterwards more than before.
interrupted_at_first_check <- function(call) {
  before <- used_mb()
  outcome <- suspendInterrupts({
    tools::pskill(Sys.getpid(), tools::SIGINT)
    result <- tryCatch({
      allowInterrupts(call())
      "finished"
    }, interrupt = function(condition) "interrupted")
    if (result == "finished") {
      tryCatch(allowInterrupts(for (i in seq_len(1e5)) NULL),
               interrupt = function(condition) NULL)
    }
    result
  })
  list(outcome = outcome, held = used_mb() - before)
}

expect_stops_at_first_check <- function(call, name) {
  stopped <- interrupted_at_first_check(call)
  expect_identical(stopped$outcome, "interrupted", info = name)
  expect_lt(stopped$held, 5, label = paste(name, "MiB held"))
}
