# The whole design scan of pulse_taps() against high precision: every
# roll-off from 0.01 to 1 by 0.01, every sps from 2 to 64, spans 4 and 10,
# both shapes. No design may be refused, and before scaling every tap
# within 3 samples of a singular time, and 4 other taps of each design at
# random, must be within 1e-12 of the pulse computed with Rmpfr.
# It takes a few minutes (about three here): run as
# `make accuracy-scan`, not part of make test.
suppressPackageStartupMessages(library(tolmaven))
source("tests/testthat/helper-true-pulse.R")
set.seed(10)

worst <- 0
checked <- 0
refused <- character()
for (shape in c("normal", "sqrt")) {
  for (alpha in seq(0.01, 1, by = 0.01)) {
    for (sps in 2:64) {
      for (span in c(4, 10)) {
        if (span * sps %% 2 != 0) next
        taps <- tryCatch(pulse_taps(alpha, span, sps, shape, "none"),
                         error = conditionMessage)
        if (is.character(taps)) {
          refused <- c(refused, sprintf("%s %g %d %d: %s", shape, alpha, sps, span, taps))
          next
        }
        t <- seq(-span * sps / 2, span * sps / 2)
        near <- outer(t, singular_times(alpha, sps, shape), function(a, b) abs(a - b) <= 3)
        pick <- union(which(rowSums(near) > 0), sample(length(t), 4))
        error <- abs(taps[pick] - true_pulse(t[pick], alpha, sps, shape))
        worst <- max(worst, error)
        checked <- checked + length(pick)
      }
    }
  }
}
cat(sprintf("%d taps checked, worst error %.3g, %d designs refused\n",
            checked, worst, length(refused)))
if (length(refused) > 0) writeLines(head(refused, 20))
if (worst > 1e-12 || length(refused) > 0) quit(status = 1)
