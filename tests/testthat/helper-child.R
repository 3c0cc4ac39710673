# The lines of R code run by a fresh Rscript (--vanilla) with this
# session's library path, and what it printed: for what must start from a
# new session, or may take the session down. The arguments reach it as
# they are, through the shell's quotes.
run_in_child <- function(lines, args = character(), stderr = TRUE) {
  script <- tempfile(fileext = ".R")
  on.exit(unlink(script))
  writeLines(lines, script)
  system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", script, shQuote(args)),
          stdout = TRUE, stderr = stderr,
          env = paste0("R_LIBS=", paste(.libPaths(), collapse = ":")))
}

# The trials of tests/testthat/fixtures/interrupt-trials.R in a child R, as
# a data frame of one row per call and input type.
interrupt_trials <- function(n, trials, calls = ".", types = ".", seed = 1) {
  lines <- run_in_child(readLines(test_path("fixtures", "interrupt-trials.R")),
                        c(n, trials, seed, calls, types), stderr = FALSE)
  utils::read.table(text = lines, col.names = c("call", "type", "interrupted",
                                                "latency", "held", "intact"))
}
