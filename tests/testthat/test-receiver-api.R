# The receiver's loops in the C++ API, as a client package uses them: the
# bits of R's loops, for any cutting, in copies and on threads.

loops_client <- function() compiled_client("loops-client.cpp")

test_that("the client's timing loop gives R's bits for any cutting, in a copy and on threads", {
  client <- loops_client()
  set.seed(71)
  qpsk <- psk(4, pi / 4)
  symbols <- modulate(rbinom(2 * 2000, 1, 0.5), qpsk)
  x <- add_noise(impaired_signal(symbols, sps = 4, delay = 0.3, ppm = 80)$x, esn0_db = 15,
                 sps = 4)
  for (detector in c("ml", "gardner", "mm")) {
    code <- codes$detector[[detector]]
    p <- c(4, 0.3, 8, 16, code, 0.01, 0.8, 1, 4, pi / 4, 15)
    expected <- timing_block(timing_sync(4, alpha = 0.3, span = 8, arms = 16,
                                         detector = detector, bandwidth = 0.01,
                                         damping = 0.8, constellation = qpsk, instant = 15), x)
    cuts <- loop_cuts(length(x))
    copy_at <- sample(seq_along(cuts) - 1L, 1)
    got <- client$client_timing(x, cuts, copy_at, p)
    expect_identical_bits(got$y, expected$y, detector)
    expect_identical_bits(got$timing, expected$timing, detector)
    expect_identical_bits(got$copy, tail(expected$y, length(got$copy)), detector)
  }
  both <- client$client_timing_threads(x, rev(x), p)
  expect_identical_bits(both[[1]], client$client_timing(x, length(x), 0L, p)$y)
  expect_identical_bits(both[[2]], client$client_timing(rev(x), length(x), 0L, p)$y)
})

test_that("the client's carrier loop and equaliser give R's bits for any cutting", {
  client <- loops_client()
  set.seed(72)
  qam16 <- qam(16)
  symbols <- modulate(rbinom(4 * 4000, 1, 0.5), qam16)
  x <- add_noise(symbols * exp(1i * (2 * pi * 0.001 * seq_along(symbols) + 0.4)), esn0_db = 25)
  expected <- carrier_block(carrier_sync(qam16, bandwidth = 0.02, frequency = 0.0008,
                                         phase = 0.1, preamble = symbols[1:50]), x)
  got <- client$client_carrier(x, loop_cuts(length(x)), 2, 16, 0, 0.02, 1 / sqrt(2), 0.0008,
                               0.1, symbols[1:50])
  for (field in c("y", "phase", "frequency")) {
    expect_identical_bits(got[[field]], expected[[field]], field)
  }

  received <- add_noise(upfirdn(rep(symbols, each = 2), c(1, 0.3i, 0.1))[1:8000], esn0_db = 25)
  for (algorithm in c("lms", "nlms", "cma")) {
    code <- codes$algorithm[[algorithm]]
    training <- if (algorithm == "cma") NULL else symbols[1:300]
    eq <- equalizer(qam16, taps = 9, algorithm = algorithm, step = 0.002, sps = 2, delay = 4,
                    training = training)
    expected <- equalize_block(eq, received)
    got <- client$client_equalizer(received, loop_cuts(length(received)), 2, 16, 0, 9, code,
                                   0.002, 2, 4, if (is.null(training)) complex() else training)
    expect_identical_bits(got$y, expected$y, algorithm)
    expect_identical_bits(got$error, expected$error, algorithm)
    expect_identical_bits(got$taps, expected$equalizer$taps, algorithm)
  }
})

test_that("the client's loops that cannot be made are not valid and refuse their blocks", {
  checks <- loops_client()$client_loops_refused()
  expect_true(all(checks), info = paste(names(checks)[!checks], collapse = ", "))
})
