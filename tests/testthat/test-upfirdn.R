# upfirdn() against its definition written plainly in R (helper-upfirdn.R),
# bit for bit. The kernel sums blocks of 32 doubles in SIMD lanes, phases
# of up to 128 taps from registers, other outputs with every tap in panels
# (lanes far apart, about a thousand outputs at a time, 144 near the ends;
# decimated phases of real signals too), splits the work into the phases
# of up / gcd(up, down) (or, interpolating a real signal by a multiple of
# 4, sums each sample's outputs together in order) and, for decimation,
# deinterleaves the signal a chunk at a time or reads each output's
# window straight from it; the shapes below and those of
# test-long-signals.R reach each of those edges.

test_that("every rate, tap count and length gives the definition's bits", {
  set.seed(21)
  # Lengths and tap counts around the blocks (32 outputs), the register
  # filters (16, 24, 32 and 128 taps a phase) and signals shorter than the
  # filter.
  lengths <- c(1, 2, 5, 31, 32, 33, 64, 65, 100, 257)
  taps <- c(1, 2, 3, 8, 15, 16, 17, 24, 25, 31, 32, 33, 64, 90, 128, 129)
  for (up in 1:9) {
    for (down in 1:9) {
      for (i in 1:4) {
        n <- sample(lengths, 1)
        m <- sample(taps, 1)
        x <- spread_doubles(n)
        h <- spread_doubles(m)
        expect_same_bits(upfirdn(x, h, up, down), upfirdn_plain(x, h, up, down))
      }
    }
  }
})

test_that("results large enough for page advice keep the values of small ones", {
  # From 128 KB on, a result's pages are mapped before the kernel writes
  # it, and from 4 MB on advised huge instead: the values are those of the
  # same outputs in a small result (a prefix of the input gives a prefix of
  # the filtered signal).
  set.seed(23)
  h <- rnorm(81)
  few <- 1:2000
  for (n in c(2e4, 1e5)) {
    x <- rnorm(n)
    y <- upfirdn(x, h, up = 8)
    expect_gte(8 * length(y), if (n < 1e5) 2^20 else 6 * 2^20)
    expect_same_bits(y[seq_len(8 * length(few))], upfirdn(x[few], h, up = 8)[seq_len(8 * length(few))])
    z <- complex(real = x, imaginary = -x)
    yc <- upfirdn(z, h, up = 8)
    expect_same_complex(yc[seq_len(8 * length(few))], upfirdn(z[few], h, up = 8)[seq_len(8 * length(few))])
  }
  t <- seq(-3e5, 3e5, by = 0.5)
  p <- pulse(t, 0.35, 8)
  expect_gte(8 * length(p), 4 * 2^20)
  ends <- c(1:5000, length(t) - 4999:0)
  expect_same_bits(p[ends], pulse(t[ends], 0.35, 8))
  expect_same_bits(rcosine(t, 0.35, 8)[ends], rcosine(t[ends], 0.35, 8))
})

