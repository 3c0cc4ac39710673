# eye_diagram(): the traces it draws, and that it draws them.

# Runs expr with a null graphics device, so that plots go nowhere.
without_plots <- function(expr) {
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  withVisible(expr)
}

test_that("each trace is the signal around one sampling instant", {
  x <- as.double(0:99)
  shown <- without_plots(eye_diagram(x, sps = 10, span = 2, offset = 5,
                                     interpolation = 1))
  expect_false(shown$visible)
  expect_s3_class(shown$value, "tolmaven_eye")
  traces <- shown$value$traces
  # Instants 15, 25, ..., 85 (from 0) have 10 samples on either side.
  expect_identical(dim(traces), c(21L, 8L))
  expect_identical(unname(traces[, 1]), as.double(5:25))
  expect_identical(unname(traces[11, ]), as.double(seq(15, 85, by = 10)))
  expect_equal(as.numeric(rownames(traces)), seq(-10, 10) / 10, tolerance = 1e-14)
  # An odd span * sps gets one sample more, so that the trace stays
  # centred: 5 on either side for 3 symbols of 3 samples.
  odd <- eye_diagram(x, sps = 3, span = 3, offset = 4, interpolation = 1, plot = FALSE)$traces
  expect_identical(unname(odd[, 1]), as.double(2:12))
  expect_equal(as.numeric(rownames(odd)), seq(-5, 5) / 3, tolerance = 1e-14)
  one <- eye_diagram(x, sps = 3, span = 1, offset = 2, interpolation = 1, plot = FALSE)$traces
  expect_equal(as.numeric(rownames(one)), seq(-2, 2) / 3, tolerance = 1e-14)
})

test_that("a long signal's traces, gathered in pieces, are the same as gathered at once", {
  # Pieces of 2^16 samples between interrupt checks: 7281 traces of 9
  # samples each, so 3e4 traces take five pieces, the last one short.
  x <- sample.int(1000L, 6e4 * 2 + 10, TRUE)
  traces <- eye_diagram(x, sps = 4, span = 2, offset = 4, symbols = 3e4, interpolation = 1,
                        plot = FALSE)$traces
  instants <- 4 + 4 * (seq_len(3e4) - 1)
  expect_identical(unname(traces), matrix(x[outer(-4:4, instants, `+`) + 1], nrow = 9))
})

test_that("offset and symbols put the traces on the symbols of a shaped signal, not its tail", {
  set.seed(5)
  # upfirdn() keeps the filter's tail: span * sps samples after the last
  # symbol's instant.
  cases <- list(c(sps = 8, span = 8, n = 200), c(sps = 4, span = 6, n = 51),
                c(sps = 5, span = 4, n = 30))
  for (case in cases) {
    sps <- case[["sps"]]
    symbols <- sample(c(-1, 1), case[["n"]], replace = TRUE)
    taps <- pulse_taps(0.35, case[["span"]], sps, "normal", "none")
    signal <- upfirdn(symbols, taps, up = sps)
    delay <- case[["span"]] * sps / 2
    traces <- eye_diagram(signal, sps, offset = delay, symbols = length(symbols),
                          interpolation = 1, plot = FALSE)$traces
    expect_identical(unname(traces["0", ]), symbols)
    # With fewer symbols, only those; and never more than fit in x.
    expect_identical(ncol(eye_diagram(signal, sps, offset = delay, symbols = 10,
                                      plot = FALSE)$traces), 10L)
    all_instants <- eye_diagram(signal, sps, offset = delay, plot = FALSE)$traces
    expect_gt(ncol(all_instants), length(symbols))
  }
})

test_that("plot = FALSE draws nothing; plot = TRUE draws", {
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  grDevices::dev.control("enable")
  traces <- eye_diagram(sin(1:100), 4, plot = FALSE)
  expect_length(grDevices::recordPlot()[[1]], 0)
  expect_identical(eye_diagram(sin(1:100), 4), traces)
  expect_gt(length(grDevices::recordPlot()[[1]]), 0)
})

test_that("graphical arguments given by the caller win over the defaults", {
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  for (args in list(list(lty = 2), list(type = "p"), list(type = "b", lty = 3, lwd = 2),
                    list(ylim = c(-2, 2), pch = 20))) {
    drawn <- do.call(eye_diagram, c(list(sin(1:100), 4), args))
    expect_identical(drawn, eye_diagram(sin(1:100), 4, plot = FALSE))
  }
})

