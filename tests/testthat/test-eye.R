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
  # An odd span * sps puts the extra sample after the instant.
  odd <- without_plots(eye_diagram(x, sps = 3, span = 3, offset = 4))$value
  expect_identical(unname(odd[, 1]), as.double(0:9))
  expect_equal(as.numeric(rownames(odd)), seq(-4, 5) / 3, tolerance = 1e-14)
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
  # The layout is restored once the panels are drawn.
  expect_identical(graphics::par("mfrow"), mfrow)
})

test_that("eye_diagram() names each bad argument and what was given", {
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
    list(quote(eye_diagram(1:5, 4, offset = 8)),
         "`x` is too short for one trace of `span` symbols around a sampling instant.")
  )
  for (case in cases) {
    err <- expect_error(eval(case[[1]]))
    expect_identical(conditionMessage(err), case[[2]])
    expect_identical(conditionCall(err), case[[1]])
  }
})
