q_function <- function(x) stats::pnorm(x, lower.tail = FALSE)

test_that("theoretical rates meet the closed forms of BPSK, QPSK and 16-QAM", {
  ebn0_db <- c(-2, 0, 4, 8, 12)
  g <- 10^(ebn0_db / 10)
  cases <- list(
    list(theory_ber(psk(2), ebn0_db), q_function(sqrt(2 * g))),
    list(theory_ser(psk(2), ebn0_db), q_function(sqrt(2 * g))),
    list(theory_ber(psk(4), ebn0_db), q_function(sqrt(2 * g))),
    list(theory_ber(qam(4), ebn0_db), q_function(sqrt(2 * g))),
    list(theory_ser(qam(4), ebn0_db), 2 * q_function(sqrt(2 * g)) - q_function(sqrt(2 * g))^2),
    list(theory_ser(psk(4, pi / 4), ebn0_db), 2 * q_function(sqrt(2 * g)) - q_function(sqrt(2 * g))^2),
    list(theory_ber(qam(16), ebn0_db),
         (3 * q_function(sqrt(0.8 * g)) + 2 * q_function(3 * sqrt(0.8 * g)) -
            q_function(5 * sqrt(0.8 * g))) / 4)
  )
  for (i in seq_along(cases)) {
    expect_equal(cases[[i]][[1]], cases[[i]][[2]], tolerance = 1e-9, info = i)
  }
})

test_that("M-PSK rates meet the Gaussian's integral over the decision sectors", {
  # The received point's density in polar coordinates around the symbol
  # sqrt(Es) at angle 0, integrated over the sector of angles (from, to).
  sector <- function(esn0, from, to) {
    inner <- function(theta) vapply(theta, function(t) {
      stats::integrate(function(r) r / pi * esn0 * exp(-esn0 * (r^2 - 2 * r * cos(t) + 1)),
                       0, Inf, rel.tol = 1e-12)$value
    }, 0)
    stats::integrate(inner, from, to, rel.tol = 1e-11)$value
  }
  for (M in c(8, 16)) {
    cs <- psk(M)
    esn0 <- 10^(12 / 10)
    ebn0_db <- 10 * log10(esn0 / cs$bits_per_symbol)
    away <- vapply(seq_len(M - 1), function(i) sector(esn0, (2 * i - 1) * pi / M, (2 * i + 1) * pi / M), 0)
    w <- vapply(seq_len(M - 1), function(i) {
      mean(mapply(hamming, cs$label_at, cs$label_at[(seq_len(M) - 1 + i) %% M + 1]))
    }, 0)
    expect_equal(theory_ser(cs, ebn0_db), sum(away), tolerance = 1e-8, info = M)
    expect_equal(theory_ber(cs, ebn0_db), sum(w * away) / cs$bits_per_symbol,
                 tolerance = 1e-8, info = M)
  }
})

test_that("with no signal the rates are their limits, and with no noise 0", {
  # Every decision a guess: the symbol error rate is 1 - 1 / M, and the
  # rates are where they tend at vanishing Eb/N0.
  for (cs in list(psk(2), psk(8), qam(4), qam(16), qam(64, labels = "natural"))) {
    expect_identical(theory_ser(cs, -Inf), 1 - 1 / cs$M, info = cs$name)
    expect_equal(theory_ber(cs, -Inf), theory_ber(cs, -400), tolerance = 1e-12,
                 info = cs$name)
    expect_identical(theory_ber(cs, Inf), 0, info = cs$name)
  }
  expect_identical(theory_ber(qam(16), c(-Inf, -Inf)), c(0.5, 0.5))
})

test_that("error counting gives counts and rates, an NA counting as an error", {
  cases <- list(
    list(c(0, 1, 1, 0), c(0, 1, 1, 0), 1, c(4, 0, 0, 4, 0, 0)),
    list(c(0, 1, 1, 0, 1, 1), c(0, 1, 0, 0, 1, NA), 2, c(6, 2, 2 / 6, 3, 2, 2 / 3)),
    list(c(1L, 1L, 1L, 1L), c(0L, 0L, 1L, 1L), 2, c(4, 2, 0.5, 2, 1, 0.5)),
    list(c(TRUE, FALSE), c(FALSE, TRUE), 2, c(2, 2, 1, 1, 1, 1))
  )
  for (case in cases) {
    counted <- count_errors(case[[1]], case[[2]], case[[3]])
    expect_identical(names(counted), c("bits", "bit_errors", "ber", "symbols", "symbol_errors", "ser"))
    expect_equal(unlist(counted, use.names = FALSE), case[[4]])
  }
  expect_error(count_errors(c(0, 1), c(0, 2)), "`received` must be a vector of 0, 1 and NA.", fixed = TRUE)
  expect_error(count_errors(c(0, 1), 0), "`received` must be as long as `sent` (2), not of length 1.", fixed = TRUE)
  expect_error(count_errors(c(0, 1, 1), c(0, 1, 1), 2), "a multiple of 2", fixed = TRUE)
  expect_error(theory_ber(qam(16), "10"), "`ebn0_db` must be a numeric vector, not a character vector.", fixed = TRUE)
})