test_that("special values reach only the outputs whose terms they are", {
  set.seed(23)
  tiny <- 5e-324
  specials <- c(Inf, -Inf, NaN, NA, 0, -0, tiny, -tiny, 2^-1022)
  for (case in list(c(1, 1), c(3, 1), c(1, 3), c(4, 3), c(3, 4), c(8, 8), c(4, 1),
                    c(8, 1))) {
    for (n in c(3, 40, 150)) {
      x <- spread_doubles(n)
      x[sample(n, ceiling(n / 4))] <- sample(specials, ceiling(n / 4), TRUE)
      x[c(1, n)] <- c(Inf, -Inf)
      # Taps with zeros, infinities and subnormals, and no NaN: a NaN met by
      # an NA in one product may give either payload.
      h <- spread_doubles(37)
      h[c(1, 2, 10, 36, 37)] <- c(-Inf, 0, tiny, -0, Inf)
      expect_same_bits(upfirdn(x, h, case[1], case[2]),
                       upfirdn_plain(x, h, case[1], case[2]))
      # NaN and NA taps over finite samples.
      x <- spread_doubles(n)
      h[c(5, 20)] <- c(NaN, NA)
      expect_same_bits(upfirdn(x, h, case[1], case[2]),
                       upfirdn_plain(x, h, case[1], case[2]))
    }
  }
  # Finite taps, zeros of both signs and a subnormal among them, over
  # samples with every special value and NA next to NaN, so that outputs
  # meet both: these reach the panels near the ends, whose terms without a
  # sample multiply a zero, and the panels of outputs with every tap.
  for (shape in list(c(700, 300), c(300, 700), c(1100, 7), c(1500, 261))) {
    x <- spread_doubles(shape[1])
    at <- sample(shape[1], ceiling(shape[1] / 8))
    x[at] <- sample(specials, length(at), TRUE)
    x[c(1, 2, 150, 151, shape[1])] <- c(NA, NaN, NaN, NA, -Inf)
    h <- spread_doubles(shape[2])
    h[sample(shape[2], 3)] <- c(0, -0, tiny)
    expect_same_bits(upfirdn(x, h), upfirdn_plain(x, h))
  }
})

test_that("up = down = 1 is the full convolution, and rates fit the zero-stuffed one", {
  set.seed(24)
  # Against stats::filter's direct sum (the package's conv is native only;
  # the native tests compare the two there): with m - 1 leading zeros and
  # sides = 1 it gives the first n outputs of the same sums.
  for (shape in list(c(1, 1), c(5, 40), c(100, 33), c(1000, 64))) {
    x <- spread_doubles(shape[1])
    h <- spread_doubles(shape[2])
    filtered <- stats::filter(c(numeric(shape[2] - 1), x), h, sides = 1)
    expect_same_bits(upfirdn(x, h)[seq_len(shape[1])],
                     as.vector(filtered)[shape[2] - 1 + seq_len(shape[1])])
  }
  # With finite taps the zeros put in add nothing, so every down-th output
  # of the zero-stuffed signal's convolution is the same bits.
  x <- spread_doubles(50)
  h <- spread_doubles(23)
  up <- 3
  down <- 2
  stuffed <- as.vector(rbind(x, matrix(0, up - 1, length(x))))
  full <- upfirdn(stuffed, h)
  expect_same_bits(upfirdn(x, h, up, down),
                   full[seq(1, by = down, length.out = length(upfirdn(x, h, up, down)))])
  # An infinite tap makes NaN where it meets a zero of the stuffed signal
  # (output k meets element k - 1 there), never in upfirdn().
  h[2] <- Inf
  ours <- upfirdn(x, h, up)
  theirs <- upfirdn(stuffed, h)[seq_along(ours)]
  expect_same_bits(ours, upfirdn_plain(x, h, up))
  expect_false(anyNA(ours))
  k <- seq_along(ours) - 1
  expect_identical(is.nan(theirs), k >= 1 & k <= length(stuffed) & (k - 1) %% up != 0)
})

test_that("a complex signal or complex taps take the four real sums, in order", {
  set.seed(25)
  x <- complex(real = spread_doubles(70), imaginary = spread_doubles(70))
  h <- complex(real = spread_doubles(19), imaginary = spread_doubles(19))
  for (rate in list(c(1, 1), c(4, 1), c(1, 4), c(5, 3))) {
    for (pair in list(list(x, Re(h)), list(Re(x), h), list(x, h))) {
      expect_same_complex(upfirdn(pair[[1]], pair[[2]], rate[1], rate[2]),
                          upfirdn_plain_complex(pair[[1]], pair[[2]], rate[1], rate[2]))
    }
  }
  # The real part is a difference of two sums, not one sum of differences:
  # 1e16 + 1 rounds to 1e16 in each sum, and the difference keeps what
  # the sums lost.
  y <- upfirdn(c(1e16 + 1i, 1 + 1e16i), c(1 + 1i, 1 - 1i))
  expect_same_complex(y, upfirdn_plain_complex(c(1e16 + 1i, 1 + 1e16i),
                                               c(1 + 1i, 1 - 1i)))
})

