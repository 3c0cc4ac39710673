# What every loop owes as a stream: a copy and a state saved in another
# session continue as the loop would have, and an interrupt stops it
# holding nothing.

# Each loop with a signal it takes, for the tests of every loop.
every_loop <- function() {
  set.seed(63)
  qpsk <- psk(4, pi / 4)
  symbols <- modulate(rbinom(2 * 3000, 1, 0.5), qpsk)
  shaped <- add_noise(impaired_signal(symbols, sps = 4, delay = 0.4, frequency = 1e-4)$x,
                      esn0_db = 20, sps = 4)
  list(
    timing = list(state = timing_sync(4, instant = 20), x = shaped, step = timing_block,
                  fields = c("y", "timing"), result = "sync"),
    carrier = list(state = carrier_sync(qpsk, preamble = symbols[1:100]),
                   x = add_noise(symbols * exp(0.3i), esn0_db = 20), step = carrier_block,
                   fields = c("y", "phase", "frequency"), result = "sync"),
    equalizer = list(state = equalizer(qpsk, training = symbols[1:100]),
                     x = add_noise(upfirdn(symbols, c(1, 0.2i))[1:3000], esn0_db = 20),
                     step = equalize_block, fields = c("y", "error"), result = "equalizer")
  )
}

test_that("every loop's state copies, and resumes from saveRDS() in another session", {
  loops <- every_loop()
  files <- tempfile(c("first", "rest", "resumed"), fileext = ".rds")
  on.exit(unlink(files))
  firsts <- list()
  for (name in names(loops)) {
    loop <- loops[[name]]
    whole <- loop$step(loop$state, loop$x)
    half <- length(loop$x) %/% 2
    first <- loop$step(loop$state, loop$x[1:half])
    # A copy continues on its own; the state passed in is unchanged.
    copy <- first[[loop$result]]
    again <- loop$step(copy, loop$x[-(1:half)])
    expect_identical(loop$step(loop$state, loop$x), whole, info = name)
    for (field in loop$fields) {
      expect_identical_bits(c(first[[field]], again[[field]]), whole[[field]],
                            paste(name, field))
    }
    firsts[[name]] <- list(first = first, rest = loop$x[-(1:half)], whole = whole)
  }
  saveRDS(lapply(firsts, function(f) f$first), files[[1]])
  saveRDS(lapply(firsts, function(f) f$rest), files[[2]])
  run_in_child(c(
    "args <- commandArgs(TRUE)",
    "firsts <- readRDS(args[[1]])",
    "rests <- readRDS(args[[2]])",
    "steps <- list(timing = tolmaven::timing_block, carrier = tolmaven::carrier_block,",
    "              equalizer = tolmaven::equalize_block)",
    "states <- c(timing = 'sync', carrier = 'sync', equalizer = 'equalizer')",
    "out <- lapply(names(steps), function(n) steps[[n]](firsts[[n]][[states[[n]]]], rests[[n]]))",
    "saveRDS(setNames(out, names(steps)), args[[3]])"),
    args = files)
  resumed <- readRDS(files[[3]])
  for (name in names(loops)) {
    for (field in loops[[name]]$fields) {
      expect_identical_bits(c(firsts[[name]]$first[[field]], resumed[[name]][[field]]),
                            firsts[[name]]$whole[[field]], paste(name, field))
    }
    result <- loops[[name]]$result
    expect_identical(resumed[[name]][[result]], firsts[[name]]$whole[[result]], info = name)
  }
})

test_that("an interrupt stops every loop, holding nothing, and the state goes on as before", {
  skip_on_cran()
  skip_on_os("windows")
  # The pending interrupt stops nothing that does not check for one. R's
  # evaluator checks too, once in about a thousand steps, so a short call
  # may meet that check by chance; of a few tries one must finish.
  outcomes <- vapply(1:5, function(i) interrupted_at_first_check(function() sum(1:10))$outcome, "")
  expect_true("finished" %in% outcomes, label = paste(outcomes, collapse = " "))
  for (loop in every_loop()) {
    before <- loop$step(loop$state, loop$x)
    expect_stops_at_first_check(function() loop$step(loop$state, loop$x), class(loop$state))
    expect_identical(loop$step(loop$state, loop$x), before)
  }
})

test_that("every loop stops within half a second of a time limit, holding nothing", {
  skip_on_cran()
  # The same checks for an interrupt, timed: each loop runs on its signal
  # repeated until a call is long enough to be stopped at 0.05 s (a call
  # that returned first is grown and run again), and must stop within
  # 0.5 s of the limit (stretched under a memory checker).
  for (name in names(every_loop())) {
    loop <- every_loop()[[name]]
    call_of <- function(size) {
      x <- rep_len(loop$x, size)
      function() loop$step(loop$state, x)
    }
    stopped <- stopped_at_time_limit(call_of, 2^16, most = 2^26)
    expect_match(conditionMessage(stopped$error), "reached elapsed time limit", info = name)
    expect_lt(stopped$seconds - 0.05, 0.5 * checker_slowdown(), label = paste(name, "stopped after"))
    expect_lt(stopped$held, 5, label = paste(name, "held MiB"))
  }
})
