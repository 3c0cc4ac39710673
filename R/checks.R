# Argument checks shared by the exported functions. Each stops with a
# message naming the argument and what it accepts, reported against the
# exported function's call.

stop_arg <- function(message) {
  stop(simpleError(message, call = sys.call(-2L)))
}

check_times <- function(t, arg = "t") {
  if (!is.numeric(t)) stop_arg(sprintf("`%s` must be a numeric vector.", arg))
}

check_rolloff <- function(alpha) {
  if (!is.numeric(alpha) || length(alpha) != 1L || is.na(alpha) ||
      alpha < 0 || alpha > 1) {
    stop_arg("`alpha` must be a single number from 0 to 1.")
  }
}

check_period <- function(T) {
  if (!is.numeric(T) || length(T) != 1L || !is.finite(T) || T < 1 ||
      T != trunc(T)) {
    stop_arg("`T` must be a single whole number of samples, at least 1.")
  }
}
