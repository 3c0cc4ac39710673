# Pulse shaping with tolmaven: pulse values, filter taps, a shaped signal,
# and three figures: the pulses, the shaped signal's eye diagram and the
# truncated filters' responses against the ideal spectrum.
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
values <- sapply(rolloffs, function(a) pulse(t, a, sps, "normal"))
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
plot_pulses <- function(shape, main, sps = 8) {
  t <- seq(-4 * sps, 4 * sps, by = 1 / 4)
  y <- sapply(rolloffs, function(a) pulse(t, a, sps, shape))
  matplot(t / sps, y, type = "n", main = main,
          xlab = "time (symbol periods)", ylab = "amplitude")
  abline(h = 0, v = -4:4, col = "grey85")
  matlines(t / sps, y, lty = 1, lwd = 2, col = colours)
}

# Random +-1 symbols shaped by unscaled raised-cosine taps, 16 samples a
# symbol: each symbol's pulse peaks span * sps / 2 samples after it enters.
sps_eye <- 16
span <- 12
set.seed(1)
symbols <- sample(c(-1, 1), 200, replace = TRUE)
shaping <- pulse_taps(0.25, span = span, sps = sps_eye, "normal", "none")
signal <- upfirdn(symbols, shaping, up = sps_eye)
instants <- span * sps_eye / 2 + sps_eye * (seq_along(symbols) - 1) + 1
cat("\nShaped signal:", length(signal), "samples; at the sampling instants",
    "it is the symbols, to the bit:", identical(signal[instants], symbols), "\n")

pulses_png <- file.path(out_dir, "pulses.png")
png(pulses_png, width = 1000, height = 450, res = 110)
par(mfrow = c(1, 2), mar = c(4, 4.2, 2, 0.5), las = 1)
plot_pulses("normal", "Raised cosine")
legend("topleft", legend = rolloffs, title = "alpha", col = colours, lwd = 2,
       bty = "n", cex = 0.8)
plot_pulses("sqrt", "Square-root raised cosine")
invisible(dev.off())

eye_png <- file.path(out_dir, "eye-diagram.png")
png(eye_png, width = 600, height = 450, res = 110)
par(mar = c(4, 4.2, 2, 0.5), las = 1)
# The filter delays symbol k's peak to sample k * sps_eye + span * sps_eye / 2
# (from 0). The traces are those of the symbols with `span` whole symbols on
# either side, where every tap meets a symbol.
eye_diagram(signal, sps = sps_eye, offset = span * sps_eye / 2 + span * sps_eye,
            symbols = length(symbols) - 2 * span,
            main = "Eye diagram, alpha = 0.25", ylim = c(-1.8, 1.8))
abline(h = c(-1, 1), col = "grey60", lty = 3)
invisible(dev.off())

# The square-root filter truncated to a few spans against the pulse's
# ideal spectrum, frequencies in cycles per symbol (fs = sps).
spans <- c(4, 8, 16)
responses <- lapply(spans, function(span) {
  freq_response(pulse_taps(0.25, span, sps_eye, normalize = "passband"),
                n = 4096, fs = sps_eye)
})
# Truncating to `span` symbols widens the band edge by about 1 / span
# cycles per symbol (the main lobe of the truncation), so the attenuation
# is the highest response from there on: the figure's first side lobes,
# nearer the band edge, stand higher.
stopband <- vapply(seq_along(spans), function(i) {
  r <- responses[[i]]
  -max(20 * log10(Mod(r$response[r$f >= (1 + 0.25) / 2 + 1 / spans[[i]]])))
}, 0)
cat("\nSquare-root filters, alpha = 0.25: stopband attenuation (dB) by span,",
    "from (1 + alpha) / 2 + 1 / span cycles per symbol on\n")
print(setNames(round(stopband, 1), paste(spans, "symbols")))

responses_png <- file.path(out_dir, "responses.png")
png(responses_png, width = 800, height = 450, res = 110)
par(mar = c(4, 4.2, 2, 0.5), las = 1)
plot(responses[[1]], responses[-1], labels = paste(spans, "symbols"),
     ideal = function(f) pulse_spectrum(f / sps_eye, 0.25, sps_eye) / sps_eye,
     xlim = c(0, 2), ylim = c(-90, 5), xlab = "frequency (cycles per symbol)",
     main = "Square-root raised-cosine filters, alpha = 0.25")
invisible(dev.off())

cat("\nFigures written to", normalizePath(out_dir), ":",
    basename(pulses_png), basename(eye_png), basename(responses_png), "\n")
