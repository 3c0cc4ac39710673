# The kernels' rules written out in plain R, one operation per step in the
# kernels' grouping. R's sin() and cos() are the same C library functions,
# so the kernels must agree with these bit for bit. Vectorised throughout:
# the benchmarks (bench/run.R) source this file and race the kernels
# against it.

# sin() and cos() warn of the NaN they give for infinite arguments; the
# kernels compute those NaN silently.
quiet_sin <- function(x) suppressWarnings(sin(x))
quiet_cos <- function(x) suppressWarnings(cos(x))

rcosine_formula <- function(u, alpha) {
  w <- pi * u
  s <- quiet_sin(w) / w
  c <- quiet_cos((pi * alpha) * u)
  p <- s * c
  r <- (alpha + alpha) * u
  d <- 1 - r * r
  p / d
}

# v %% d for whole v >= 0 and a whole d below 2^26, exact where R's %% is
# not: beyond 2^53, where halving v stays exact (each halving is undone on
# the remainder, doubling it modulo d).
exact_mod <- function(v, d) {
  halvings <- numeric(length(v))
  while (any(big <- v >= 2^53)) {
    v[big] <- v[big] / 2
    halvings[big] <- halvings[big] + 1
  }
  r <- v %% d
  for (k in seq_len(max(0, halvings))) {
    more <- halvings >= k
    r[more] <- (2 * r[more]) %% d
  }
  r
}

rcosine_plain <- function(t, alpha, T) {
  Td <- trunc(T)
  eps <- 1e-10
  singular <- t == Td / (alpha + alpha) | t == -Td / (alpha + alpha)
  whole <- is.finite(t) & t == trunc(t)
  crossing <- whole
  crossing[whole] <- exact_mod(abs(t[whole]), Td) == 0
  value <- rcosine_formula(t / Td, alpha)
  at <- which(singular)
  value[at] <- (rcosine_formula((t[at] + eps) / Td, alpha) +
                  rcosine_formula((t[at] - eps) / Td, alpha)) * 0.5
  value[which(crossing)] <- 0
  value[which(t == 0)] <- 1
  value
}

sqrtrcosine_plain <- function(t, alpha, T) {
  Td <- trunc(T)
  b <- alpha * 4
  u <- t / Td
  s <- quiet_sin(((1 - alpha) * pi) * u)
  w <- u * b
  c <- quiet_cos(((1 + alpha) * pi) * u)
  value <- ((c * w) + s) / ((pi * u) * (1 - (w * w)))
  value[which(t == Td / b | t == -Td / b)] <- sqrtrcosine_limit(alpha)
  value[which(t == 0)] <- (1 - alpha) + (b / pi)
  value
}

# The square root's limit at t = +-T / (4 alpha), with 1 +- 2 / pi as
# rounded to doubles.
sqrtrcosine_limit <- function(alpha) {
  v <- pi / (alpha * 4)
  (alpha / 1.4142135623730951) *
    ((1.6366197723675815 * quiet_sin(v)) + (quiet_cos(v) * 0.3633802276324186))
}

sinc_plain <- function(x) {
  value <- quiet_sin(x) / x
  value[which(x == 0)] <- 1
  value
}
