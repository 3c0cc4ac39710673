# simulate_ber() with a channel: the loss it causes against theory, and
# the same table on every plan.

test_that("a channel's loss shows in the error rates: a phase offset costs 20 log10(cos(phase)) dB on BPSK", {
  skip_on_cran()
  # With a real decision on a signal rotated by theta, the error rate is
  # Q(sqrt(2 Eb/N0) cos(theta)): the theory of an Eb/N0 lower by
  # -20 log10(cos(theta)) dB, 2.3 dB here.
  theta <- 0.7
  ebn0 <- c(2, 5, 8)
  result <- simulate_ber(psk(2), ebn0, min_errors = 400, max_bits = 4e6,
                         batch_symbols = 2e4, seed = 3, channel = channel(phase = theta))
  shifted <- theory_ber(psk(2), ebn0 + 20 * log10(cos(theta)))
  expect_true(all(result$lower <= shifted & shifted <= result$upper),
              info = paste(format(result$ber / shifted), collapse = " "))
  expect_true(all(result$lower > result$theory))
})

test_that("a channel that changes nothing leaves the table as it was", {
  run <- function(...) {
    simulate_ber(qam(16), c(4, 8), min_errors = 50, batch_symbols = 1000, seed = 9, ...)
  }
  expect_identical(run(channel = channel()), run())
  expect_error(run(channel = multipath(0)),
               "`channel` must be a channel made by channel(), not an object of class \"tolmaven_multipath\".",
               fixed = TRUE)
})

test_that("a simulation through a fading channel gives the same table on a sequential and a multisession plan", {
  skip_on_cran()
  old_plan <- future::plan()
  on.exit(future::plan(old_plan))
  taps <- pulse_taps(0.25, span = 6, sps = 4)
  set.seed(4)
  impaired <- channel(multipath(c(0, 1.5), c(0, -15), doppler = 1e-3, k_factor = 20),
                      delay = 0.2, ppm = 5, frequency = 1e-6, phase = 0.05)
  run <- function() {
    simulate_ber(psk(4, pi / 4), c(2, 5, 8), taps, sps = 4, min_errors = 100,
                 batch_symbols = 2000, seed = 42, channel = impaired)
  }
  future::plan(future::sequential)
  sequential <- run()
  # Points of several batches, which the workers share.
  expect_gt(max(sequential$bits), 4 * 2000)
  future::plan(future::multisession, workers = 2)
  expect_identical(run(), sequential)
})

test_that("each batch draws the channel afresh from its own stream", {
  set.seed(5)
  flat <- channel(multipath(0))
  x <- rep(1 + 0i, 10)
  set.seed(6)
  first <- tolmaven:::through_channel(x, flat)
  second <- tolmaven:::through_channel(x, flat)
  set.seed(6)
  expect_identical(tolmaven:::through_channel(x, flat), first)
  expect_false(identical(first, second))
  # A static flat path: one gain for the whole batch.
  expect_identical(first, rep(first[[1]], 10))
})
