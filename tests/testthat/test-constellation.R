test_that("every constellation has unit average energy and distinct points", {
  for (name in names(all_constellations())) {
    for (labels in c("gray", "natural")) {
      cs <- all_constellations(labels)[[name]]
      expect_equal(mean(Mod(cs$points)^2), 1, tolerance = 1e-14, info = name)
      expect_length(unique(cs$points), cs$M)
      expect_identical(cs$bits_per_symbol, as.integer(log2(cs$M)))
    }
  }
})

test_that("Gray labels give nearest neighbours that differ in one bit", {
  for (name in names(all_constellations())) {
    cs <- all_constellations()[[name]]
    d <- Mod(outer(cs$points, cs$points, `-`))
    nearest <- min(d[d > 0])
    pairs <- which(abs(d - nearest) < 1e-9 * nearest, arr.ind = TRUE)
    differ <- mapply(hamming, pairs[, 1] - 1L, pairs[, 2] - 1L)
    expect_true(all(differ == 1L), info = name)
  }
})

test_that("points sit where the constructors say", {
  expect_identical(psk(2)$points, c(1+0i, -1+0i))
  expect_identical(psk(4)$points[c(1, 2, 4, 3)], c(1+0i, 1i, -1+0i, -1i))
  expect_equal(psk(4, pi / 4)$points[1], complex(modulus = 1, argument = pi / 4))
  expect_equal(qam(4)$points, c(-1-1i, -1+1i, 1-1i, 1+1i) / sqrt(2))
  expect_identical(qam(16, "natural")$label_at, 0:15)
})

test_that("bits survive modulation and decision for every constellation", {
  set.seed(1)
  for (name in names(all_constellations())) {
    for (labels in c("gray", "natural")) {
      cs <- all_constellations(labels)[[name]]
      bits <- rbinom(cs$bits_per_symbol * 300, 1, 0.5)
      symbols <- modulate(bits, cs)
      spacing <- min(Mod(outer(cs$points, cs$points, `-`))[-seq(1, cs$M^2, cs$M + 1)])
      noisy <- symbols + complex(real = rnorm(300), imaginary = rnorm(300)) * spacing / 20
      expect_identical(demodulate(noisy, cs), as.integer(bits), info = paste(name, labels))
    }
  }
})

test_that("each group of bits gets the point its label spells, for any number of symbols", {
  # Counts of symbols around the groups of four that integer bits are read
  # in, and a bad bit in the groups and in the symbols after them.
  set.seed(4)
  for (name in names(all_constellations())) {
    cs <- all_constellations()[[name]]
    k <- cs$bits_per_symbol
    for (n in c(0:9, 1001)) {
      bits <- rbinom(n * k, 1, 0.5)
      labels <- as.vector(crossprod(matrix(bits, nrow = k), 2^((k - 1):0)))
      expected <- cs$points[labels + 1]
      info <- paste(name, n, "symbols")
      expect_identical(modulate(bits, cs), expected, info = info)
      expect_identical(modulate(as.double(bits), cs), expected, info = info)
      for (at in unique(c(1, ceiling(n * k / 2), n * k)[n > 0])) {
        expect_error(modulate(replace(bits, at, 2L), cs),
                     sprintf("not 2 (element %d).", at), fixed = TRUE, info = info)
      }
    }
  }
})

test_that("hard decisions are the nearest point's bits, samples far outside included", {
  set.seed(2)
  for (name in names(all_constellations())) {
    cs <- all_constellations()[[name]]
    x <- complex(real = rnorm(400, sd = 0.8), imaginary = rnorm(400, sd = 0.8))
    x <- c(x, 10 * x[1:20])
    expected <- as.vector(t(bits_of(nearest_labels(x, cs), cs$bits_per_symbol)))
    expect_identical(demodulate(x, cs), expected, info = name)
  }
  # Real samples of BPSK, whose points are real.
  x <- c(-2, -0.1, 0.3, 5)
  expect_identical(demodulate(x, psk(2)), c(1L, 1L, 0L, 0L))
})

