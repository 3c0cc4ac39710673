# eye_diagram(): the traces it draws, and that it draws them.

# Runs expr with a null graphics device, so that plots go nowhere.
without_plots <- function(expr) {
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  withVisible(expr)
}

test_that("each trace is the signal around one sampling instant", {
  x <- as.double(0:99)
  shown <- without_plots(eye_diagram(x, sps = 10, span = 2, offset = 5))
  expect_false(shown$visible)
  traces <- shown$value
  # Instants 15, 25, ..., 85 (from 0) have 10 samples on either side.
  expect_identical(dim(traces), c(21L, 8L))
  expect_identical(unname(traces[, 1]), as.double(5:25))
  expect_identical(unname(traces[11, ]), as.double(seq(15, 85, by = 10)))
  expect_equal(as.numeric(rownames(traces)), seq(-10, 10) / 10, tolerance = 1e-14)
  # An odd span * sps gets one sample more, so that the trace stays
  # centred: 5 on either side for 3 symbols of 3 samples.
  odd <- without_plots(eye_diagram(x, sps = 3, span = 3, offset = 4))$value
  expect_identical(unname(odd[, 1]), as.double(2:12))
  expect_equal(as.numeric(rownames(odd)), seq(-5, 5) / 3, tolerance = 1e-14)
  one <- without_plots(eye_diagram(x, sps = 3, span = 1, offset = 2))$value
  expect_equal(as.numeric(rownames(one)), seq(-2, 2) / 3, tolerance = 1e-14)
})

test_that("a long signal's traces, gathered in pieces, are the same as gathered at once", {
  # Pieces of 2^16 samples between interrupt checks: 7281 traces of 9
  # samples each, so 3e4 traces take five pieces, the last one short.
  x <- sample.int(1000L, 6e4 * 2 + 10, TRUE)
  traces <- eye_diagram(x, sps = 4, span = 2, offset = 4, symbols = 3e4, plot = FALSE)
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
                          plot = FALSE)
    expect_identical(unname(traces["0", ]), symbols)
    # With fewer symbols, only those; and never more than fit in x.
    expect_identical(ncol(eye_diagram(signal, sps, offset = delay, symbols = 10,
                                      plot = FALSE)), 10L)
    all_instants <- eye_diagram(signal, sps, offset = delay, plot = FALSE)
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
  traces <- without_plots(eye_diagram(signal, sps, offset = 32))$value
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
  traces <- eye_diagram(x, sps = 4, offset = 4)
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
    list(quote(eye_diagram(1:10, 2, plot = NA)), "`plot` must be TRUE or FALSE, not NA."),
    list(quote(eye_diagram(1:10, 2, plot = "no")),
         "`plot` must be TRUE or FALSE, not a character vector."),
    list(quote(eye_diagram(1:10, 2, plot = c(TRUE, FALSE))),
         "`plot` must be TRUE or FALSE, not of length 2."),
    # A compact sequence: its 2^31 + 10 samples are never made.
    list(quote(eye_diagram(seq_len(2^31 + 10), 1, span = 1, plot = FALSE)),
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
