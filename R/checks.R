# Argument checks of the exported functions, and the package's errors. The
# tests of an argument's type, length and value run in C++: the routines
# behind rcosine(), sqrtrcosine(), sinc(), pulse() and upfirdn() check their
# own arguments, the other functions ask tolmaven_check_argument. The
# functions here word the error, reported against the call that the
# exported function passes them.

# What an argument must be, by kind, in the words of the messages: the
# kinds of the C++ checks (codes$kind), and kinds that the C++ checks know
# by another (checked_as) where several functions share the wording, and
# the words of checks made in R (check_number()) that several functions
# share: whole counts, numbers of 0 or more, the receiver's loops' kinds
# and their states ("a state made by timing_sync()"). A function gives its
# own words only for the arguments whose wording is its own.
argument_phrases <- c(
  numeric_vector = "a numeric vector",
  rolloff = "a single number from 0 to 1",
  count = "a single whole number, at least 1",
  number = "a single finite number",
  signal = "a numeric, logical or complex vector or matrix",
  taps = "a numeric, logical or complex vector of at least one tap",
  samples = "a single whole number of samples, at least 1",
  symbols = "a single whole number of symbols, at least 1",
  vector = "a numeric or complex vector",
  link_taps = "a numeric or complex vector of at least one tap",
  sample_offset = "a single whole number of samples, 0 or more",
  whole_count = "a single whole number, 0 or more",
  stream_factor = "a single whole number from 1 to 2^31 - 1",
  nonnegative = "a single finite number, 0 or more",
  open_unit = "a single number between 0 and 1",
  loop_sps = "a single whole number of samples, at least 2",
  arms = "a single whole number from 1 to 65536",
  state = "a state made by %s",
  filter = "a filter made by upfirdn_filter()",
  # The fields of a filter's state (R/stream.R), as the filter reads them.
  state_taps = "a double or complex vector of at least one tap",
  state_rate = "a single whole double from 1 to 2^31 - 1",
  state_place = "a single whole double from 0 to 2^53",
  state_history = "NULL, or a double or complex vector or matrix of at least one column",
  state_check = "a single double"
)
checked_as <- c(samples = "count", symbols = "count", vector = "signal",
                link_taps = "taps", sample_offset = "number")

# The words for an argument of the kind `kind`, or those of `must_be` where
# it names the argument; "NULL or ..." where NULL is allowed too.
phrase_for <- function(arg, kind, must_be = NULL, or_null = FALSE) {
  words <- if (arg %in% names(must_be)) must_be[[arg]] else argument_phrases[[kind]]
  if (or_null) paste("NULL or", words) else words
}

# Every error the package raises, through this one helper: a condition of
# the classes tolmaven_error_<kind> and tolmaven_error, with the fields
# given in `...` (`arg`, the argument's name, or `file`, the file's), so
# that callers can catch a kind. The kinds: "argument" (a bad or missing
# argument), "file" (a recording that cannot be read or written as asked),
# "design" (a design that cannot be made), "size" (a result too large for
# R or for memory) and "build" (a library built with flags that change its
# arithmetic).
stop_tolmaven <- function(kind, message, call = NULL, ...) {
  stop(errorCondition(message, class = c(paste0("tolmaven_error_", kind), "tolmaven_error"),
                      call = call, ...))
}

# An error of the argument (or arguments) `arg`.
stop_argument <- function(arg, message, call) {
  stop_tolmaven("argument", message, call, arg = arg)
}

# Stops at the first argument, among the names of `kinds`, of the function
# whose frame is `env` that is not of its kind (argument_phrases); where
# `or_null`, NULL passes as well.
check_arguments <- function(kinds, env, call, must_be = NULL, or_null = FALSE) {
  for (arg in names(kinds)) {
    value <- get(arg, envir = env)
    if (or_null && is.null(value)) next
    kind <- kinds[[arg]]
    checked <- if (kind %in% names(checked_as)) checked_as[[kind]] else kind
    problem <- .Call(tolmaven_check_argument, value, codes$kind[[checked]])
    if (problem != codes$problem[["fine"]]) {
      stop_bad_argument(arg, phrase_for(arg, kind, must_be, or_null), value, problem, call)
    }
  }
}

# Stops for the first argument without a default, of the function whose
# frame is `env` (the caller's, by default), that was left missing: every
# exported function calls it first. The few called per block or on short
# vectors (upfirdn(), filter_block(), channel_block(), resample_block(),
# timing_block(), carrier_block(), equalize_block(), rcosine(),
# sqrtrcosine(), pulse(), sinc()) call it only after a cheaper test of
# missing() or nargs(), which a test over every export holds to their
# formals.
stop_missing <- function(call, env = parent.frame(), fun = sys.function(sys.parent())) {
  args <- formals(fun)
  for (arg in setdiff(names(args), "...")) {
    if (!identical(args[[arg]], quote(expr = ))) next
    if (eval(call("missing", as.name(arg)), env)) {
      stop_argument(arg, sprintf("`%s` is missing.", arg), call)
    }
  }
}

# Stops for the argument that a checked routine reported: `code` is its
# position among the names of `kinds` (each argument's kind, as for
# check_arguments()) and the problem found.
stop_reported <- function(code, kinds, env, call, must_be = NULL) {
  arg <- names(kinds)[[code[[1L]]]]
  stop_bad_argument(arg, phrase_for(arg, kinds[[arg]], must_be),
                    get(arg, envir = env), code[[2L]], call)
}

# `problem` is one of the C++ checks' codes for the type, the length or the
# value.
stop_bad_argument <- function(arg, must_be, value, problem, call) {
  stop_argument(arg, sprintf("`%s` must be %s, not %s.", arg, must_be,
                             describe_problem(value, problem)), call)
}

# What is wrong with `value`, for the problem code `problem`: its type, its
# length or its value, in the words of the messages.
describe_problem <- function(value, problem) {
  problems <- codes$problem
  switch(names(problems)[match(problem, problems)],
         type = describe_type(value),
         length = sprintf("of length %d", length(value)),
         value = describe_value(value))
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
    stop_argument(arg, sprintf("`%s` must be one of %s, not %s.", arg,
                               paste0('"', choices, '"', collapse = ", "), given),
                  call)
  }
  choices[[chosen]]
}

# Stops unless `value` is a single finite number for which `ok` holds;
# `must_be` says what it must be.
check_number <- function(value, arg, must_be, ok, call) {
  problem <- .Call(tolmaven_check_argument, value, codes$kind[["number"]])
  if (problem == codes$problem[["fine"]] && !isTRUE(ok(as.double(value)))) {
    problem <- codes$problem[["value"]]
  }
  if (problem != codes$problem[["fine"]]) {
    stop_bad_argument(arg, must_be, value, problem, call)
  }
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
  stop_argument(arg, sprintf("`%s` must be TRUE or FALSE, not %s.", arg, given), call)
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
  stop_argument(arg, sprintf("`%s` must be %s, not %s.", arg, must_be, given), call)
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

# Stops where a routine could not make its FFT's plan or buffers: `points`
# is the transform's length, which argument `arg` gave.
stop_transform_failed <- function(arg, points, call) {
  stop_tolmaven("size", sprintf(paste(
    "`%s` asks for transforms of %s points, which could not be made: FFTW",
    "takes at most %d points, and needs memory for them."),
    arg, format(points, scientific = FALSE), .Machine$integer.max), call, arg = arg)
}
