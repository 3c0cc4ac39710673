# Pulse shaping with tolmaven: raised-cosine values, filter taps, and two
# figures, the pulses and an eye diagram.
# Run as `Rscript demo/pulses.R [folder]` or `demo("pulses", "tolmaven")`;
# the figures go to the folder named, by default a temporary one.
library(tolmaven)

out_dir <- commandArgs(trailingOnly = TRUE)[1]
if (is.na(out_dir)) out_dir <- file.path(tempdir(), "tolmaven-demo")
dir.create(out_dir, recursive = TRUE, showWarnings = FALSE)

sps <- 4                                   # samples per symbol period
rolloffs <- c(0, 0.25, 0.5, 1)
colours <- c("black", "firebrick", "steelblue", "darkorange")

cat("Raised-cosine pulse, T =", sps, "samples\n")
t <- 0:8
values <- sapply(rolloffs, function(a) rcosine(t, a, sps))
dimnames(values) <- list(t = t, alpha = rolloffs)
print(round(values, 6))

cat("\nFilter taps for alpha = 0.25 over 4 symbols: pulse_taps(0.25, 4, sps, ...)\n")
taps <- cbind(
  sqrt_energy = pulse_taps(0.25, 4, sps),
  normal_passband = pulse_taps(0.25, 4, sps, "normal", "passband"),
  normal_none = pulse_taps(0.25, 4, sps, "normal", "none")
)
rownames(taps) <- seq(-2 * sps, 2 * sps)
print(round(taps, 6))
cat("sum of squares of sqrt_energy:", format(sum(taps[, "sqrt_energy"]^2)), "\n")

# Both pulses for each roll-off, 8 samples per symbol, 4 symbols each side.
plot_pulses <- function(pulse, main, sps = 8) {
  t <- seq(-4 * sps, 4 * sps, by = 1 / 4)
  y <- sapply(rolloffs, function(a) pulse(t, a, sps))
  matplot(t / sps, y, type = "n", main = main,
          xlab = "time (symbol periods)", ylab = "amplitude")
  abline(h = 0, v = -4:4, col = "grey85")
  matlines(t / sps, y, lty = 1, lwd = 2, col = colours)
}

# Random +-1 symbols shaped by unscaled raised-cosine taps: two symbol
# periods around each symbol, laid on top of each other.
plot_eye <- function(alpha, sps = 16, n_symbols = 200) {
  set.seed(1)
  symbols <- sample(c(-1, 1), n_symbols, replace = TRUE)
  instants <- seq(1, by = sps, along.with = symbols)
  impulses <- numeric(n_symbols * sps)
  impulses[instants] <- symbols
  taps <- pulse_taps(alpha, span = 12, sps = sps, "normal", "none")
  signal <- stats::filter(impulses, taps, sides = 2)
  centres <- instants[20:(n_symbols - 20)]
  traces <- sapply(centres, function(i) signal[i + (-sps):sps])
  matplot(seq(-1, 1, length.out = 2 * sps + 1), traces, type = "l", lty = 1,
          col = rgb(0.1, 0.2, 0.6, 0.15), ylim = c(-1.8, 1.8),
          main = paste("Eye diagram, alpha =", alpha),
          xlab = "time (symbol periods)", ylab = "signal")
  abline(v = 0, h = c(-1, 1), col = "grey60", lty = 3)
}

pulses_png <- file.path(out_dir, "pulses.png")
png(pulses_png, width = 1000, height = 450, res = 110)
par(mfrow = c(1, 2), mar = c(4, 4.2, 2, 0.5), las = 1)
plot_pulses(rcosine, "Raised cosine")
legend("topleft", legend = rolloffs, title = "alpha", col = colours, lwd = 2,
       bty = "n", cex = 0.8)
plot_pulses(sqrtrcosine, "Square-root raised cosine")
invisible(dev.off())

eye_png <- file.path(out_dir, "eye-diagram.png")
png(eye_png, width = 600, height = 450, res = 110)
par(mar = c(4, 4.2, 2, 0.5), las = 1)
plot_eye(0.25)
invisible(dev.off())

cat("\nFigures written to", normalizePath(out_dir), ":",
    basename(pulses_png), basename(eye_png), "\n")