test_that("raised-cosine shaping puts every trace through its symbol at the instant", {
  set.seed(2)
  sps <- 8
  symbols <- sample(c(-1, 1), 100, replace = TRUE)
  taps <- pulse_taps(0.35, span = 8, sps = sps, shape = "normal", normalize = "none")
  impulses <- as.vector(rbind(symbols, matrix(0, sps - 1, length(symbols))))
  # The full convolution: 64 zeros before, so that every output has them.
  signal <- stats::filter(c(numeric(64), impulses), taps, sides = 1)[-(1:64)]
  traces <- without_plots(eye_diagram(signal, sps, offset = 32, interpolation = 1))$value$traces
  instants <- traces[rownames(traces) == "0", ]
  # Symbol k's pulse peaks at sample 8 k + 32, whole traces from symbol 0
  # until the signal ends.
  expect_identical(unname(instants), symbols[seq_along(instants)])
  expect_length(instants, (length(signal) - 32 - 4) %/% sps)
})

test_that("a complex signal gives complex traces in two panels", {
  x <- complex(real = 0:39, imaginary = -(0:39))
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  mfrow <- graphics::par("mfrow")
  traces <- eye_diagram(x, sps = 4, offset = 4)$traces
  expect_true(is.complex(traces))
  expect_identical(Im(traces[, 1]), -Re(traces[, 1]))
  # The layout is restored once the panels are drawn, and after an error.
  expect_identical(graphics::par("mfrow"), mfrow)
  expect_error(eye_diagram(x, sps = 4, offset = 4, ylim = "a"))
  expect_identical(graphics::par("mfrow"), mfrow)
  # A layout the caller set is kept: two complex eyes fill a 2 x 2 page.
  old <- graphics::par(mfrow = c(2, 2))
  on.exit(graphics::par(old), add = TRUE, after = FALSE)
  eye_diagram(x, sps = 4, offset = 4)
  expect_identical(graphics::par("mfg"), c(1L, 2L, 2L, 2L))
  eye_diagram(x, sps = 4, offset = 4)
  expect_identical(graphics::par("mfg"), c(2L, 2L, 2L, 2L))
  expect_identical(graphics::par("mfrow"), c(2L, 2L))
})

test_that("traces are interpolated to 32 samples a symbol by default, through the band-limited signal", {
  # A 4-level signal of raised-cosine pulses, untruncated: its values
  # between the samples are the same sum of pulses. Its band, (1 + alpha) /
  # 2 of the symbol rate, lies below 0.9 of the Nyquist rate, where the
  # interpolation holds the signal within 1e-4 of its amplitude (3).
  set.seed(7)
  n <- 150
  for (case in list(c(sps = 2, alpha = 0.25, factor = 16), c(sps = 4, alpha = 0.5, factor = 8),
                    c(sps = 8, alpha = 0.5, factor = 4), c(sps = 10, alpha = 1, factor = 4))) {
    sps <- case[["sps"]]
    a <- sample(c(-3, -1, 1, 3), n, TRUE)
    delay <- 20 * sps
    truth <- function(t) {
      vapply(t, function(u) sum(a * pulse(u - delay - (0:(n - 1)) * sps, case[["alpha"]], sps,
                                          "normal")), 0)
    }
    x <- truth(0:((n - 1) * sps + 2 * delay))
    eye <- eye_diagram(x, sps, offset = delay, symbols = n, plot = FALSE)
    expect_identical(eye$interpolation, case[["factor"]])
    expect_equal(dim(eye$traces), c(2 * sps * case[["factor"]] + 1, n))
    times <- as.numeric(rownames(eye$traces))
    expect_equal(times, seq(-1, 1, by = 1 / (sps * case[["factor"]])), tolerance = 1e-14)
    # The traces away from the signal's ends, against the pulses' sum.
    for (k in c(30, 75, 120)) {
      expect_lt(max(abs(eye$traces[, k] - truth(delay + (k - 1) * sps + times * sps))), 3e-4)
    }
    # Every factor-th sample is one of the signal's own.
    own <- eye_diagram(x, sps, offset = delay, symbols = n, interpolation = 1, plot = FALSE)
    kept <- seq(1, nrow(eye$traces), by = case[["factor"]])
    expect_equal(unname(eye$traces[kept, ]), unname(own$traces), tolerance = 1e-12)
  }
  # From 32 samples a symbol on, the signal's own samples are drawn.
  expect_identical(eye_diagram(sin(1:400 / 9), 32, plot = FALSE)$interpolation, 1)
  expect_identical(eye_diagram(sin(1:400 / 9), 40, plot = FALSE)$interpolation, 1)
})