test_that("bits may be integer, logical or double, and samples with NA decide nothing", {
  cs <- qam(16)
  bits <- c(1L, 0L, 1L, 1L, 0L, 0L, 1L, 0L)
  expect_identical(modulate(as.logical(bits), cs), modulate(bits, cs))
  expect_identical(modulate(as.double(bits), cs), modulate(bits, cs))
  expect_identical(demodulate(c(NA, 1+1i, NaN), cs),
                   c(rep(NA_integer_, 4), demodulate(1+1i, cs), rep(NA_integer_, 4)))
  expect_identical(demodulate(c(NA, NaN, 1), psk(2)), c(NA_integer_, NA_integer_, 0L))
})

# The definition of the log-likelihood ratio, written plainly.
reference_llr <- function(x, cs, noise_var, max_log = FALSE) {
  k <- cs$bits_per_symbol
  denominator <- if (is.complex(x)) noise_var else 2 * noise_var
  s <- cs$points
  bits <- bits_of(seq_len(cs$M) - 1L, k)
  out <- numeric(0)
  for (sample in x) {
    d2 <- (Re(sample) - Re(s))^2 + (Im(sample) - Im(s))^2
    for (j in seq_len(k)) {
      zero <- bits[, j] == 0L
      out <- c(out, if (max_log) {
        (min(d2[!zero]) - min(d2[zero])) / denominator
      } else {
        log(sum(exp(-d2[zero] / denominator))) - log(sum(exp(-d2[!zero] / denominator)))
      })
    }
  }
  out
}

test_that("LLRs follow their definition: exact to 1e-10, max-log to the bit", {
  set.seed(3)
  # Points whole (PSK) and by axis (square QAM), at each width of labels
  # and of their halves that the routine unrolls, and past them: 128
  # points on a circle, Gray-labelled, whose 7 bits it takes at run time,
  # and 6, whose 3 bits do not take all their labels.
  circle <- function(M, labels) {
    tolmaven:::new_constellation(sprintf("%d-PSK", M), "psk", exp(2i * pi * (seq_len(M) - 1) / M),
                                 labels, "gray", phase = 0)
  }
  cases <- list(list(psk(2), 0.5), list(psk(4, pi / 4), 0.2), list(psk(8), 0.05),
                list(psk(64), 0.01), list(circle(128, bitwXor(0:127, 0:127 %/% 2L)), 0.01),
                list(circle(6, 0:5), 0.05), list(qam(4), 0.3),
                list(qam(16), 0.1), list(qam(64, "natural"), 0.02), list(qam(256), 0.01),
                list(qam(1024), 0.03))
  for (case in cases) {
    cs <- case[[1]]
    x <- sample(cs$points, 30, TRUE) +
      complex(real = rnorm(30), imaginary = rnorm(30)) * sqrt(case[[2]] / 2)
    # Real samples, for the constellation of real points.
    for (samples in if (all(Im(cs$points) == 0)) list(x, Re(x)) else list(x)) {
      expect_equal(llr(samples, cs, case[[2]]), reference_llr(samples, cs, case[[2]]),
                   tolerance = 1e-10, info = cs$name)
      expect_identical(llr(samples, cs, case[[2]], "max-log"),
                       reference_llr(samples, cs, case[[2]], max_log = TRUE), info = cs$name)
    }
  }
})

test_that("points off a grid are taken whole, not by axis", {
  # 16-QAM with one point moved: its labels still split by axis, but its
  # points no longer do.
  cs <- qam(16)
  cs$points[6] <- cs$points[6] + 0.05i
  set.seed(4)
  x <- sample(cs$points, 40, TRUE) + complex(real = rnorm(40), imaginary = rnorm(40)) * 0.2
  expect_equal(llr(x, cs, 0.08), reference_llr(x, cs, 0.08), tolerance = 1e-10)
  expect_identical(llr(x, cs, 0.08, "max-log"), reference_llr(x, cs, 0.08, max_log = TRUE))
})

