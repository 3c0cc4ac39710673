# Spectra against scipy, sourced by bench/run.R: spectrogram() and welch()
# against scipy.signal's on 1e6 and 1e7 samples, and freq_response()
# against scipy.signal.freqz where the grid has at least as many points as
# taps. Every round times each of ours and then all of scipy's in one
# process of Debian's python3 (bench/scipy-spectra.py, its start-up not
# counted), so the rounds interleave; a ratio is the median of the rounds'
# ratios, with their spread. Without scipy the rows are left out.
spectra_rows <- function() {
  python <- scipy_python()
  if (!nzchar(python)) {
    add_row("spectrogram(), welch(), freq_response()", "left out", "scipy",
            "not installed", "")
    return(invisible())
  }
  set.seed(8)
  signals <- list(real = function(n) rnorm(n),
                  complex = function(n) complex(real = rnorm(n), imaginary = rnorm(n)))
  # (row, our call, scipy's case, calls per timing)
  cases <- list()
  for (n in c(1e6, 1e7)) {
    for (kind in names(signals)) {
      local({
        x <- signals[[kind]](n)
        cases[[length(cases) + 1L]] <<- list(
          sprintf("spectrogram(), %s %s samples, 256-sample Hann segments, half overlap",
                  format(n, scientific = TRUE), kind),
          function() spectrogram(x, 256), sprintf("spectrogram:%s:%d:256:1", kind, n), 1L)
        if (n == 1e6) {
          cases[[length(cases) + 1L]] <<- list(
            sprintf("welch(), 1e6 %s samples, 1024-sample Hann segments, half overlap", kind),
            function() welch(x, 1024), sprintf("welch:%s:%d:1024:1", kind, n), 1L)
        }
      })
    }
  }
  for (shape in list(c(101, 512), c(101, 4096), c(101, 65536), c(1001, 4096),
                     c(1001, 65536), c(10001, 65536))) {
    local({
      h <- rnorm(shape[1])
      points <- shape[2]
      calls <- max(1L, as.integer(2e5 %/% points))
      cases[[length(cases) + 1L]] <<- list(
        sprintf("freq_response(), %d taps, %d-point grid", shape[1], points),
        function() freq_response(h, points),
        sprintf("freqz:%d:%d:%d", shape[1], points, calls), calls)
    })
  }
  for (case in cases) case[[2]]()
  times <- replicate(max(5L, rounds %/% 3L), {
    ours <- vapply(cases, function(case) seconds(case[[2]], case[[4]]), 0)
    line <- system2(python, c("bench/scipy-spectra.py", vapply(cases, `[[`, "", 3)),
                    stdout = TRUE)
    rbind(ours, as.numeric(strsplit(line, " ")[[1]]))
  }, simplify = "array")
  for (i in seq_along(cases)) {
    ratios <- times[1, i, ] / times[2, i, ]
    add_row(cases[[i]][[1]], format_time(median(times[1, i, ])),
            sub("^(\\w+):.*", "scipy.signal.\\1", cases[[i]][[3]]),
            format_time(median(times[2, i, ])), format_spread(ratios, "x its time"),
            "<= 1.0x its time", median(ratios) <= 1)
  }
}
spectra_rows()
