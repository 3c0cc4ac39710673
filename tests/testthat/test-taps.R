test_that("pulse_taps(0.25, 6, 4) gives 25 unit-energy taps, symmetric to the bit", {
  taps <- pulse_taps(0.25, 6, 4)
  expect_length(taps, 25)
  expect_null(attributes(taps))
  expect_lt(abs(sum(taps^2) - 1), 1e-12)
  expect_same_bits(rev(taps), taps)
  expect_identical(pulse_taps(0.25, 6, 4, "sqrt", "energy"), taps)
})

test_that("unscaled taps are the pulse at the times -span * sps / 2 .. span * sps / 2", {
  t <- seq(-12, 12)
  expect_same_bits(pulse_taps(0.25, 6, 4, "sqrt", "none"), pulse(t, 0.25, 4, "sqrt"))
  expect_same_bits(pulse_taps(0.25, 6, 4, "normal", "none"), pulse(t, 0.25, 4, "normal"))
  # Far from the singular times, the reference formulas' own bits.
  expect_same_bits(pulse_taps(0.6, 2, 2, "normal", "none"), rcosine(-2:2, 0.6, 2))
  expect_same_bits(pulse_taps(0.3, 2, 2, "sqrt", "none"), sqrtrcosine(-2:2, 0.3, 2))
})

test_that("unscaled raised-cosine taps are exactly 0 at the nonzero multiples of sps", {
  # alpha = 0.5 and 0.25 put singular times on multiples of sps.
  cases <- expand.grid(alpha = c(0, 0.25, 0.35, 0.5, 1), sps = c(1, 4, 5, 8))
  for (i in seq_len(nrow(cases))) {
    with(cases[i, ], {
      span <- 8
      taps <- pulse_taps(alpha, span, sps, "normal", "none")
      t <- seq(-span * sps / 2, span * sps / 2)
      expect_identical(taps[t %% sps == 0], c(0, 0, 0, 0, 1, 0, 0, 0, 0))
      expect_true(all(taps[t %% sps != 0] != 0))
    })
  }
})

test_that("each normalisation scales the taps as it says, for both shapes", {
  for (shape in c("sqrt", "normal")) {
    for (p in list(c(0.25, 6, 4), c(0, 8, 3), c(1, 2, 1), c(0.35, 10, 8))) {
      energy <- pulse_taps(p[1], p[2], p[3], shape, "energy")
      expect_lt(abs(sum(energy^2) - 1), 1e-12)
      passband <- pulse_taps(p[1], p[2], p[3], shape, "passband")
      expect_lt(abs(sum(passband) - 1), 1e-12)
      # The largest magnitude is the tap at time zero, divided by itself.
      peak <- pulse_taps(p[1], p[2], p[3], shape, "peak")
      centre <- (length(peak) + 1) / 2
      expect_identical(peak[centre], 1)
      expect_identical(max(abs(peak)), 1)
    }
  }
})