test_that("LLRs stay finite where the likelihoods underflow, and agree with the hard decisions", {
  # By axis (64-QAM) and by points (8-PSK): the far side's likelihoods
  # are below the smallest double.
  for (cs in list(qam(64), psk(8))) {
    x <- c(3+3i, -0.05-2i, 0.02+0.01i)
    values <- llr(x, cs, 1e-4)
    expect_true(all(is.finite(values)), info = cs$name)
    expect_identical(as.integer(values < 0), demodulate(x, cs), info = cs$name)
    expect_equal(values, llr(x, cs, 1e-4, "max-log"), tolerance = 1e-6, info = cs$name)
  }
})

test_that("bad input stops with a message naming the argument and what was given", {
  cases <- list(
    list(quote(psk(3)), "`M` must be one of 2, 4, 8, 16, 32, 64, not 3."),
    list(quote(qam(8)), "`M` must be one of 4, 16, 64, 256, 1024, not 8."),
    list(quote(qam("16")), "`M` must be one of 4, 16, 64, 256, 1024, not a character vector."),
    list(quote(psk(4, phase = NA)), "`phase` must be a single finite number"),
    list(quote(psk(4, labels = "binary")), "`labels` must be one of \"gray\", \"natural\""),
    list(quote(modulate(c(0, 1, 2, 1), qam(16))), "`bits` must be 0 or 1, not 2 (element 3)."),
    list(quote(modulate(c(0, NA, 1, 1), qam(16))), "`bits` must be 0 or 1, not NA (element 2)."),
    list(quote(modulate(c(0, 0.5), psk(4))), "`bits` must be 0 or 1, not 0.5 (element 2)."),
    # Past the first block of symbols that the routine maps at a time.
    list(quote(modulate(replace(integer(4e4), 18003, -1L), qam(16))), "`bits` must be 0 or 1, not -1 (element 18003)."),
    list(quote(modulate(1:6 %% 2, qam(16))),
         "`bits` must have a length that is a multiple of 4, the bits per symbol of 16-QAM, not 6."),
    list(quote(modulate(factor(c(0, 1)), psk(2))), "`bits` must be a vector of 0 and 1, not an object of class \"factor\"."),
    list(quote(modulate(c(0, 1), list())), "`constellation` must be a constellation from psk() or qam(), not a list."),
    list(quote(demodulate("a", psk(2))), "`x` must be a numeric or complex vector, not a character vector."),
    # Real samples of a complex constellation lose their quadrature part.
    list(quote(demodulate(c(1, -1), qam(16))), paste(
      "`x` must be complex for 16-QAM, whose points are complex: real samples have",
      "no quadrature part to decide by, not a double vector.")),
    list(quote(demodulate(1L, psk(4))), "`x` must be complex for QPSK"),
    list(quote(llr(c(0.5, -1), psk(8), 1)), "`x` must be complex for 8-PSK"),
    list(quote(llr(1, psk(2, phase = pi / 4), 1)), "`x` must be complex for BPSK"),
    list(quote(llr(1, psk(2), -1)), "`noise_var` must be a single positive number, not -1."),
    list(quote(llr(1, psk(2), 0)), "`noise_var` must be a single positive number, not 0."),
    list(quote(llr(1, psk(2))), "`noise_var` is missing."),
    list(quote(llr(1, psk(2), 1, "maxlog")), "`method` must be one of")
  )
  expect_errors(cases, exact = FALSE)
})

test_that("real samples of a constellation of real points decide as its complex ones", {
  x <- c(0.3, -2, 1e-9, -0.1)
  expect_identical(demodulate(x, psk(2)), demodulate(complex(real = x), psk(2)))
  # Real noise of variance 0.5 is complex noise of 1 seen in one part.
  expect_identical(llr(x, psk(2), 0.5), llr(complex(real = x), psk(2), 1))
  expect_equal(llr(x, psk(2), 0.5), 2 * x / 0.5, tolerance = 1e-14)
})

test_that("a constellation prints its summary and, when small, its points", {
  expect_output(print(psk(2)), "<BPSK constellation: 2 points, 1 bits per symbol, Gray labels")
  expect_output(print(qam(16)), "0000 -0.9487-0.9487i", fixed = TRUE)
  out <- capture.output(print(qam(256, "natural")))
  expect_identical(out, "<256-QAM constellation: 256 points, 8 bits per symbol, natural labels, unit average energy>")
})
