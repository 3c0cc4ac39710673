# Runs the test suite against the installed package; fails on any failure.
# An argument, a regular expression, runs only the test files it matches;
# followed by --except, only the files it does not match.
args <- commandArgs(TRUE)
filter <- args[1]
testthat::test_dir("tests/testthat", package = "tolmaven",
                   load_package = "installed", stop_on_failure = TRUE,
                   filter = if (!is.na(filter) && nzchar(filter)) filter,
                   invert = identical(args[2], "--except"))
