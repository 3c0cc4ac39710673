# Adaptive equalisers: the filter they are, what each algorithm adapts
# to, and the stream's rules.

random_taps <- function(n) complex(real = rnorm(n), imaginary = rnorm(n)) / sqrt(2 * n)

test_that("with a step of 0 an equaliser is the filter of its taps, sampled once a symbol", {
  set.seed(41)
  x <- complex(real = rnorm(500), imaginary = rnorm(500))
  for (case in list(c(sps = 1, taps = 7, delay = 3), c(sps = 2, taps = 11, delay = 0),
                    c(sps = 3, taps = 5, delay = 8))) {
    w <- random_taps(case[["taps"]])
    eq <- equalizer(qam(16), taps = w, step = 0, sps = case[["sps"]], delay = case[["delay"]])
    out <- equalize_block(eq, x)
    full <- upfirdn(x, w)
    expect_length(out$y, (500 - 1 - case[["delay"]]) %/% case[["sps"]] + 1)
    expect_equal(out$y, full[seq(case[["delay"]] + 1, by = case[["sps"]],
                                 length.out = length(out$y))], tolerance = 1e-13)
    expect_identical(out$equalizer$taps, w)
  }
  # A count of taps starts as 1 on the middle one: the signal itself.
  out <- equalize_block(equalizer(qam(16), taps = 11, step = 0), x)
  expect_identical(out$y, x[1:495])
})

test_that("trained LMS learns the channel's inverse and goes on by decisions", {
  set.seed(42)
  qam16 <- qam(16)
  symbols <- modulate(rbinom(4 * 8000, 1, 0.5), qam16)
  channel <- c(0.25i, 1, 0.15) / sqrt(1.085)
  x <- add_noise(upfirdn(symbols, channel)[1:8000], esn0_db = 30)
  out <- equalize_block(equalizer(qam16, taps = 11, training = symbols[1:600]), x)
  # While training lasts the error is the training symbol less the output.
  expect_identical(out$error[1:600], symbols[1:600] - out$y[1:600])
  late <- 2001:7995
  expect_identical(demodulate(out$y[late], qam16), demodulate(symbols[late], qam16))
  # The taps, convolved with the channel, leave symbol k at output k: one
  # path of gain near 1 at the delay, 5 symbols, and little else.
  combined <- upfirdn(channel, out$equalizer$taps)
  expect_lt(Mod(combined[6] - 1), 0.05)
  expect_lt(max(Mod(combined[-6])), 0.05)
})

test_that("normalised LMS takes the same steps whatever the signal's level", {
  set.seed(43)
  qpsk <- psk(4, pi / 4)
  symbols <- modulate(rbinom(2 * 3000, 1, 0.5), qpsk)
  x <- add_noise(upfirdn(symbols, c(1, 0.3, -0.1i))[1:3000], esn0_db = 20)
  level <- function(scale) {
    eq <- equalizer(qpsk, taps = 9, algorithm = "nlms", step = 0.1,
                    training = scale * symbols)
    equalize_block(eq, scale * x)
  }
  one <- level(1)
  ten <- level(10)
  expect_equal(ten$y, 10 * one$y, tolerance = 1e-9)
  expect_equal(ten$equalizer$taps, one$equalizer$taps, tolerance = 1e-9)
})

test_that("a fractionally spaced equaliser takes out a sampling phase half a sample off", {
  # Two samples a symbol, the matched filter's output a quarter of a symbol
  # late: unequalized, the symbols are 9 dB above their interference; the
  # equaliser brings them within a dB of the same signal sampled on time.
  set.seed(44)
  qpsk <- psk(4, pi / 4)
  symbols <- modulate(rbinom(2 * 6000, 1, 0.5), qpsk)
  taps <- pulse_taps(0.35, 10, 2)
  received <- function(delay) {
    upfirdn(add_noise(impaired_signal(symbols, sps = 2, delay = delay)$x, esn0_db = 25,
                      sps = 2), taps)
  }
  late <- 2001:5000
  late_signal <- received(0.5)
  on_time <- received(0)[seq(21, by = 2, length.out = 6000)]
  eq <- equalizer(qpsk, taps = 11, sps = 2, delay = 25, training = symbols[1:1000])
  out <- equalize_block(eq, late_signal)
  expect_gt(mer_db(out$y[late], symbols[late]), mer_db(on_time[late], symbols[late]) - 1)
  expect_lt(mer_db(late_signal[seq(21, by = 2, length.out = 6000)][late], symbols[late]), 10)
})

