# Argument checks shared by the exported functions. Each stops with a
# message naming the argument and what it accepts, reported against the
# exported function's call. A missing argument gets the same message.

stop_arg <- function(message) {
  stop(simpleError(message, call = sys.call(-2L)))
}

check_times <- function(t, arg = "t") {
  if (missing(t) || !is.numeric(t)) {
    stop_arg(sprintf("`%s` must be a numeric vector.", arg))
  }
}

check_rolloff <- function(alpha) {
  if (missing(alpha) || !is.numeric(alpha) || length(alpha) != 1L ||
      is.na(alpha) || alpha < 0 || alpha > 1) {
    stop_arg("`alpha` must be a single number from 0 to 1.")
  }
}

# A single finite whole number, at least 1, of the given unit: a symbol
# period in samples, a filter span in symbols.
check_count <- function(x, arg, unit) {
  if (missing(x) || !is.numeric(x) || length(x) != 1L || !is.finite(x) ||
      x < 1 || x != trunc(x)) {
    stop_arg(sprintf("`%s` must be a single whole number of %s, at least 1.",
                     arg, unit))
  }
}

# The one choice named by `value`, or the first choice when the argument
# is left at its default. Like match.arg(), it reads the choices from the
# calling function's default; unlike it, it names the argument on error.
check_choice <- function(value, arg) {
  choices <- eval(formals(sys.function(sys.parent()))[[arg]])
  if (identical(value, choices)) return(choices[[1L]])
  if (!is.character(value) || length(value) != 1L || !value %in% choices) {
    stop_arg(sprintf("`%s` must be one of %s.", arg,
                     paste0('"', choices, '"', collapse = ", ")))
  }
  value
}