test_that("a matrix is filtered column by column, keeping its column names", {
  set.seed(26)
  x <- matrix(spread_doubles(120), 40, 3, dimnames = list(NULL, c("a", "b", "c")))
  h <- spread_doubles(11)
  y <- upfirdn(x, h, 3, 2)
  expect_identical(dim(y), c(length(upfirdn(x[, 1], h, 3, 2)), 3L))
  expect_identical(dimnames(y), list(NULL, c("a", "b", "c")))
  for (j in 1:3) expect_same_bits(y[, j], upfirdn_plain(x[, j], h, 3, 2))
  # Row names are not the outputs' names; complex taps give a complex matrix.
  rownames(x) <- sprintf("r%d", 1:40)
  yc <- upfirdn(x, 1i, 2)
  expect_identical(dimnames(yc), list(NULL, c("a", "b", "c")))
  expect_same_complex(yc[, 2], upfirdn_plain_complex(x[, 2], 1i, 2))
  expect_null(dimnames(upfirdn(unname(x), h)))
  # Integer matrices keep their shape through the conversion.
  expect_identical(upfirdn(matrix(1:6, 3), c(1, 1)), upfirdn(matrix(c(1:6) + 0, 3), c(1, 1)))
  expect_identical(dim(upfirdn(matrix(0, 4, 0), h)), c(length(upfirdn(numeric(4), h)), 0L))
})

test_that("logical and integer arguments are the same doubles; empty x is empty", {
  expect_identical(upfirdn(1:10, c(TRUE, FALSE, TRUE), 2L, 3L),
                   upfirdn(as.double(1:10), c(1, 0, 1), 2, 3))
  expect_identical(upfirdn(c(3L, NA), 2), c(6, NA))
  expect_identical(upfirdn(numeric(0), 1:5, 3), numeric(0))
  expect_identical(upfirdn(numeric(0), 1i), complex(0))
  expect_identical(upfirdn(5, c(1, 2, 3), up = 100, down = 2), c(5, 15))
  # Other attributes of x, names among them, are not kept.
  expect_null(attributes(upfirdn(c(a = 1, b = 2), 1)))
  expect_null(attributes(upfirdn(ts(1:3), 1)))
})

