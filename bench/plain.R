# The kernels' formulas as an R user would write them: vectorised, in the
# kernels' grouping, so that they give the same bits (run.R checks that).
# T is a whole number of samples, as rcosine() and sqrtrcosine() require.

rcosine_r <- function(t, alpha, T) {
  f <- function(u) {
    w <- pi * u
    r <- (alpha + alpha) * u
    ((sin(w) / w) * cos((pi * alpha) * u)) / (1 - r * r)
  }
  value <- f(t / T)
  singular <- which(t == T / (alpha + alpha) | t == -T / (alpha + alpha))
  value[singular] <- (f((t[singular] + 1e-10) / T) +
                        f((t[singular] - 1e-10) / T)) * 0.5
  value[which(t == trunc(t) & t %% T == 0)] <- 0
  value[which(t == 0)] <- 1
  value
}

sqrtrcosine_r <- function(t, alpha, T) {
  b <- alpha * 4
  u <- t / T
  w <- u * b
  value <- ((cos(((1 + alpha) * pi) * u) * w) + sin(((1 - alpha) * pi) * u)) /
    ((pi * u) * (1 - (w * w)))
  v <- pi / b
  value[which(t == T / b | t == -T / b)] <- (alpha / sqrt(2)) *
    ((1.6366197723675815 * sin(v)) + (cos(v) * 0.3633802276324186))
  value[which(t == 0)] <- (1 - alpha) + (b / pi)
  value
}

sinc_r <- function(x) {
  value <- sin(x) / x
  value[which(x == 0)] <- 1
  value
}

# The sin and cos arguments of the samples where each kernel cannot avoid
# them, computed as the kernel computes them.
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
