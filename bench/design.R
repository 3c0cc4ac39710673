# Filter design, sourced by bench/run.R: remez() of 101 taps against
# scipy's remez(), and lowpass() against scipy's kaiserord() + firwin()
# and against one check of its final taps (the transform of the taps on
# the check grid that each length it cannot rule out gets). scipy runs in
# Debian's python3 (bench/scipy-design.py, one process a round, between
# our own timings); without it those rows are left out.

design_rows <- function() {
  python <- scipy_python()
  kaiser <- list(c(0.25, 0.05, 60), c(0.1, 0.01, 80), c(0.02, 0.002, 100),
                 c(0.125, 0.001, 60))
  names <- c("remez101", vapply(kaiser, function(d) paste0("kaiser:", paste(d, collapse = ":")), ""))
  ours <- c(list(function() remez(101, c(0, 0.2, 0.25, 0.5), c(1, 0))),
            lapply(kaiser, function(d) function() lowpass(d[[1]], d[[2]], d[[3]])))
  calls <- c(50L, 50L, 20L, 5L, 3L)
  # One check of each design's final taps, as lowpass() makes it.
  checks <- lapply(kaiser, function(d) {
    h <- lowpass(d[[1]], d[[2]], d[[3]])
    bands <- rbind(c(0, d[[1]] - d[[2]] / 2, 1), c(d[[1]] + d[[2]] / 2, 0.5, 0))
    n <- stats::nextn(max(4096, 16 * length(h)))
    delta <- 10^(-d[[3]] / 20)
    function() tolmaven:::meets_bands(h, bands, delta, n)
  })
  for (f in c(ours, checks)) f()
  times <- replicate(max(5L, rounds %/% 2L), {
    mine <- vapply(seq_along(ours), function(i) seconds(ours[[i]], calls[[i]]), 0)
    check <- vapply(seq_along(checks), function(i) seconds(checks[[i]], calls[[i + 1]]), 0)
    theirs <- if (nzchar(python)) {
      as.numeric(strsplit(system2(python, c("bench/scipy-design.py", names), stdout = TRUE),
                          " ")[[1]])
    } else {
      rep(NA_real_, length(names))
    }
    c(mine, check, theirs)
  })
  k <- length(ours)
  median_of <- function(i) median(times[i, ])
  ratio_of <- function(i, j) median(times[i, ] / times[j, ])
  if (nzchar(python)) {
    ratio <- ratio_of(1, 2 * k)
    add_row("remez(), 101 taps, bands 0-0.2 and 0.25-0.5", format_time(median_of(1)),
            "scipy remez()", format_time(median_of(2 * k)), sprintf("%.2fx the time", ratio),
            "<= 2x the time", ratio <= 2)
  }
  for (j in seq_along(kaiser)) {
    d <- kaiser[[j]]
    case <- sprintf("lowpass(%g, %g, %g), %d taps", d[[1]], d[[2]], d[[3]],
                    length(lowpass(d[[1]], d[[2]], d[[3]])))
    ratio <- ratio_of(1 + j, k + j)
    add_row(case, format_time(median_of(1 + j)), "one check of its final taps",
            format_time(median_of(k + j)), sprintf("%.2fx the check", ratio),
            "<= 4x the check", ratio <= 4)
    if (nzchar(python)) {
      add_row(case, format_time(median_of(1 + j)), "scipy kaiserord() + firwin()",
              format_time(median_of(2 * k + j)),
              sprintf("%.0fx the time", ratio_of(1 + j, 2 * k + j)))
    }
  }
}
design_rows()