test_that("blocks of any lengths give the bits of one call, and the state after them", {
  set.seed(45)
  qpsk <- psk(4, pi / 4)
  symbols <- modulate(rbinom(2 * 6000, 1, 0.5), qpsk)
  x <- add_noise(upfirdn(rep(symbols, each = 2), c(0.2, 1, 0.3i, 0.1))[1:12000], esn0_db = 20)
  for (algorithm in c("lms", "nlms", "cma")) {
    for (sps in 1:2) {
      eq <- equalizer(qpsk, taps = 7, algorithm = algorithm, sps = sps,
                      training = if (algorithm != "cma") symbols[1:300])
      input <- if (sps == 1) x[seq(1, 12000, by = 2)] else x
      whole <- equalize_block(eq, input)
      cut <- run_cut(equalize_block, eq, input, loop_cuts(length(input)), c("y", "error"),
                     "equalizer")
      info <- paste(algorithm, sps)
      expect_identical_bits(cut$y, whole$y, info)
      expect_identical_bits(cut$error, whole$error, info)
      expect_identical(cut$equalizer, whole$equalizer, info = info)
    }
  }
})

test_that("a NaN sample spoils the outputs it reaches and leaves the taps as they were", {
  set.seed(46)
  qpsk <- psk(4, pi / 4)
  symbols <- modulate(rbinom(2 * 2000, 1, 0.5), qpsk)
  x <- add_noise(symbols, esn0_db = 20)
  x[1000] <- NaN
  eq <- equalizer(qpsk, taps = 9, training = symbols[1:200])
  out <- equalize_block(eq, x)
  expect_identical(which(is.nan(Re(out$y))), 996:1004)
  expect_false(anyNA(out$equalizer$taps))
  expect_identical(demodulate(out$y[1100:1990], qpsk), demodulate(symbols[1100:1990], qpsk))
})

test_that("bad arguments and states whose parts do not fit are refused", {
  qpsk <- psk(4, pi / 4)
  eq <- equalizer(qpsk)
  tampered <- list(
    taps = within(unclass(eq), taps <- taps[-1]),
    memory = within(unclass(eq), memory[["symbols"]] <- 3),
    algorithm = within(unclass(eq), algorithm <- "rls"),
    step = within(unclass(eq), step <- -1)
  )
  cases <- list(
    list(quote(equalizer()), "`constellation` is missing."),
    list(quote(equalizer(1)), "`constellation` must be a constellation"),
    list(quote(equalizer(qpsk, taps = 0)), "`taps` must be a single whole number, at least 1, not 0."),
    list(quote(equalizer(qpsk, taps = "a")), "`taps` must be a count, or a numeric or complex vector of at least one tap"),
    list(quote(equalizer(qpsk, algorithm = "rls")), "`algorithm` must be one of \"lms\", \"nlms\", \"cma\""),
    list(quote(equalizer(qpsk, step = -0.1)), "`step` must be a single finite number, 0 or more, not -0.1."),
    list(quote(equalizer(qpsk, sps = 0)), "`sps` must be a single whole number of samples, at least 1, not 0."),
    list(quote(equalizer(qpsk, delay = 1.5)), "`delay` must be a single whole number, 0 or more, not 1.5."),
    list(quote(equalizer(qpsk, algorithm = "cma", training = 1)), "CMA is blind"),
    list(quote(equalizer(qpsk, training = "a")), "`training` must be a numeric or complex vector"),
    list(quote(equalize_block(eq)), "`x` is missing."),
    list(quote(equalize_block(1, 1)), "`equalizer` must be a state made by equalizer\\(\\)")
  )
  expect_errors(cases, exact = FALSE, fixed = FALSE)
  for (name in names(tampered)) {
    broken <- structure(tampered[[name]], class = class(eq))
    expect_error(equalize_block(broken, 1:10), "not a state that equalizer\\(\\) made",
                 class = "tolmaven_error_argument", info = name)
  }
  expect_output(print(equalizer(qpsk, training = 1:5)),
                "LMS, QPSK, 11 taps at 1 sample per symbol, step 0.005.*trained on 5 symbols")
})
