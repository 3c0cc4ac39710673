# Long calls let R check for a user interrupt every millisecond or so. A
# time limit set by setTimeLimit() is checked at the same points, so it
# stands in for the user here: the call must stop with R's own error soon
# after the limit, leave nothing behind, and the next call must work.

test_that("a long call of each kernel stops at a time limit, and the next call works", {
  skip_on_cran()
  # The exported functions read a compact sequence of times without
  # expanding it, so it costs no memory; each element takes a sine at
  # least, a few nanoseconds at the very best, so the whole would take
  # seconds. The .Call routines take doubles as they are: their times are
  # fewer but so large that each sine needs a long argument reduction
  # (tens of nanoseconds). A result's pages are only touched as far as the
  # kernel gets.
  compact <- seq_len(2^29)
  large <- 1e15 * (1 + seq_len(2^26) / 2^26)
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
    t <- if (startsWith(name, "tolmaven_")) large else compact
    expect_stops_at_time_limit(function() kernel(t), name)
    expect_identical(kernel(compact[1:999]), kernel(as.double(1:999)))
  }
})

test_that("an interrupt handler sees an interrupt of a long call", {
  skip_on_cran()
  skip_on_os("windows")
  # A child R sends itself SIGINT while rcosine() runs: the handler of
  # tryCatch() must run then, not later in unrelated code.
  out <- run_in_child(c(
    "library(tolmaven)",
    "t <- seq_len(1e9)",
    "pid <- Sys.getpid()",
    "system(sprintf('(sleep 1; kill -INT %d) >/dev/null 2>&1 &', pid))",
    "start <- proc.time()[['elapsed']]",
    "got <- tryCatch({ rcosine(t, 0.35, 8); 'finished' },",
    "                interrupt = function(c) 'interrupted')",
    "cat(got, proc.time()[['elapsed']] - start < 10, rcosine(0, 0.35, 8), '\\n')"
  ))
  expect_identical(out, "interrupted TRUE 1 ")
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
