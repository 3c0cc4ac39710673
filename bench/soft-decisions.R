# Soft decisions, sourced by bench/run.R: llr() on 1e5 noisy samples of
# each constellation against log-likelihood ratios by brute force in numpy
# (bench/llr.py: the distance to every point, then each bit's two sides),
# run by Debian's python3 once a round between ours, on the same samples,
# whose values are checked against llr()'s first.

llr_cases <- list(list("QPSK", psk(4, pi / 4), 0.2), list("8-PSK", psk(8), 0.05),
                  list("16-QAM", qam(16), 0.05), list("64-QAM", qam(64), 0.01),
                  list("256-QAM", qam(256), 0.003))

# The case in the file format of bench/llr.py.
write_llr_case <- function(path, cs, x, noise_var) {
  writeBin(c(cs$M, cs$bits_per_symbol, noise_var, Re(cs$points), Im(cs$points),
             Re(x), Im(x)), path, endian = "little")
}

llr_rows <- function(n = 1e5) {
  python <- "/usr/bin/python3"
  if (!(file.exists(python) &&
        system2(python, c("-c", "'import numpy'"), stdout = FALSE, stderr = FALSE) == 0)) {
    return(invisible())
  }
  one_thread <- c("OPENBLAS_NUM_THREADS=1", "OMP_NUM_THREADS=1", "MKL_NUM_THREADS=1")
  set.seed(6)
  folder <- tempfile("llr")
  dir.create(folder)
  on.exit(unlink(folder, recursive = TRUE))
  cases <- lapply(seq_along(llr_cases), function(i) {
    case <- llr_cases[[i]]
    cs <- case[[2]]
    x <- sample(cs$points, n, TRUE) +
      complex(real = rnorm(n), imaginary = rnorm(n)) * sqrt(case[[3]] / 2)
    path <- file.path(folder, sprintf("case%d", i))
    write_llr_case(path, cs, x, case[[3]])
    # numpy's values against ours: the same sums in another order.
    system2(python, c("bench/llr.py", "--values", path), env = one_thread)
    read <- function(ext) readBin(paste0(path, ext), "double", n * cs$bits_per_symbol)
    stopifnot(isTRUE(all.equal(read(".exact"), llr(x, cs, case[[3]]), tolerance = 1e-12)),
              isTRUE(all.equal(read(".maxlog"), llr(x, cs, case[[3]], "max-log"),
                               tolerance = 1e-14)))
    list(name = case[[1]], path = path,
         exact = function() llr(x, cs, case[[3]]),
         max_log = function() llr(x, cs, case[[3]], "max-log"))
  })
  ours <- unlist(lapply(cases, function(case) case[c("exact", "max_log")]))
  times <- replicate(max(5L, rounds %/% 2L), {
    rbind(vapply(ours, seconds, 0, calls = 1L),
          as.numeric(strsplit(system2(python, c("bench/llr.py", vapply(cases, `[[`, "", "path")),
                                      stdout = TRUE, env = one_thread), " ")[[1]]))
  })
  for (i in seq_along(ours)) {
    ratios <- times[1, i, ] / times[2, i, ]
    exact <- i %% 2 == 1
    target <- if (exact) 0.5 else 0.3
    add_row(sprintf("llr(%s), 1e5 samples of %s", if (exact) "" else "method = \"max-log\"",
                    cases[[(i + 1) %/% 2]]$name),
            format_time(median(times[1, i, ])), "numpy, distances to every point",
            format_time(median(times[2, i, ])), format_spread(ratios, "x the time"),
            sprintf("<= %gx the time", target), median(ratios) <= target)
  }
}

llr_rows()