test_that("pulse_taps() names each bad argument, what it must be and what was given", {
  alpha <- "`alpha` must be a single number from 0 to 1, not "
  span <- "`span` must be a single whole number of symbols, at least 1, not "
  sps <- "`sps` must be a single whole number of samples, at least 1, not "
  shape <- '`shape` must be one of "sqrt", "normal", not '
  normalize <- '`normalize` must be one of "energy", "passband", "peak", "none", not '
  bad <- list(
    list(quote(pulse_taps(span = 6, sps = 4)), "`alpha` is missing."),
    list(quote(pulse_taps(NA, 6, 4)), paste0(alpha, "NA.")),
    list(quote(pulse_taps(-0.1, 6, 4)), paste0(alpha, "-0.1.")),
    list(quote(pulse_taps(1.5, 6, 4)), paste0(alpha, "1.5.")),
    list(quote(pulse_taps(c(0.1, 0.2), 6, 4)), paste0(alpha, "of length 2.")),
    list(quote(pulse_taps(0.25, sps = 4)), "`span` is missing."),
    list(quote(pulse_taps(0.25, 0, 4)), paste0(span, "0.")),
    list(quote(pulse_taps(0.25, 6.5, 4)), paste0(span, "6.5.")),
    list(quote(pulse_taps(0.25, -6, 4)), paste0(span, "-6.")),
    list(quote(pulse_taps(0.25, Inf, 4)), paste0(span, "Inf.")),
    list(quote(pulse_taps(0.25, "6", 4)), paste0(span, "a character vector.")),
    list(quote(pulse_taps(0.25, 6)), "`sps` is missing."),
    list(quote(pulse_taps(0.25, 6, 0)), paste0(sps, "0.")),
    list(quote(pulse_taps(0.25, 6, 0.5)), paste0(sps, "0.5.")),
    list(quote(pulse_taps(0.25, 6, NA)), paste0(sps, "NA.")),
    list(quote(pulse_taps(0.25, 6, c(4, 8))), paste0(sps, "of length 2.")),
    list(quote(pulse_taps(0.25, 3, 3)),
         "`span * sps` must be even, so that the taps centre on time zero, not 9 (span 3, sps 3)."),
    list(quote(pulse_taps(0.35, 5, 21)),
         "`span * sps` must be even, so that the taps centre on time zero, not 105 (span 5, sps 21)."),
    list(quote(pulse_taps(0.5, 2^31 - 1, 2)),
         "`span * sps` must be less than 2^31 - 1, the taps' count less one."),
    list(quote(pulse_taps(0.5, 1e308, 4)),
         "`span * sps` must be less than 2^31 - 1, the taps' count less one."),
    list(quote(pulse_taps(0.25, 6, 4, "square")), paste0(shape, '"square".')),
    list(quote(pulse_taps(0.25, 6, 4, c("normal", "sqrt"))), paste0(shape, "of length 2.")),
    list(quote(pulse_taps(0.25, 6, 4, 1)), paste0(shape, "a double vector.")),
    list(quote(pulse_taps(0.25, 6, 4, normalize = "unit")), paste0(normalize, '"unit".')),
    list(quote(pulse_taps(0.25, 6, 4, normalize = NA)), paste0(normalize, "NA."))
  )
  # Reported against the user's call, not an internal helper.
  expect_errors(bad)
})

test_that("shape and normalize take the abbreviations match.arg() takes", {
  expect_identical(pulse_taps(0.25, 6, 4, "sq", "e"), pulse_taps(0.25, 6, 4, "sqrt", "energy"))
  expect_identical(pulse_taps(0.25, 6, 4, "n", "pa"), pulse_taps(0.25, 6, 4, "normal", "passband"))
  expect_identical(pulse_taps(0.25, 6, 4, normalize = "no"), pulse_taps(0.25, 6, 4, normalize = "none"))
  # "p" could be "passband" or "peak": the message says so.
  err <- expect_error(pulse_taps(0.25, 6, 4, normalize = "p"))
  expect_identical(conditionMessage(err), paste0(
    '`normalize` must be one of "energy", "passband", "peak", "none", not "p", ',
    'which abbreviates more than one of them ("passband" and "peak").'))
})

test_that("designs whose singular times the arithmetic misses give finite, true taps", {
  # 21 / 0.7 is 30.000000000000004: the reference formula is infinite at
  # t = 30, the taps are the pulse's limit there.
  expect_true(is.infinite(rcosine(30, 0.35, 21)))
  taps <- pulse_taps(0.35, 4, 21, "normal", "none")
  expect_true(all(is.finite(taps)))
  expect_equal(taps[c(43 - 30, 43 + 30)], rep(pulse(30, 0.35, 21, "normal"), 2),
               tolerance = 0)
  expect_lt(abs(taps[43 + 30] - 0.35 / 2 * sin(pi / 0.7)), 1e-12)
  expect_true(all(is.finite(pulse_taps(0.35, 4, 21))))
})

