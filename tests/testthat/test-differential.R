# Differential encoding: the bits ride on the changes of rotation, so a
# carrier loop's symmetric lock does not touch them.

test_that("differential bits come back through every symmetric turn of every constellation", {
  set.seed(51)
  constellations <- c(lapply(2^(1:6), psk, phase = 0.1),
                      lapply(4^(1:5), qam),
                      list(psk(8, labels = "natural"), qam(64, labels = "natural")))
  for (cs in constellations) {
    k <- cs$bits_per_symbol
    bits <- rbinom(k * 300, 1, 0.5)
    sent <- modulate(bits, cs, differential = TRUE)
    order <- if (cs$family == "psk") cs$M else 4
    info <- paste(cs$name, cs$labels)
    # The symbols are the constellation's points.
    expect_true(all(sent %in% cs$points), info = info)
    expect_identical(demodulate(sent, cs, differential = TRUE), as.integer(bits), info = info)
    for (turn in unique(c(1, order - 1, sample(order - 1, 2, TRUE)))) {
      turned <- sent * exp(2i * pi * turn / order)
      got <- demodulate(turned, cs, differential = TRUE)
      expect_identical(got[-seq_len(k)], as.integer(bits[-seq_len(k)]),
                       info = paste(info, "turned", turn))
    }
  }
})

test_that("differential PSK moves each point by its Gray-coded step", {
  # QPSK's steps, from 00: 00 stays, 01 a quarter turn, 11 a half, 10 three
  # quarters, each from the point before.
  qpsk <- psk(4)
  sent <- modulate(c(0, 0, 0, 1, 1, 1, 1, 0, 0, 1), qpsk, differential = TRUE)
  expect_equal(Arg(sent), c(0, pi / 2, -pi / 2, pi, -pi / 2))
})

test_that("a sample without a decision loses its bits and the next symbol's", {
  qam16 <- qam(16)
  bits <- rep(c(0, 1, 1, 0, 1, 0, 0, 1), 4)
  received <- modulate(bits, qam16, differential = TRUE)
  received[3] <- NA
  got <- demodulate(received, qam16, differential = TRUE)
  lost <- 9:16
  expect_true(all(is.na(got[lost])))
  expect_identical(got[-lost], as.integer(bits[-lost]))
})

test_that("differential takes TRUE or FALSE, and checks the bits as ever", {
  qpsk <- psk(4)
  expect_errors(list(
    list(quote(modulate(c(0, 1), qpsk, differential = NA)),
         "`differential` must be TRUE or FALSE, not NA."),
    list(quote(demodulate(1i, qpsk, differential = "yes")),
         "`differential` must be TRUE or FALSE, not a character vector."),
    list(quote(modulate(c(0, 2), qpsk, differential = TRUE)), "`bits` must be 0 or 1, not 2"),
    list(quote(modulate(c(0, 1, 1), qpsk, differential = TRUE)), "multiple of 2")
  ), exact = FALSE)
})
