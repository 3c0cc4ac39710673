# Each case of `cases`, list(quoted call, expected message), evaluated in
# the caller's frame, stops with an error of the package's (class
# tolmaven_error): where `exact`, with that whole message and reported
# against the case's call itself, as the user wrote it; else with a message
# that the expected text matches (a fixed string, or a regular expression
# where `fixed` is FALSE). With `quiet`, no warning comes before the error.
expect_errors <- function(cases, exact = TRUE, fixed = TRUE, quiet = FALSE) {
  env <- parent.frame()
  for (case in cases) {
    info <- deparse1(case[[1]])
    run <- function() eval(case[[1]], env)
    err <- if (quiet) expect_error(expect_no_warning(run())) else expect_error(run())
    expect_s3_class(err, "tolmaven_error")
    if (exact) {
      expect_identical(conditionMessage(err), case[[2]], info = info)
      expect_identical(conditionCall(err), case[[1]], info = info)
    } else {
      expect_match(conditionMessage(err), case[[2]], fixed = fixed, info = info)
    }
  }
}
