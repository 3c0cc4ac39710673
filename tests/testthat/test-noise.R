# Es/N0 measured on a noisy signal: the symbol energy of the clean signal
# over N0 of the noise (N0 / 2 per real dimension).
measured_esn0_db <- function(clean, noisy, sps) {
  noise <- noisy - clean
  n0 <- if (is.complex(noise)) mean(Mod(noise)^2) else 2 * mean(noise^2)
  10 * log10(mean(Mod(clean)^2) * sps / n0)
}

test_that("the noise has the Es/N0 asked for, within 1 %, real or complex, at 1 or 8 samples per symbol", {
  set.seed(4)
  taps <- pulse_taps(0.35, span = 10, sps = 8)
  qpsk <- psk(4, pi / 4)
  for (sps in c(1, 8)) {
    for (complex_signal in c(TRUE, FALSE)) {
      symbols <- modulate(rbinom(2 * 2e5 / sps, 1, 0.5), qpsk)
      if (!complex_signal) symbols <- Re(symbols) * sqrt(2)
      clean <- if (sps == 1) symbols else shape_symbols(symbols, taps, sps)
      for (measure in c(FALSE, TRUE)) {
        noisy <- add_noise(clean, esn0_db = 7, sps = sps, measure = measure)
        expect_equal(10^(measured_esn0_db(clean, noisy, sps) / 10), 10^0.7, tolerance = 0.01,
                     info = sprintf("sps %d, complex %s, measure %s", sps, complex_signal, measure))
        expect_identical(is.complex(noisy), complex_signal)
      }
    }
  }
})

test_that("Eb/N0 counts the bits per symbol, and SNR is per sample", {
  cases <- list(
    list(noise_variance(ebn0_db = 3, bits_per_symbol = 4), 1 / (4 * 10^0.3)),
    list(noise_variance(ebn0_db = 3, constellation = qam(16)), 1 / (4 * 10^0.3)),
    list(noise_variance(ebn0_db = 3, bits_per_symbol = 6, constellation = qam(64)),
         1 / (6 * 10^0.3)),
    list(noise_variance(esn0_db = 10, sps = 8), 1 / 10),
    list(noise_variance(esn0_db = 10, sps = 8, complex = FALSE), 1 / 20),
    list(noise_variance(esn0_db = 0, sps = 4, power = 2), 8),
    list(noise_variance(snr_db = 20, sps = 8, power = 3), 0.03),
    list(noise_variance(snr_db = 20, complex = FALSE), 0.01)
  )
  for (case in cases) expect_equal(case[[1]], case[[2]], tolerance = 1e-15)
})

test_that("the noise is the same under set.seed(), real parts drawn first", {
  x <- complex(4)
  set.seed(5)
  a <- add_noise(x, snr_db = 0, measure = FALSE)
  set.seed(5)
  draws <- rnorm(8, sd = sqrt(1 / 2))
  expect_identical(a, complex(real = draws[1:4], imaginary = draws[5:8]))
  set.seed(5)
  b <- add_noise(numeric(3), snr_db = 0)
  set.seed(5)
  expect_identical(b, rnorm(3))
})

test_that("bad noise arguments stop with a message naming them", {
  cases <- list(
    list(quote(add_noise(1:3)), "Give exactly one of `ebn0_db`, `esn0_db` and `snr_db`, not none."),
    list(quote(add_noise(1:3, ebn0_db = 1, snr_db = 2)),
         "Give exactly one of `ebn0_db`, `esn0_db` and `snr_db`, not `ebn0_db` and `snr_db`."),
    list(quote(add_noise(1:3, ebn0_db = -Inf)), "`ebn0_db` must be a single finite number of dB, not -Inf."),
    list(quote(add_noise(1:3, esn0_db = c(1, 2))), "`esn0_db` must be a single finite number of dB, not of length 2."),
    list(quote(add_noise(1:3, ebn0_db = 1, bits_per_symbol = 0)), "`bits_per_symbol` must be a single whole number, at least 1, not 0."),
    list(quote(add_noise(1:3, esn0_db = 1, sps = 2.5)), "`sps` must be a single whole number of samples, at least 1, not 2.5."),
    list(quote(add_noise(1:3, esn0_db = 1, sps = "8")), "`sps` must be a single whole number of samples, at least 1, not a character vector."),
    list(quote(noise_variance(esn0_db = 1, power = NA)), "`power` must be a single finite number, not NA."),
    list(quote(add_noise("a", esn0_db = 1)), "`x` must be a numeric or complex vector, not a character vector."),
    list(quote(add_noise(1, esn0_db = 1, measure = NA)), "`measure` must be TRUE or FALSE, not NA."),
    # Eb/N0 needs the bits per symbol: there is no default.
    list(quote(add_noise(1:3 + 0i, ebn0_db = 10)), paste(
      "`bits_per_symbol` is missing: with `ebn0_db`, give it or the `constellation`",
      "whose symbols the signal carries.")),
    list(quote(noise_variance(ebn0_db = 10)), "`bits_per_symbol` is missing"),
    list(quote(add_noise(1, ebn0_db = 10, constellation = qam(16), bits_per_symbol = 2)),
         "`bits_per_symbol` must be 4, the bits per symbol of `constellation` (16-QAM), not 2."),
    list(quote(add_noise(1, ebn0_db = 10, constellation = 16)),
         "`constellation` must be a constellation from psk() or qam(), not a double vector.")
  )
  expect_errors(cases, exact = FALSE)
})
