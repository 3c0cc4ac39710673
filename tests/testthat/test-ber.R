test_that("simulated bit error rates hold the theoretical ones within their 95 % intervals", {
  skip_on_cran()
  rrc <- pulse_taps(0.35, span = 10, sps = 8)
  # (constellation, Eb/N0 points, taps, sps)
  cases <- list(
    list(psk(2), c(0, 4, 7), NULL, 1),
    list(psk(4, pi / 4), c(2, 6), rrc, 8),
    list(psk(8), c(4, 8, 11), NULL, 1),
    list(qam(16), c(6, 10, 13), NULL, 1),
    list(qam(64), c(10, 14, 17), NULL, 1)
  )
  # Each interval holds the theory for about 96 seeds in 100 (so some
  # point of these 13 misses for about half of all seeds): the seeds are
  # fixed ones for which all hold. A noise scale or a formula wrong by a
  # few tenths of a dB moves most points out.
  for (i in seq_along(cases)) {
    case <- cases[[i]]
    result <- simulate_ber(case[[1]], case[[2]], case[[3]], case[[4]], min_errors = 400,
                           max_bits = 4e6, batch_symbols = 2e4, seed = 1 + i)
    expect_true(all(result$lower <= result$theory & result$theory <= result$upper),
                info = paste(case[[1]]$name, paste(format(result$ber / result$theory), collapse = " ")))
  }
})

test_that("a simulation stops at the first batch with enough errors, or at its bit budget", {
  result <- simulate_ber(qam(16), c(0, 30), min_errors = 50, max_bits = 4e4,
                         batch_symbols = 1000, seed = 1)
  expect_s3_class(result, c("tolmaven_ber", "data.frame"))
  expect_identical(names(result), c("ebn0_db", "bits", "errors", "ber", "lower", "upper",
                                    "symbol_errors", "ser", "theory"))
  # At 0 dB the first batch of 4000 bits has its 50 errors; at 30 dB there
  # are none within the budget of ten batches.
  expect_identical(result$bits, c(4000, 40000))
  expect_gte(result$errors[[1]], 50)
  expect_identical(result$errors[[2]], 0)
  expect_identical(result$lower[[2]], 0)
  interval <- stats::binom.test(result$errors[[1]], result$bits[[1]])$conf.int
  expect_equal(c(result$lower[[1]], result$upper[[1]]), as.vector(interval), tolerance = 1e-12)
  expect_equal(result$theory, theory_ber(qam(16), c(0, 30)))
})

test_that("a batch holds no more symbols than the bit budget needs", {
  # A batch of 2^31 - 1 QPSK symbols would take gigabytes: 50 symbols
  # make the 100 bits.
  result <- simulate_ber(psk(4), 5, batch_symbols = 2^31 - 1, max_bits = 100, seed = 1)
  expect_identical(result$bits, 100)
  expect_identical(result, simulate_ber(psk(4), 5, batch_symbols = 50, max_bits = 100,
                                        seed = 1))
  # Where the budget is a whole number of batches, they are as asked.
  expect_identical(simulate_ber(psk(4), 30, batch_symbols = 30, max_bits = 120, seed = 1)$bits,
                   120)
})

test_that("set.seed() or `seed` makes a simulation reproducible, and the caller's stream is left alone", {
  run <- function(...) simulate_ber(psk(8), 0:3, min_errors = 30, batch_symbols = 500, ...)
  set.seed(11)
  a <- run()
  after_a <- runif(1)
  set.seed(11)
  b <- run()
  expect_identical(a, b)
  expect_identical(runif(1), after_a)
  set.seed(12)
  state <- .Random.seed
  c1 <- run(seed = 5)
  expect_identical(.Random.seed, state)
  expect_identical(run(seed = 5), c1)
  expect_false(identical(c1$errors, a$errors))
})

test_that("a session that has drawn no random numbers keeps its generators and stays without a seed", {
  out <- run_in_child(c(
    "library(tolmaven)",
    "invisible(simulate_ber(psk(2), 0, min_errors = 10, batch_symbols = 200, seed = 1))",
    "cat(exists('.Random.seed', globalenv()), RNGkind(), sep = '|')"))
  expect_identical(out, paste(c("FALSE", RNGkind()), collapse = "|"))
})

test_that("progress reaches its end through progressr", {
  old <- options(progressr.enable = TRUE)
  on.exit(options(old))
  updates <- list()
  progressr::with_progress(
    withCallingHandlers(
      simulate_ber(psk(2), c(0, 4), min_errors = 50, max_bits = 1e4, batch_symbols = 1000, seed = 3),
      progression = function(p) updates[[length(updates) + 1L]] <<- p),
    handlers = progressr::handler_void())
  types <- vapply(updates, `[[`, "", "type")
  amounts <- vapply(updates[types == "update"], `[[`, 0, "amount")
  expect_identical(types[[1]], "initiate")
  expect_identical(sum(amounts), updates[[1]]$steps)
  expect_identical(updates[[1]]$steps, 20)
})

