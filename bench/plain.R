# What the benchmarks race against, in plain R: the kernels' reference
# formulas, shared with the test suite, and the short formulas a user
# would write for a few taps. run.R checks each against the reference.

source("tests/testthat/helper-reference.R")

# The raised cosine as a user would first write it: not the reference's
# grouping, and no rule for the singular times T / (2 alpha).
rcosine_as_user_writes <- function(t, a, T) {
  u <- t / T
  h <- sin(pi * u) / (pi * u) * cos(pi * a * u) / (1 - (2 * a * u)^2)
  h[t == 0] <- 1
  h[t != 0 & t %% T == 0] <- 0
  h
}

sinc_as_user_writes <- function(x) {
  r <- sin(x) / x
  r[x == 0] <- 1
  r
}

# The sin and cos arguments of the samples where each kernel cannot avoid
# them, computed as the kernel computes them: the calls its libm floor
# makes.
rcosine_args <- function(t, alpha, T) {
  singular <- t == T / (alpha + alpha) | t == -T / (alpha + alpha)
  crossing <- t == trunc(t) & t %% T == 0
  u <- c(t[!singular & !crossing & t != 0],
         t[singular] + 1e-10, t[singular] - 1e-10) / T
  list(sin = pi * u, cos = (pi * alpha) * u)
}

sqrtrcosine_args <- function(t, alpha, T) {
  b <- alpha * 4
  u <- t[t != 0 & t != T / b & t != -T / b] / T
  list(sin = ((1 - alpha) * pi) * u, cos = ((1 + alpha) * pi) * u)
}

# Mapping and hard decisions for square QAM as a user would write them,
# vectorised: labels from the bits' place values, and the nearest level on
# each axis by rounding. (The nearest point by an outer() of distances
# would need a 1e6 x M matrix.)
modulate_as_user_writes <- function(bits, cs) {
  k <- cs$bits_per_symbol
  labels <- colSums(matrix(bits, nrow = k) * 2^((k - 1):0))
  cs$points[labels + 1]
}

demodulate_as_user_writes <- function(x, cs) {
  L <- cs$levels
  d <- cs$spacing
  k <- cs$bits_per_symbol
  level <- function(v) pmin(pmax(round((v / d + L - 1) / 2), 0), L - 1)
  labels <- cs$label_at[level(Re(x)) * L + level(Im(x)) + 1]
  place <- 2^((k - 1):0)
  as.vector(t(outer(labels, place, `%/%`) %% 2L))
}
