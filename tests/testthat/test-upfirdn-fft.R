# upfirdn()'s FFT path against the exact direct sums, and the choice that
# method = "auto" makes.

# The FFT path's bound on every output's error (see ?upfirdn): 8 machine
# epsilons times log2 of the block length (at most 2^17 here) times the
# taps' absolute sum and the signal's norm, plus the smallest double. The
# first term is computed from x and h scaled by 2^k, and scaled back: the
# bound of tiny values whose squares would underflow.
fft_error_bound <- function(x, h, k = 0) {
  8 * .Machine$double.eps * 17 * sum(Mod(h * 2^k)) * sqrt(sum(Mod(x * 2^k)^2)) * 2^(-2 * k) +
    2^-1074
}

random_values <- function(n, complex) {
  v <- rnorm(n)
  if (complex) complex(real = v, imaginary = rnorm(n)) else v
}

test_that("the FFT path is within its error bound of the direct sums", {
  set.seed(24)
  cases <- expand.grid(n = c(1, 2, 7, 100, 1000, 6000),
                       m = c(1, 3, 64, 257, 2048, 5000),
                       rate = c("1/1", "8/1", "1/5", "3/2"),
                       x_complex = c(FALSE, TRUE), h_complex = c(FALSE, TRUE),
                       stringsAsFactors = FALSE)
  cases <- cases[sample(nrow(cases), 120), ]
  for (i in seq_len(nrow(cases))) {
    case <- cases[i, ]
    rate <- as.numeric(strsplit(case$rate, "/")[[1]])
    x <- random_values(case$n, case$x_complex)
    h <- random_values(case$m, case$h_complex)
    direct <- upfirdn(x, h, rate[1], rate[2])
    fft <- upfirdn(x, h, rate[1], rate[2], method = "fft")
    label <- paste(names(case), unlist(case), sep = " = ", collapse = ", ")
    expect_identical(typeof(fft), typeof(direct), label = label)
    expect_length(fft, length(direct))
    expect_lte(max(Mod(fft - direct)), fft_error_bound(x, h), label = label)
  }
})

test_that("the FFT path holds its bound for values of any size, its outputs subnormal too", {
  set.seed(25)
  # (scale of x and h, k with the values times 2^k near 1): the outputs
  # of the first two are subnormal, those of the third near the largest
  # doubles. The exact sums are taken of the values times 2^k and scaled
  # back, which rounds once.
  cases <- list(c(1e-160, 530), c(1e-157, 520), c(1e150, -500))
  for (case in cases) {
    for (complex in c(FALSE, TRUE)) {
      x <- random_values(3000, complex) * case[[1]]
      h <- random_values(300, FALSE) * case[[1]]
      k <- case[[2]]
      for (rate in list(c(1, 1), c(3, 2))) {
        exact <- upfirdn(x * 2^k, h * 2^k, rate[1], rate[2]) * 2^(-2 * k)
        fft <- upfirdn(x, h, rate[1], rate[2], method = "fft")
        expect_lte(max(Mod(fft - exact)), fft_error_bound(x, h, k),
                   label = paste(case[[1]], complex, toString(rate)))
      }
    }
  }
  # Values of ordinary size come out as before the scaling, to the bit.
  x <- random_values(5000, FALSE) * 3
  h <- random_values(2048, FALSE) / 7
  expect_identical(upfirdn(x, h, method = "fft") * 2^10,
                   upfirdn(x * 2^5, h * 2^5, method = "fft"))
})

test_that("the FFT path filters a matrix by columns, keeping its column names", {
  set.seed(5)
  x <- matrix(rnorm(3000), ncol = 3, dimnames = list(NULL, c("a", "b", "c")))
  h <- rnorm(700)
  fft <- upfirdn(x, h, up = 2, method = "fft")
  direct <- upfirdn(x, h, up = 2)
  expect_identical(dim(fft), dim(direct))
  expect_identical(dimnames(fft), dimnames(direct))
  expect_lte(max(abs(fft - direct)), fft_error_bound(x, h))
})

