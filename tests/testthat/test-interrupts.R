# Long calls let R check for a user interrupt every millisecond or so. A
# time limit set by setTimeLimit() is checked at the same points, so it
# stands in for the user here: the call must stop with R's own error soon
# after the limit, leave nothing behind, and the next call must work.

test_that("a long call of each kernel stops at a time limit, and the next call works", {
  skip_on_cran()
  # The exported functions read a compact sequence of times without
  # expanding it, so it costs no memory. The .Call routines take doubles as
  # they are: their times are so large that each sine needs a long
  # argument reduction. A result's pages are only touched as far as the
  # kernel gets. Each grows until it is stopped.
  compact <- function(n) seq_len(n)
  large <- function(n) 1e15 * (1 + seq_len(n) / n)
  kernels <- list(
    rcosine = function(t) rcosine(t, 0.35, 8),
    sqrtrcosine = function(t) sqrtrcosine(t, 0.35, 8),
    sinc = sinc,
    tolmaven_rcosine = function(t) call_rcosine(t, 0.35, 8),
    tolmaven_sqrtrcosine = function(t) call_sqrtrcosine(t, 0.35, 8),
    tolmaven_sinc = call_sinc
  )
  for (name in names(kernels)) {
    kernel <- kernels[[name]]
    times <- if (startsWith(name, "tolmaven_")) large else compact
    call_of <- function(n) {
      t <- times(n)
      function() kernel(t)
    }
    expect_stops_at_time_limit(call_of, 2^16, name, most = 2^34)
    expect_identical(kernel(compact(999)), kernel(as.double(1:999)))
  }
})

test_that("an interrupt handler sees an interrupt of a long call", {
  skip_on_cran()
  skip_on_os("windows")
  # A child R has a fork send it SIGINT 10 ms after rcosine() has begun:
  # the handler of tryCatch() must run then, not later in unrelated code.
  # A call that returned first (the handler then sees `returned`) is tried
  # again on four times the times, until one is interrupted.
  out <- run_in_child(c(
    "library(tolmaven)",
    "pid <- Sys.getpid()",
    "for (n in 4^(8:13)) {",
    "  go <- tempfile()",
    "  sender <- parallel::mcparallel({",
    "    while (!file.exists(go)) Sys.sleep(0.001)",
    "    Sys.sleep(0.01)",
    "    tools::pskill(pid, tools::SIGINT)",
    "  })",
    "  returned <- FALSE",
    "  got <- tryCatch({",
    "    file.create(go)",
    "    rcosine(seq_len(n), 0.35, 8)",
    "    returned <- TRUE",
    "    Sys.sleep(30)",
    "    'finished'",
    "  }, interrupt = function(c) if (returned) 'after the call' else 'interrupted')",
    "  parallel::mccollect(sender)",
    "  if (got == 'interrupted') break",
    "}",
    "cat(got, rcosine(0, 0.35, 8), '\\n')"
  ))
  expect_identical(out, "interrupted 1 ")
})

test_that("an interrupt stops upfirdn(), eye_diagram() and spectrogram() soon, for every input type, and leaves nothing held", {
  skip_on_cran()
  skip_on_os("windows")
  # Integer and logical signals are converted to doubles first, which must
  # stop at an interrupt too; eye_diagram() copies traces of twice the
  # signal's size; spectrogram() transforms segments, holding FFTW's plan
  # and buffers. Bounds for a busy machine: the checks come every
  # millisecond or so of work.
  got <- interrupt_trials(2e7, trials = 4, calls = "^(upfirdn|eye_diagram|spectrogram)$")
  expect_setequal(paste(got$call, got$type),
                  c(paste("upfirdn", c("double", "integer", "logical", "complex")),
                    paste("eye_diagram", c("double", "integer")),
                    paste("spectrogram", c("double", "integer", "complex"))))
  expect_true(all(got$interrupted == 4),
              label = paste(got$call, got$type, got$interrupted, collapse = ", "))
  expect_true(all(got$latency < 0.5), label = paste(got$latency, collapse = " "))
  expect_true(all(got$held < 5), label = paste(got$held, collapse = " "))
})
