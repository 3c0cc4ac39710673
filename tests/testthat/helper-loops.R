# Shared by the tests of the receiver's loops (test-timing.R,
# test-carrier.R, test-equalizer.R, test-receiver.R).

# Block lengths adding up to n: empty, single samples, a few, and long
# ones, in random order.
loop_cuts <- function(n) {
  pool <- c(0, 1, 2, 3, 7, 40, 333, 4096, 5000)
  cuts <- integer()
  while (sum(cuts) < n) cuts <- c(cuts, min(n - sum(cuts), sample(pool, 1)))
  c(0, cuts, 0)
}

# The loop's outputs over x cut into blocks of the given lengths: each
# output field joined, and the state after the last block. `step` runs one
# block, `fields` names its outputs and `state` the element of its result
# that is the new state.
run_cut <- function(step, loop, x, lengths, fields, state) {
  ends <- cumsum(lengths)
  pieces <- list()
  for (i in seq_along(lengths)) {
    out <- step(loop, x[seq_len(lengths[[i]]) + ends[[i]] - lengths[[i]]])
    pieces[[i]] <- out[fields]
    loop <- out[[state]]
  }
  joined <- lapply(stats::setNames(fields, fields),
                   function(f) do.call(c, lapply(pieces, `[[`, f)))
  c(joined, stats::setNames(list(loop), state))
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
