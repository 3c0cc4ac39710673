# What one call gave: its value, or its error's classes and message, and the
# messages of the warnings raised on the way, in order. Warnings are
# muffled, so under options(warn = 2) they stay warnings.
call_outcome <- function(f, args) {
  warnings <- character()
  note_warning <- function(w) {
    warnings <<- c(warnings, conditionMessage(w))
    invokeRestart("muffleWarning")
  }
  result <- tryCatch(
    list(value = withCallingHandlers(do.call(f, args, quote = TRUE),
                                     warning = note_warning)),
    error = function(e) list(error = class(e), message = conditionMessage(e))
  )
  c(result, list(warnings = warnings))
}

# The error every entry point gives for an argument it cannot convert.
refused_outcome <- list(
  error = c("Rcpp::not_compatible", "C++Error", "error", "condition"),
  message = "not compatible with requested type"
)