test_that("offset moves the taps' times, and the filter's delay with them", {
  taps <- pulse_taps(0.35, 4, 8, "normal", "none", offset = 0.25)
  expect_same_bits(taps, pulse(seq(-16, 16) + 0.25, 0.35, 8, "normal"))
  # The peak falls on tap N / 2 - offset: between taps 15 and 16 (from 0).
  expect_identical(which.max(taps) - 1L, 16L)
  expect_gt(taps[16], taps[18])
  # A delay of a whole sample is the centred filter moved by one tap.
  expect_same_bits(pulse_taps(0.35, 4, 8, normalize = "none", offset = 1)[-33],
                   pulse_taps(0.35, 4, 8, normalize = "none")[-1])
  for (normalize in c("energy", "passband", "peak")) {
    scaled <- pulse_taps(0.25, 6, 4, normalize = normalize, offset = -0.4)
    measure <- switch(normalize, energy = sum(scaled^2), passband = sum(scaled),
                      peak = max(abs(scaled)))
    expect_lt(abs(measure - 1), 1e-12)
  }
  err <- expect_error(pulse_taps(0.25, 6, 4, offset = NA))
  expect_identical(conditionMessage(err), "`offset` must be a single finite number, not NA.")
  err <- expect_error(pulse_taps(0.25, 6, 4, offset = c(0, 1)))
  expect_identical(conditionMessage(err),
                   "`offset` must be a single finite number, not of length 2.")
})

test_that("taps far from the pulse's peak are scaled right; taps all 0 are refused", {
  # Far from the peak the pulse is so small that its squares underflow:
  # the taps are brought to a peak of 1 before their scale is taken.
  for (offset in c(1e100, -3e95)) {
    for (normalize in c("energy", "passband", "peak")) {
      taps <- pulse_taps(0.35, 4, 8, normalize = normalize, offset = offset)
      raw <- pulse_taps(0.35, 4, 8, normalize = "none", offset = offset)
      measure <- switch(normalize, energy = sum(taps^2), passband = sum(taps),
                        peak = max(abs(taps)))
      expect_true(all(is.finite(taps)))
      expect_lt(abs(measure - 1), 1e-12)
      expect_equal(taps / taps[[1]], raw / raw[[1]], tolerance = 1e-14)
    }
  }
  # Every time a zero crossing, or so far out that the pulse is 0.
  zero <- list(
    list(quote(pulse_taps(0.35, span = 2, sps = 1, shape = "normal", offset = 2)),
         "unit energy", "offset 2"),
    list(quote(pulse_taps(0.5, 2, 1, "normal", "peak", offset = 100)),
         "a peak of 1", "offset 100"),
    list(quote(pulse_taps(0.35, 4, 8, normalize = "passband", offset = 1e160)),
         "unit gain at DC", "offset 1e+160")
  )
  expect_errors(lapply(zero, function(case) {
    list(case[[1]], sprintf(paste(
      "Every tap is 0 before scaling, so no scale gives them %s: each time",
      "k - span * sps / 2 + offset (%s) is a zero crossing of the pulse or",
      "so far from its peak that the pulse rounds to 0."), case[[2]], case[[3]]))
  }))
  # As they are, such taps are right: all 0.
  expect_identical(pulse_taps(0.5, 2, 1, "normal", "none", offset = 100), c(0, 0, 0))
})

test_that("taps that cannot be allocated are refused in the design's words", {
  skip_on_cran()
  skip_on_os("windows")
  # AddressSanitizer (make sanitize) reserves terabytes of address space
  # for its shadow memory: under the limit below it cannot start.
  skip_if(grepl("libasan", Sys.getenv("LD_PRELOAD")),
          "AddressSanitizer cannot run under a limit of address space")
  # Under a limit of 2 GB of address space the 2^29 + 1 taps (4 GB each
  # vector) cannot be allocated, whatever the machine holds.
  script <- tempfile(fileext = ".R")
  on.exit(unlink(script))
  writeLines(c("library(tolmaven)",
               "e <- tryCatch(pulse_taps(0.35, 2^28, 2), error = identity)",
               "cat(deparse(conditionCall(e)), conditionMessage(e), sep = '\\n')"),
             script)
  out <- system2("sh", c("-c", shQuote(sprintf("ulimit -v 2000000; '%s' --vanilla '%s'",
                                               file.path(R.home("bin"), "Rscript"), script))),
                 stdout = TRUE, stderr = TRUE,
                 env = paste0("R_LIBS=", paste(.libPaths(), collapse = ":")))
  expect_identical(out[[1]], "pulse_taps(0.35, 2^28, 2)")
  expect_match(out[[2]], paste0("^The 536870913 taps \\(`span \\* sps \\+ 1`\\) need about 4.29 GB ",
                                "while they are computed, more memory than R could allocate: "))
})
