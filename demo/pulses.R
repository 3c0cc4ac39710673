# Raised-cosine pulses for a few roll-offs: a table of values and a plot.
# Run as `Rscript demo/pulses.R [folder]` or `demo("pulses", "tolmaven")`;
# the plot goes to the folder named, by default a temporary one.
library(tolmaven)

out_dir <- commandArgs(trailingOnly = TRUE)[1]
if (is.na(out_dir)) out_dir <- file.path(tempdir(), "tolmaven-demo")
dir.create(out_dir, recursive = TRUE, showWarnings = FALSE)

sps <- 4                                   # samples per symbol period
rolloffs <- c(0, 0.25, 0.5, 1)

cat("Raised-cosine pulse, T =", sps, "samples\n")
t <- 0:8
values <- sapply(rolloffs, function(a) rcosine(t, a, sps))
dimnames(values) <- list(t = t, alpha = rolloffs)
print(round(values, 6))

t_fine <- seq(-4 * sps, 4 * sps, by = 1 / 8)
png_file <- file.path(out_dir, "rcosine.png")
png(png_file, width = 800, height = 500)
matplot(t_fine / sps, sapply(rolloffs, function(a) rcosine(t_fine, a, sps)),
        type = "l", lty = 1, lwd = 2, col = seq_along(rolloffs),
        xlab = "time (symbol periods)", ylab = "h(t)",
        main = "Raised-cosine impulse response")
abline(h = 0, v = -4:4, col = "grey80")
legend("topright", legend = paste("alpha =", rolloffs), lwd = 2,
       col = seq_along(rolloffs), bty = "n")
invisible(dev.off())
cat("plot written to", png_file, "\n")
