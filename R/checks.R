# Argument checks of the exported functions. The tests themselves run in
# C++: the routines behind rcosine(), sqrtrcosine() and sinc() check their
# own arguments, the other functions ask tolmaven_check_argument. The
# functions here only word the error, reported against the call that the
# exported function passes them.

# The codes of the C++ checks, handed over by the routines once the
# package is loaded: `kind`, what an argument must be, and `problem`, how it
# fails, each a named integer vector.
argument_codes <- new.env(parent = emptyenv())

# Run by .onLoad (tolmaven-package.R).
load_argument_codes <- function() {
  list2env(.Call(tolmaven_argument_codes), argument_codes)
}

# Stops at the first argument, among the names of `kinds`, of the function
# whose frame is `env` that is not of its kind; `must_be` says what each
# must be, in the words of the message.
check_arguments <- function(kinds, must_be, env, call) {
  for (arg in names(kinds)) {
    value <- get(arg, envir = env)
    problem <- .Call(tolmaven_check_argument, value,
                     argument_codes$kind[[kinds[[arg]]]])
    if (problem != 0L) stop_bad_argument(arg, must_be[[arg]], value, problem, call)
  }
}

# Stops for the first missing argument of the function whose frame is
# `env`, among the names of `must_be`.
stop_missing <- function(must_be, env, call) {
  for (arg in names(must_be)) {
    if (eval(call("missing", as.name(arg)), env)) {
      stop(simpleError(sprintf("`%s` is missing.", arg), call = call))
    }
  }
}

# Stops for the argument that a checked routine reported: `code` is its
# position among the names of `must_be` and the problem found.
stop_reported <- function(code, must_be, env, call) {
  arg <- names(must_be)[[code[[1L]]]]
  stop_bad_argument(arg, must_be[[arg]], get(arg, envir = env), code[[2L]],
                    call)
}

# `problem` is one of the C++ checks' codes for the type, the length or the
# value.
stop_bad_argument <- function(arg, must_be, value, problem, call) {
  codes <- argument_codes$problem
  given <- switch(names(codes)[match(problem, codes)],
                  type = describe_type(value),
                  length = sprintf("of length %d", length(value)),
                  value = describe_value(value))
  stop(simpleError(sprintf("`%s` must be %s, not %s.", arg, must_be, given),
                   call = call))
}

describe_type <- function(x) {
  if (identical(x, NA)) return("NA")
  if (is.object(x)) return(sprintf('an object of class "%s"', class(x)[[1L]]))
  switch(typeof(x),
         "NULL" = "NULL",
         closure = , builtin = , special = "a function",
         list = "a list",
         environment = "an environment",
         symbol = "a symbol",
         language = "a call",
         integer = "an integer vector",
         sprintf("a %s vector", typeof(x)))
}

# The shape of an array with dims d, as in "a 2 x 3 matrix".
describe_dim <- function(d) {
  sprintf("a %s %s", paste(d, collapse = " x "),
          if (length(d) == 2L) "matrix" else "array")
}

# A number as it reads back: 15 significant digits when they round-trip,
# else 17.
describe_value <- function(x) {
  if (is.na(x)) return(if (!is.character(x) && is.nan(x)) "NaN" else "NA")
  text <- format(x, digits = 15)
  if (as.numeric(text) != x) text <- format(x, digits = 17)
  text
}

# The one choice named by `value`, or the first choice when the argument
# is left at its default; like match.arg(), a unique abbreviation names a
# choice.
check_choice <- function(value, choices, arg, call) {
  if (identical(value, choices)) return(choices[[1L]])
  chosen <- if (is.character(value) && length(value) == 1L && !is.na(value)) {
    pmatch(value, choices)
  }
  if (is.null(chosen) || is.na(chosen)) {
    given <- if (identical(value, NA_character_)) {
      "NA"
    } else if (is.character(value) && length(value) == 1L) {
      matches <- choices[startsWith(choices, value)]
      if (length(matches) > 1L && nzchar(value)) {
        sprintf('"%s", which abbreviates more than one of them (%s)', value,
                paste0('"', matches, '"', collapse = " and "))
      } else {
        sprintf('"%s"', value)
      }
    } else if (is.character(value)) {
      sprintf("of length %d", length(value))
    } else {
      describe_type(value)
    }
    stop(simpleError(sprintf("`%s` must be one of %s, not %s.", arg,
                             paste0('"', choices, '"', collapse = ", "), given),
                     call = call))
  }
  choices[[chosen]]
}

# Stops unless `value` is a single finite number for which `ok` holds;
# `must_be` says what it must be.
check_number <- function(value, arg, must_be, ok, call) {
  problem <- .Call(tolmaven_check_argument, value, argument_codes$kind[["number"]])
  if (problem == 0L && !isTRUE(ok(as.double(value)))) {
    problem <- argument_codes$problem[["value"]]
  }
  if (problem != 0L) stop_bad_argument(arg, must_be, value, problem, call)
}

# A whole number, 0 or more.
is_whole_count <- function(v) v >= 0 && v == trunc(v)

check_positive <- function(value, arg, call) {
  check_number(value, arg, "a single positive finite number", function(v) v > 0,
               call)
}

check_flag <- function(value, arg, call) {
  if (is.logical(value) && length(value) == 1L && !is.na(value)) return()
  given <- if (identical(value, NA)) "NA" else if (is.logical(value)) {
    sprintf("of length %d", length(value))
  } else {
    describe_type(value)
  }
  stop(simpleError(sprintf("`%s` must be TRUE or FALSE, not %s.", arg, given),
                   call = call))
}

# Stops unless `value` is a numeric vector (double or integer, no class)
# of finite numbers for which `ok` holds (it gets them as doubles and
# returns TRUE or FALSE for the whole vector); `must_be` says what it must
# be, and the message shows what was given.
check_numbers <- function(value, arg, must_be, ok, call) {
  numeric <- (is.double(value) || is.integer(value)) && !is.object(value)
  if (numeric && length(value) > 0L && all(is.finite(value)) &&
      isTRUE(ok(as.double(value)))) {
    return(invisible())
  }
  given <- if (!numeric) describe_type(value) else describe_values(value)
  stop(simpleError(sprintf("`%s` must be %s, not %s.", arg, must_be, given),
                   call = call))
}

# Numbers as they read back, as c(...) when there are several; past six,
# the first five and the count.
describe_values <- function(x) {
  if (length(x) == 0L) return("empty")
  if (length(x) == 1L) return(describe_value(x))
  shown <- vapply(x[seq_len(min(length(x), 6L))], describe_value, "")
  if (length(x) > 6L) {
    return(sprintf("c(%s, ...) of length %d", paste(shown[1:5], collapse = ", "),
                   length(x)))
  }
  sprintf("c(%s)", paste(shown, collapse = ", "))
}

# Stops with an error of class tolmaven_error_<kind> and tolmaven_error,
# which a caller can catch by kind; `fields` go into the condition.
stop_classed <- function(message, kind, call, ...) {
  stop(errorCondition(message, ..., class = c(paste0("tolmaven_error_", kind),
                                              "tolmaven_error"),
                      call = call))
}
