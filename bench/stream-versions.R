# The stateful filter of two builds of the package in one run:
#   Rscript bench/stream-versions.R LIB_BEFORE LIB_AFTER [ROUNDS]
# each LIB a library that holds a tolmaven (two versions cannot share one
# R process). Each round runs one child process per build, the builds'
# order alternating from round to round; a child times, once each, the
# cases of bench/stream.R (filter_block() on blocks of 256, 4096 and 65536
# samples, and one upfirdn() call of the whole signal), streamed and whole
# calls alternated, with gc() before each so that no call pays for the
# last one's garbage. It prints, for each build and case, the median of
# the rounds of the streamed time, of the whole call's, and of their ratio,
# in processor time (user and system) and in wall-clock time; and in
# processor time the blocks with their outputs dropped, and the outputs'
# vectors alone (made and kept, no filter).

args <- commandArgs(trailingOnly = TRUE)
script <- normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)))
if (length(args) == 0L) {
  # A child: time the cases with the tolmaven of R_LIBS, one line each,
  # through bench/stream.R's loop over the blocks (streamed_outputs()).
  library(tolmaven)
  for (e in parse(file.path(dirname(script), "stream.R"))) {
    if (is.call(e) && identical(e[[2]], quote(streamed_outputs))) eval(e)
  }
  set.seed(1)
  shapes <- list(
    complex = list(x = complex(real = rnorm(2^20), imaginary = rnorm(2^20)),
                   h = pulse_taps(0.35, span = 10, sps = 8), up = 8),
    real = list(x = rnorm(2^22), h = rnorm(64), up = 1))
  timed <- function(f) {
    gc()
    t <- proc.time()
    f()
    d <- proc.time() - t
    c(cpu = d[["user.self"]] + d[["sys.self"]], wall = d[["elapsed"]])
  }
  for (name in names(shapes)) {
    s <- shapes[[name]]
    for (block in c(256, 4096, 65536)) {
      blocks <- split(s$x, ceiling(seq_along(s$x) / block))
      streamed <- function() streamed_outputs(blocks, s$h, s$up)
      stopifnot(identical(do.call(c, unname(streamed())), upfirdn(s$x, s$h, up = s$up)))
      # The same blocks with their outputs dropped, and the outputs'
      # vectors alone, made and kept as the stream keeps them: what the
      # results' fresh memory costs.
      dropped <- function() {
        f <- upfirdn_filter(s$h, up = s$up)
        for (b in blocks) f <- filter_block(f, b)$filter
      }
      counts <- lengths(streamed())
      results <- function() {
        make <- if (is.complex(s$x)) complex else numeric
        out <- vector("list", length(counts))
        for (i in seq_along(counts)) out[[i]] <- make(counts[[i]])
        out
      }
      a <- timed(streamed)
      b <- timed(function() upfirdn(s$x, s$h, up = s$up))
      cat(name, block, a, b, timed(dropped), timed(results), "\n")
    }
  }
  quit(save = "no")
}

libs <- normalizePath(args[1:2])
rounds <- if (length(args) > 2L) as.integer(args[[3]]) else 7L
rscript <- file.path(R.home("bin"), "Rscript")
runs <- list()
for (round in seq_len(rounds)) {
  order <- if (round %% 2L == 1L) 1:2 else 2:1
  for (v in order) {
    lines <- system2(rscript, c("--vanilla", shQuote(script)), stdout = TRUE,
                     env = paste0("R_LIBS=", shQuote(libs[[v]])))
    fields <- read.table(text = lines, col.names = c(
      "shape", "block", "cpu", "wall", "whole_cpu", "whole_wall", "dropped_cpu",
      "dropped_wall", "results_cpu", "results_wall"))
    runs[[length(runs) + 1L]] <- cbind(build = c("before", "after")[[v]], round = round, fields)
  }
}
runs <- do.call(rbind, runs)
runs$ratio_cpu <- runs$cpu / runs$whole_cpu
runs$ratio_wall <- runs$wall / runs$whole_wall
medians <- aggregate(cbind(cpu, whole_cpu, ratio_cpu, wall, whole_wall, ratio_wall,
                           dropped_cpu, results_cpu) ~ build + shape + block, runs, median)
medians <- medians[order(medians$shape, medians$block, medians$build != "before"), ]
ms <- function(s) sprintf("%.0f ms", 1000 * s)
cat("| case | build | processor time: blocks / whole, ratio | wall clock: blocks / whole,",
    "ratio | outputs dropped | the outputs' vectors alone |\n")
cat("| --- | --- | --- | --- | --- | --- |\n")
with(medians, cat(sprintf("| %s, blocks of %d | %s | %s / %s, %.2fx | %s / %s, %.2fx | %s | %s |\n",
                          shape, block, build, ms(cpu), ms(whole_cpu), ratio_cpu,
                          ms(wall), ms(whole_wall), ratio_wall, ms(dropped_cpu),
                          ms(results_cpu)), sep = ""))
