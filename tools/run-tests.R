# Runs the test suite against the installed package; fails on any failure.
# An argument, a regular expression, runs only the test files it matches.
filter <- commandArgs(TRUE)[1]
testthat::test_dir("tests/testthat", package = "tolmaven",
                   load_package = "installed", stop_on_failure = TRUE,
                   filter = if (!is.na(filter) && nzchar(filter)) filter)