test_that("a bad argument's message names it and what was given", {
  cases <- list(
    list(quote(upfirdn("a", 1)),
         "`x` must be a numeric, logical or complex vector or matrix, not a character vector."),
    list(quote(upfirdn(list(1), 1)),
         "`x` must be a numeric, logical or complex vector or matrix, not a list."),
    list(quote(upfirdn(factor(1:3), 1)),
         '`x` must be a numeric, logical or complex vector or matrix, not an object of class "factor".'),
    list(quote(upfirdn(Sys.Date(), 1)),
         '`x` must be a numeric, logical or complex vector or matrix, not an object of class "Date".'),
    list(quote(upfirdn(Sys.time(), 1)),
         '`x` must be a numeric, logical or complex vector or matrix, not an object of class "POSIXct".'),
    list(quote(upfirdn(as.difftime(1, units = "secs"), 1)),
         '`x` must be a numeric, logical or complex vector or matrix, not an object of class "difftime".'),
    list(quote(upfirdn(1, NULL)),
         "`h` must be a numeric, logical or complex vector of at least one tap, not NULL."),
    list(quote(upfirdn(1, numeric(0))),
         "`h` must be a numeric, logical or complex vector of at least one tap, not of length 0."),
    list(quote(upfirdn(1, "1")),
         "`h` must be a numeric, logical or complex vector of at least one tap, not a character vector."),
    list(quote(upfirdn(1:3, 1, up = 2.5)), "`up` must be a single whole number, at least 1, not 2.5."),
    list(quote(upfirdn(1:3, 1, up = 0)), "`up` must be a single whole number, at least 1, not 0."),
    list(quote(upfirdn(1:3, 1, up = NA)), "`up` must be a single whole number, at least 1, not NA."),
    list(quote(upfirdn(1:3, 1, up = Inf)), "`up` must be a single whole number, at least 1, not Inf."),
    list(quote(upfirdn(1:3, 1, up = c(2, 3))),
         "`up` must be a single whole number, at least 1, not of length 2."),
    list(quote(upfirdn(1:3, 1, up = 2i)),
         "`up` must be a single whole number, at least 1, not a complex vector."),
    list(quote(upfirdn(1:3, 1, down = -1)), "`down` must be a single whole number, at least 1, not -1."),
    list(quote(upfirdn(1:3, 1, down = NaN)), "`down` must be a single whole number, at least 1, not NaN."),
    list(quote(upfirdn(1:3, 1, down = "2")),
         "`down` must be a single whole number, at least 1, not a character vector."),
    list(quote(upfirdn(1:3, c(1, 1), up = 2^51)),
         "The result would have 4503599627370498 elements, more than R holds in one vector (2^52)."),
    # (2^62 + 1) / 1024 is 2^52 rounded up: one element beyond the limit.
    list(quote(upfirdn(c(1, 2), 1, up = 2^62, down = 1024)),
         "The result would have 4503599627370497 elements, more than R holds in one vector (2^52)."),
    list(quote(upfirdn(1:3, 1, up = 2^62, down = 2^61)),
         "`(length(x) - 1) * up + length(h)` must be at most 2^62, not 9223372036854775808."),
    list(quote(upfirdn(matrix(1:4, 2), 1, up = 2^31)),
         "The result would have 2147483649 rows, more than R holds in a matrix (2^31 - 1)."),
    list(quote(upfirdn(matrix(1:4, 2), matrix(1:4, 2))),
         "`h` must be a numeric, logical or complex vector of at least one tap, not a 2 x 2 matrix."),
    list(quote(upfirdn(array(1:8, c(2, 2, 2)), 1)),
         "`x` must be a numeric, logical or complex vector or matrix, not a 2 x 2 x 2 array."),
    list(quote(upfirdn(h = 1)), "`x` is missing."),
    list(quote(upfirdn(1)), "`h` is missing.")
  )
  expect_errors(cases)
  skip_if_not_installed("bit64")
  err <- expect_error(upfirdn(bit64::as.integer64(1:3), 1))
  expect_match(conditionMessage(err), 'not an object of class "integer64".', fixed = TRUE)
})

test_that("a long upfirdn() stops at a time limit, leaves memory as it was, and the next call works", {
  skip_on_cran()
  set.seed(27)
  # Real taps and complex ones, their number growing until the call is
  # stopped.
  x <- rnorm(2^19)
  calls <- list(
    real = function(m) {
      h <- rnorm(m)
      function() upfirdn(x, h, up = 2)
    },
    complex_taps = function(m) {
      h <- complex(real = rnorm(m), imaginary = rnorm(m))
      function() upfirdn(x, h, down = 3)
    })
  for (name in names(calls)) {
    expect_stops_at_time_limit(calls[[name]], 2^8, name, most = 2^24)
    expect_same_bits(upfirdn(x[1:99], 1:3, 2), upfirdn_plain(x[1:99], 1:3, 2))
  }
})

test_that("upfirdn() holds nothing after a result it cannot allocate", {
  # Each result would need hundreds of terabytes. The signal, converted
  # to doubles or not, must be released with the error.
  n <- 5e6
  signals <- list(double = runif(n), integer = sample.int(100L, n, TRUE),
                  logical = runif(n) > 0.5, complex = complex(real = runif(n), imaginary = 1))
  for (type in names(signals)) {
    before <- used_mb()
    for (i in 1:3) {
      expect_error(upfirdn(signals[[type]], 1, up = 1e7), "cannot allocate", info = type)
    }
    expect_lt(used_mb() - before, 5, label = type)
  }
  # Integer taps are converted too.
  before <- used_mb()
  expect_error(upfirdn(c(1, 2), signals$integer, up = 1e14), "cannot allocate")
  expect_lt(used_mb() - before, 5)
})
