# upfirdn() written plainly in R from its definition: output k (from 0)
# sums h[j] * x[(k * down - j) / up] over ascending j (from 0), from +0,
# over the j for which the index is whole and inside x. The loop runs over
# j, every output at once, each output adding only its own terms.
upfirdn_plain <- function(x, h, up = 1, down = 1) {
  n <- length(x)
  if (n == 0) return(numeric(0))
  len <- ceiling(((n - 1) * up + length(h)) / down)
  k <- seq_len(len) - 1
  y <- numeric(len)
  for (j in seq_along(h) - 1) {
    i <- k * down - j
    has <- i >= 0 & i %% up == 0 & i / up < n
    y[has] <- y[has] + h[[j + 1]] * x[i[has] / up + 1]
  }
  y
}

# The same for complex signals or taps, by its four real sums.
upfirdn_plain_complex <- function(x, h, up = 1, down = 1) {
  sums <- function(a, b) upfirdn_plain(a, b, up, down)
  if (!is.complex(h)) {
    return(complex(real = sums(Re(x), h), imaginary = sums(Im(x), h)))
  }
  if (!is.complex(x)) {
    return(complex(real = sums(x, Re(h)), imaginary = sums(x, Im(h))))
  }
  complex(real = sums(Re(x), Re(h)) - sums(Im(x), Im(h)),
          imaginary = sums(Im(x), Re(h)) + sums(Re(x), Im(h)))
}

# Doubles of both signs over twelve orders of magnitude, so that a sum in
# any other order rounds differently.
spread_doubles <- function(n) rnorm(n) * 2^sample(-20:20, n, TRUE)

# A complex result with the real and imaginary bits of the expected one.
expect_same_complex <- function(object, expected) {
  expect_true(is.complex(object))
  expect_same_bits(Re(object), Re(expected))
  expect_same_bits(Im(object), Im(expected))
}
