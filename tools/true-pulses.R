# Writes tests/testthat/fixtures/true-pulses.csv: the square-root and the
# raised-cosine pulse at a table of hard times, computed with Rmpfr at 256
# bits by true_pulse() (tests/testthat/helper-true-pulse.R), for the tests
# of pulse() and pulse_taps(). Run from the package root:
#   Rscript tools/true-pulses.R
# Times and roll-offs are stored as exact hexadecimal doubles, values as
# 17 significant digits.
source("tests/testthat/helper-true-pulse.R")

# The doubles just above and just below a positive x.
next_up <- function(x) x + 2^(floor(log2(abs(x))) - 52)
next_down <- function(x) x - 2^(floor(log2(abs(x))) - 52 - (x == 2^floor(log2(x))))

rows <- list()
add <- function(case, alpha, sps, shape, t) {
  t <- unique(t)
  rows[[length(rows) + 1L]] <<- data.frame(
    case = case, shape = shape, alpha = as_hex(alpha), sps = sps,
    t = as_hex(t), value = sprintf("%.17g", true_pulse(t, alpha, sps, shape)))
}

# Singular times that are exact doubles, and the limits there.
for (shape in c("normal", "sqrt")) {
  for (alpha in c(0.25, 0.5, 1)) {
    for (sps in c(2, 8, 64)) {
      s <- singular_times(alpha, sps, shape)
      add("exact singular time", alpha, sps, shape, c(s, next_up(s[2]), next_down(s[2])))
    }
  }
}
add("exact singular time", 0.75, 3, "normal", c(2, -2))

# Singular times that the double arithmetic misses by one rounding.
misses <- list(c(0.28, 28, 0), c(0.14, 7, 1), c(0.07, 7, 0), c(0.07, 14, 0),
               c(0.07, 63, 0), c(0.17, 17, 0), c(0.57, 57, 1), c(0.35, 21, 1),
               c(0.35, 21, 0))
for (m in misses) {
  shape <- if (m[3] == 1) "normal" else "sqrt"
  s <- singular_times(m[1], m[2], shape)
  whole <- round(s[2])
  add("one rounding off", m[1], m[2], shape,
      c(-whole, whole, whole - 1, whole + 1, s, next_up(s[2]), next_down(s[2])))
}

# Times 1e-9 to 1e-3 samples from a singular time, on both sides.
for (d in list(c(0.35, 8, 1), c(0.35, 8, 0), c(0.22, 3, 0), c(0.9, 5, 1),
               c(0.1, 16, 0), c(0.6, 32, 1))) {
  shape <- if (d[3] == 1) "normal" else "sqrt"
  s <- singular_times(d[1], d[2], shape)[2]
  away <- 10^-(9:3)
  add("near a singular time", d[1], d[2], shape, c(s + away, s - away, -(s + away)))
}

# The edges of the roll-off.
for (shape in c("normal", "sqrt")) {
  add("alpha = 0", 0, 8, shape, c(0, 1, 4, 7.5, 8, 8.5, 16, 100, -33))
  add("alpha = 1", 1, 8, shape, c(0, 1, 2, 3, 4, 5, 8, 12, 100, -2, -4))
}

# Long periods, where the reference two-point mean strays furthest.
for (shape in c("normal", "sqrt")) {
  for (alpha in c(0.22, 0.35)) {
    s <- singular_times(alpha, 1000, shape)[2]
    add("long period", alpha, 1000, shape,
        c(round(s) + (-2:2), s, next_up(s), 0, 1000, 2500.5))
  }
}

# Taps moved by a fractional offset (alpha, span, sps, shape, offset): the
# times of pulse_taps() within 3 samples of a singular time.
for (o in list(c(0.35, 4, 21, 1, 0.5), c(0.28, 10, 28, 0, 0.25),
               c(0.5, 4, 8, 1, -0.3), c(0.25, 6, 4, 0, 1 / 3))) {
  shape <- if (o[4] == 1) "normal" else "sqrt"
  half <- o[2] * o[3] / 2
  t <- seq(-half, half) + o[5]
  s <- singular_times(o[1], o[3], shape)
  near <- vapply(t, function(x) any(abs(x - s) <= 3), NA)
  add(sprintf("offset %s, span %d", format(o[5]), o[2]), o[1], o[3], shape, t[near])
}

table <- do.call(rbind, rows)
write.csv(table, "tests/testthat/fixtures/true-pulses.csv", row.names = FALSE)
cat(nrow(table), "rows written\n")
