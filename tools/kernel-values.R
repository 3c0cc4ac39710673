# Writes the bits of every exported function's values (upfirdn() with
# up = down = 1 being conv) on a fixed, seeded set of arguments to the file named by its argument, so that two builds of
# the package can be compared byte for byte (make check-flags and
# make check-baseline).
library(tolmaven)
out <- commandArgs(TRUE)[1]
set.seed(20250702)

# Times at the edges, whole and fractional times around the zero crossings,
# and random times near and far, in an order that puts every kind in every
# SIMD lane and chunk position.
edges <- c(0, -0, NaN, NA, Inf, -Inf, 5e-324, -5e-324, 2^-1022, 1e-3,
           2^31, -2^31, 2^31 + 8, 2^53 + 2, 1e300, -1e300)
t <- sample(c(edges, seq(-64, 64, by = 0.125),
              round(rnorm(6000, sd = 40), sample(0:3, 6000, TRUE)),
              runif(2000, -1e4, 1e4)))

values <- list()
for (alpha in c(0, 0.1, 0.22, 0.25, 0.35, 0.5, 0.7, 0.75, 1)) {
  for (T in c(1, 2, 3, 4, 8, 21)) {
    # Both pulses' singular times, and their neighbours a step away.
    singular <- c(T / (alpha + alpha), T / (alpha * 4))
    singular <- c(singular, singular * (1 + 2^-52), singular * (1 - 2^-53))
    times <- c(t, singular, -singular)
    values <- c(values, list(rcosine(times, alpha, T), sqrtrcosine(times, alpha, T)))
  }
}
values <- c(values, list(sinc(c(edges, t, rnorm(4000, sd = 1e-6)))))
for (shape in c("sqrt", "normal")) {
  for (normalize in c("energy", "passband", "peak", "none")) {
    for (p in list(c(0, 8, 4), c(0.25, 6, 4), c(0.35, 10, 8), c(0.5, 4, 5),
                   c(1, 2, 1), c(0.22, 16, 21))) {
      values <- c(values, list(pulse_taps(p[1], p[2], p[3], shape, normalize)))
    }
  }
}

# upfirdn() on shapes that reach each way its sums go: conv (up = down =
# 1) with short filters, panels and the ragged ends; interpolation, whose
# phases write every up-th output (strided); decimation, with and without
# panels; rational rates; complex signals and taps; a matrix by columns.
# Infinities, NaN and zeros at the ends check what each output reads.
spread <- function(n) rnorm(n) * 2^sample(-20:20, n, TRUE)
with_ends <- function(v) {
  v[c(1, length(v))] <- c(Inf, NaN)
  if (length(v) > 3) v[c(2, length(v) - 1)] <- 0
  v
}
for (shape in list(c(1, 1), c(1, 2), c(2, 1), c(3, 2), c(8, 1), c(1, 8),
                   c(5, 3), c(2, 7))) {
  up <- shape[1]
  down <- shape[2]
  for (m in c(1, 3, 8, 16, 17, 64, 81, 300)) {
    for (n in c(1, 5, 40, 700, 3000)) {
      x <- spread(n)
      h <- spread(m)
      values <- c(values, list(upfirdn(x, h, up, down),
                               upfirdn(with_ends(x), with_ends(h), up, down)))
    }
    xc <- complex(real = spread(500), imaginary = spread(500))
    hc <- complex(real = spread(m), imaginary = spread(m))
    for (y in list(upfirdn(xc, spread(m), up, down), upfirdn(spread(500), hc, up, down),
                   upfirdn(xc, hc, up, down))) {
      values <- c(values, list(Re(y), Im(y)))
    }
  }
  values <- c(values, list(upfirdn(matrix(spread(900), 300), spread(33), up, down)))
}

bits <- unlist(values)
writeBin(bits, out)
cat(sprintf("%s: %d values, md5 %s\n", out, length(bits), tools::md5sum(out)))
