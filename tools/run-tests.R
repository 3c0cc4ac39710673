# Runs the test suite against the installed package; fails on any failure.
# An argument, a regular expression, runs only the test files it matches;
# followed by --except, only the files it does not match.
# The failed tests are listed again last, so that the end of a long log
# (a CI run under valgrind, say) names them.
args <- commandArgs(TRUE)
filter <- args[1]
results <- testthat::test_dir("tests/testthat", package = "tolmaven",
                              load_package = "installed", stop_on_failure = FALSE,
                              filter = if (!is.na(filter) && nzchar(filter)) filter,
                              invert = identical(args[2], "--except"))
summary <- as.data.frame(results)
failed <- summary[summary$failed > 0 | summary$error, c("file", "test")]
if (nrow(failed) > 0) {
  cat("\nFailed tests:\n", sprintf("  %s: %s\n", failed$file, failed$test), sep = "")
  quit(status = 1)
}
