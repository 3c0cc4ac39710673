# The pulses computed in high precision with Rmpfr, as references for the
# accurate pulse(). The inputs are taken as the exact numbers their doubles
# hold; the formula is evaluated as written, at 256 bits, which leaves far
# more than double precision however close a time is to a singular time.
# At the exact zero and the exact singular times, where it is 0 / 0, the
# limits take its place.
true_pulse <- function(t, alpha, sps, shape, bits = 256) {
  t <- Rmpfr::mpfr(t, bits)
  a <- Rmpfr::mpfr(alpha, bits)
  T <- Rmpfr::mpfr(sps, bits)
  pi <- Rmpfr::Const("pi", bits)
  u <- t / T
  if (shape == "normal") {
    value <- sin(pi * u) / (pi * u) * cos(pi * a * u) / (1 - (2 * a * u)^2)
    value[t == 0] <- 1
    # 2 alpha |t| = T: the product of two doubles is exact at 256 bits.
    singular <- 2 * a * abs(t) == T
    value[singular] <- (a / 2 * sin(pi / (2 * a)))[1]
  } else {
    value <- (sin(pi * u * (1 - a)) + 4 * a * u * cos(pi * u * (1 + a))) /
      (pi * u * (1 - (4 * a * u)^2))
    value[t == 0] <- (1 - a + 4 * a / pi)[1]
    singular <- 4 * a * abs(t) == T
    value[singular] <- (a / sqrt(Rmpfr::mpfr(2, bits)) *
      ((1 + 2 / pi) * sin(pi / (4 * a)) + (1 - 2 / pi) * cos(pi / (4 * a))))[1]
  }
  as.numeric(value)
}

# The singular times of a design, as the doubles nearest them.
singular_times <- function(alpha, sps, shape) {
  k <- if (shape == "normal") 2 else 4
  if (alpha == 0) return(numeric())
  s <- sps / (k * alpha)
  c(-s, s)
}

# Doubles as exact hexadecimal text and back, for the committed tables.
as_hex <- function(x) sprintf("%a", x)
from_hex <- function(text) as.numeric(text)