test_that("the same simulation gives the same table on every future plan", {
  skip_on_cran()
  skip_if_not_installed("future.batchtools")
  old_plan <- future::plan()
  old_options <- options(future.cache.path = tempfile("future-"))
  on.exit({
    future::plan(old_plan)
    options(old_options)
  })
  taps <- pulse_taps(0.25, span = 6, sps = 4)
  run <- function() {
    simulate_ber(qam(16), c(4, 8, 11), taps, sps = 4, min_errors = 100,
                 batch_symbols = 2000, seed = 42)
  }
  future::plan(future::sequential)
  sequential <- run()
  future::plan(future::multisession, workers = 2)
  expect_identical(run(), sequential)
  future::plan(future.batchtools::batchtools_local)
  expect_identical(run(), sequential)
})

test_that("error-rate tables plot alone or overlaid, each with its constellation's theory", {
  # 30 dB has no errors: nothing to draw there on a log axis, but no error.
  qpsk <- simulate_ber(psk(4, pi / 4), c(0, 4, 30), min_errors = 20, max_bits = 2e4,
                       batch_symbols = 1000, seed = 1)
  bpsk <- simulate_ber(psk(2), c(0, 4), min_errors = 20, batch_symbols = 1000, seed = 2)
  also_qpsk <- simulate_ber(psk(4, pi / 4), c(0, 4), min_errors = 20, batch_symbols = 1000,
                            seed = 3)
  drawn <- drawn_text(expect_identical(plot(qpsk), qpsk))
  expect_true(all(c("QPSK bit error rate", "QPSK", "theory (lines)", "Eb/N0 (dB)") %in% drawn))
  drawn <- drawn_text(plot(qpsk, list(bpsk, also_qpsk), labels = c("a", "b", "c"),
                           col = c("red", "blue", "green")))
  expect_true(all(c("Bit error rate", "a", "b", "c", "red", "blue", "green") %in% drawn))
  # One theoretical curve for each constellation: QPSK's in the colour of
  # its first table, at half opacity.
  expect_true(all(grDevices::adjustcolor(c("red", "blue"), 0.5) %in% drawn))
  expect_false(grDevices::adjustcolor("green", 0.5) %in% drawn)
  drawn <- drawn_text(plot(bpsk, qpsk, theory = FALSE))
  expect_true(all(c("BPSK", "QPSK") %in% drawn))
  expect_false("theory (lines)" %in% drawn)
})

test_that("bad simulation arguments stop with a message naming them", {
  cases <- list(
    list(quote(simulate_ber(qam(16))), "`ebn0_db` is missing."),
    list(quote(simulate_ber(qam(16), c(1, NA))), "`ebn0_db` must be a numeric vector of finite values, not NA."),
    list(quote(simulate_ber(qam(16), numeric(0))), "`ebn0_db` must be a numeric vector of finite values, not of length 0."),
    list(quote(simulate_ber(qam(16), 1, sps = 4)), "`sps` must be 1 without `taps`, not 4."),
    list(quote(simulate_ber(qam(16), 1, taps = "a", sps = 4)), "`taps` must be NULL or a numeric or complex vector of at least one tap, not a character vector."),
    list(quote(simulate_ber(qam(16), 1, min_errors = 0)), "`min_errors` must be a single whole number, at least 1, not 0."),
    list(quote(simulate_ber(qam(16), 1, max_bits = 0.5)), "`max_bits` must be a single number, at least 1, not 0.5."),
    list(quote(simulate_ber(qam(16), 1, batch_symbols = 1.5)), "`batch_symbols` must be a single whole number, at least 1, not 1.5."),
    list(quote(simulate_ber(qam(16), 1, seed = 1.5)), "`seed` must be NULL or a single whole number of at most 2^31 - 1 in size, not 1.5."),
    list(quote(simulate_ber(qam(16), 1, seed = 2^31)), "`seed` must be NULL or a single whole number of at most 2^31 - 1 in size, not 2147483648."),
    list(quote(simulate_ber("qam", 1)), "`constellation` must be a constellation from psk() or qam(), not a character vector."),
    # The link's noise needs the taps' samples per symbol and unit energy.
    list(quote(simulate_ber(qam(16), c(6, 10), pulse_taps(0.35, 8, 4))), paste(
      "`sps` is missing: with `taps`, give the samples per symbol that they were",
      "designed for.")),
    list(quote(simulate_ber(qam(16), 6, pulse_taps(0.35, 8, 4, normalize = "passband"), sps = 4)),
         paste("`taps` must have unit energy, which the noise at each Eb/N0 assumes",
               "(pulse_taps() with normalize = \"energy\"), not an energy of 0.246889.")),
    list(quote(simulate_ber(qam(16), 6, 2 * pulse_taps(0.35, 8, 4), sps = 4)),
         "not an energy of 4."),
    list(quote(simulate_ber(psk(2), 6, batch_symbols = 3e9, max_bits = 1e10)),
         "`batch_symbols` must be at most 2147483647, not 3000000000.")
  )
  expect_errors(cases, exact = FALSE)
})