test_that("the FFT path gives the edge results of the direct sums", {
  expect_identical(upfirdn(numeric(0), rnorm(5000), method = "fft"), numeric(0))
  expect_identical(upfirdn(complex(0), 1, method = "fft"), complex(0))
  expect_equal(upfirdn(2, c(1, 2, 3), method = "fft"), c(2, 4, 6))
  expect_equal(upfirdn(c(1, 2, 3), 2, up = 2, method = "fft"),
               c(2, 0, 4, 0, 6))
  # Phases with no taps (up above the taps) are zeros.
  expect_equal(upfirdn(c(1, 2), c(1, 1), up = 4, method = "fft"),
               c(1, 1, 0, 0, 2, 2))
})

# Which method "auto" took: its result is the very bits of one of them.
auto_method <- function(x, h, up, down) {
  auto <- upfirdn(x, h, up, down, method = "auto")
  if (identical(auto, upfirdn(x, h, up, down))) return("direct")
  if (identical(auto, upfirdn(x, h, up, down, method = "fft"))) return("fft")
  "neither"
}

test_that("auto's choice changes once along the taps, from the direct sums to the FFTs", {
  skip_on_cran()
  set.seed(25)
  taps <- c(16, 48, 96, 160, 256, 512, 1024, 3000)
  for (shape in list(list(FALSE, 1, 1), list(TRUE, 1, 1), list(FALSE, 4, 1),
                     list(TRUE, 1, 3), list(FALSE, 3, 2))) {
    x <- random_values(4e4, shape[[1]])
    chosen <- vapply(taps, function(m) auto_method(x, rnorm(m), shape[[2]], shape[[3]]), "")
    info <- sprintf("complex %s, up %d, down %d: %s", shape[[1]], shape[[2]], shape[[3]],
                    paste(taps, chosen, collapse = ", "))
    expect_false(any(chosen == "neither"), info = info)
    expect_identical(chosen[1], "direct", info = info)
    expect_identical(chosen[length(taps)], "fft", info = info)
    # Once the FFTs are chosen, they stay chosen for every longer filter.
    expect_true(all(chosen[match("fft", chosen):length(taps)] == "fft"), info = info)
  }
})

test_that("auto takes the FFTs for long filters and the exact sums elsewhere", {
  set.seed(6)
  x <- rnorm(2e4)
  long <- rnorm(4096)
  short <- rnorm(16)
  expect_identical(upfirdn(x, short, method = "auto"), upfirdn(x, short))
  expect_identical(upfirdn(x, long, 1, 64, method = "auto"), upfirdn(x, long, 1, 64))
  auto <- upfirdn(x, long, method = "auto")
  expect_false(identical(auto, upfirdn(x, long)))
  expect_identical(auto, upfirdn(x, long, method = "fft"))
  # A value that is not finite keeps the direct sums, which place it.
  x[100] <- NA
  expect_identical(upfirdn(x, long, method = "auto"), upfirdn(x, long))
  expect_identical(upfirdn(x, long, method = "d"), upfirdn(x, long))
})

test_that("a bad method is refused by name", {
  expect_error(upfirdn(1:3, 1, method = "fast"),
               '`method` must be one of "direct", "fft", "auto", not "fast".',
               fixed = TRUE)
  expect_error(upfirdn(1:3, 1, method = 1),
               '`method` must be one of "direct", "fft", "auto", not a double vector.',
               fixed = TRUE)
})

test_that("a long FFT filter stops at a time limit", {
  skip_on_cran()
  h <- rnorm(2^14)
  call_of <- function(n) {
    x <- rnorm(n)
    function() upfirdn(x, h, up = 256, down = 255, method = "fft")
  }
  expect_stops_at_time_limit(call_of, 2^12, "upfirdn fft", most = 2^24)
})