test_that("an eye prints what it holds and plots itself", {
  x <- sin(seq_len(200) / 3)
  eye <- eye_diagram(x, 4, offset = 4, plot = FALSE)
  expect_identical(capture.output(print(eye)), c(
    "Eye diagram of a real signal: 48 traces of 65 samples, 2 symbols at 32",
    "samples per symbol (4 in the signal, interpolated by 8)"))
  own <- eye_diagram(x + 1i, 5, span = 1, offset = 4, interpolation = 1, plot = FALSE)
  expect_identical(capture.output(print(own)), c(
    "Eye diagram of a complex signal: 39 traces of 7 samples, 1 symbol at 5",
    "samples per symbol"))
  drawn <- drawn_text(expect_identical(withVisible(plot(eye, main = "sine", col = "red")),
                                       list(value = eye, visible = FALSE)))
  expect_true(all(c("sine", "time (symbol periods)", "signal", "red") %in% drawn))
  drawn <- drawn_text(plot(own))
  expect_true(all(c("Eye diagram, in phase", "Eye diagram, quadrature") %in% drawn))
})

test_that("eye_diagram() names each bad argument and what was given", {
  too_short <- "`x` is too short for one trace of `span` symbols around a sampling instant."
  cases <- list(
    list(quote(eye_diagram("a", 4)), "`x` must be a numeric or complex vector, not a character vector."),
    list(quote(eye_diagram(1:10)), "`sps` is missing."),
    list(quote(eye_diagram(1:10, 0)), "`sps` must be a single whole number of samples, at least 1, not 0."),
    list(quote(eye_diagram(1:10, 2, span = 1.5)),
         "`span` must be a single whole number of symbols, at least 1, not 1.5."),
    list(quote(eye_diagram(1:10, 2, offset = -1)),
         "`offset` must be a single whole number of samples, 0 or more, not -1."),
    list(quote(eye_diagram(1:10, 2, offset = 0.5)),
         "`offset` must be a single whole number of samples, 0 or more, not 0.5."),
    list(quote(eye_diagram(matrix(1:6, 2), 2)),
         "`x` must be a numeric or complex vector, not a 2 x 3 matrix."),
    list(quote(eye_diagram(1:10, 2, symbols = 0)),
         "`symbols` must be NULL or a single whole number, at least 1, not 0."),
    list(quote(eye_diagram(1:10, 2, interpolation = 0)),
         "`interpolation` must be NULL or a single whole number, at least 1, not 0."),
    list(quote(eye_diagram(1:10, 2, interpolation = 2.5)),
         "`interpolation` must be NULL or a single whole number, at least 1, not 2.5."),
    list(quote(eye_diagram(1:10, 2, interpolation = "smooth")),
         "`interpolation` must be NULL or a single whole number, at least 1, not a character vector."),
    list(quote(eye_diagram(1:10, 2, plot = NA)), "`plot` must be TRUE or FALSE, not NA."),
    list(quote(eye_diagram(1:10, 2, plot = "no")),
         "`plot` must be TRUE or FALSE, not a character vector."),
    list(quote(eye_diagram(1:10, 2, plot = c(TRUE, FALSE))),
         "`plot` must be TRUE or FALSE, not of length 2."),
    # A compact sequence: its 2^31 + 10 samples are never made.
    list(quote(eye_diagram(seq_len(2^31 + 10), 1, span = 1, interpolation = 1, plot = FALSE)),
         paste("`x` gives traces of 3 samples at 2147483656 sampling instants, more",
               "than a matrix holds (2147483647 rows or columns): set `symbols` or a",
               "shorter `span`.")),
    list(quote(eye_diagram(1:5, 4, offset = 8)), too_short),
    # Found from the lengths, before anything is built.
    list(quote(eye_diagram(runif(100), 1, span = 1e8)), too_short),
    list(quote(eye_diagram(runif(100), 1, span = 2^31)), too_short),
    list(quote(eye_diagram(runif(1000), 100000L, span = 100000L)), too_short),
    list(quote(eye_diagram(1:100, 10, offset = 95, symbols = 1)), too_short)
  )
  expect_errors(cases, quiet = TRUE)
})
