# Both pulse kernels share one parameter frame; each test runs both.
pulse_entries <- list(rcosine = call_rcosine, sqrtrcosine = call_sqrtrcosine)
pulse_functions <- list(rcosine = rcosine, sqrtrcosine = sqrtrcosine)

test_that("rejected pulse parameters give the rejection result c(0)", {
  rejected <- list(
    list(alpha = numeric(0), T = 4), list(alpha = c(0.5, 0.5), T = 4),
    list(alpha = 0.5, T = numeric(0)), list(alpha = 0.5, T = c(4, 4)),
    list(alpha = -0.1, T = 4), list(alpha = 1 + .Machine$double.eps, T = 4),
    list(alpha = 0.5, T = 0), list(alpha = 0.5, T = -3),
    list(alpha = 0.5, T = -0), list(alpha = NaN, T = -1)
  )
  for (kernel in pulse_entries) {
    for (p in rejected) {
      expect_identical(kernel(c(0, 1, 2), p$alpha, p$T), 0)
      expect_identical(kernel(numeric(0), p$alpha, p$T), 0)
    }
  }
})

test_that("the edges of the parameter ranges are accepted", {
  for (kernel in pulse_entries) {
    expect_identical(kernel(numeric(0), 0.5, 4), numeric(0))
    for (alpha in c(0, -0, 1, NaN)) expect_length(kernel(c(0, 1, 3), alpha, 4), 3)
    expect_length(kernel(1:5, 0.5, 1), 5)
  }
})

test_that("a fractional period acts as its truncation", {
  t <- c(-9, -4, -1, 0, 0.5, 1, 3, 4, 6, 8, 9, 8 / 0.7, 2 / 0.35)
  for (kernel in pulse_entries) {
    expect_identical(kernel(t, 0.35, 4.7), kernel(t, 0.35, 4))
    expect_identical(kernel(t, 0.35, 8.9), kernel(t, 0.35, 8))
  }
})

test_that("a NaN period gives NaN everywhere but at time zero", {
  for (kernel in pulse_entries) {
    value <- kernel(c(0, 1, 4, -4, 2^31, 0.5), 0.5, NaN)
    expect_identical(value[-1], rep(NaN, 5))
    expect_identical(value[1], kernel(0, 0.5, 4))
  }
})

test_that("inputs are left as they were and results carry no attributes", {
  t <- c(a = 0, b = 1.5, c = 3)
  dim(t) <- 3L
  alpha <- c(roll = 0.35)
  T <- structure(4, units = "samples")
  copies <- list(t, alpha, T)
  for (name in names(pulse_entries)) {
    expect_null(attributes(pulse_entries[[name]](t, alpha, T)))
    expect_identical(list(t, alpha, T), copies)
  }
})

test_that("a call allocates its result and nothing else of the input's size", {
  skip_if_not(capabilities("profmem"))
  # Half-sample times; as the result of arithmetic they are an ordinary
  # vector, which R need not expand on first use as it does a compact seq().
  t <- seq(-5e4, 5e4 - 1) / 2
  big <- 8 * length(t)
  # Sizes of the allocations of at least `big` bytes that R's memory
  # profiler records while `expr` runs.
  large_allocations <- function(expr) {
    log <- tempfile()
    on.exit(unlink(log))
    utils::Rprofmem(log, threshold = big)
    force(expr)
    utils::Rprofmem(NULL)
    lines <- readLines(log)
    as.numeric(sub(" *:.*", "", grep("^[0-9]+ *:", lines, value = TRUE)))
  }
  # Whole times as a plain integer vector: the exported functions convert
  # them a few at a time, without a double copy.
  whole <- as.integer(2 * t)
  calls <- list(rcosine = function() call_rcosine(t, 0.35, 8),
                sqrtrcosine = function() call_sqrtrcosine(t, 0.35, 8),
                sinc = function() call_sinc(t),
                rcosine_fn = function() rcosine(t, 0.35, 8),
                sqrtrcosine_fn = function() sqrtrcosine(whole, 0.35, 8),
                sinc_fn = function() sinc(whole))
  for (name in names(calls)) {
    sizes <- large_allocations(calls[[name]]())
    expect_length(sizes, 1L)
    expect_lt(sizes, big + 64)
  }
  # Rejected parameters still create the output before the checks.
  expect_length(large_allocations(call_rcosine(t, 2, 8)), 1L)
})
