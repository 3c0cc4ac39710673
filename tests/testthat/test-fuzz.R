# Seeded streams of random arguments of every R type, length and shape,
# into each entry point by .Call and into each exported function. A call
# must give a plain double vector of the length the rules give, or the one
# error its layer documents; the only warning allowed is R's own for the
# imaginary parts that coercing a complex vector drops.

# Doubles at the edges: both zeros, NaN and NA, both infinities, one step
# either side of 0, the smallest normal, the 32-bit limits, the largest
# magnitudes, one step either side of 1; and ordinary roll-offs and periods,
# so that many calls get past the parameter checks.
fuzz_doubles <- c(0, -0, NaN, NA, Inf, -Inf, 5e-324, -5e-324, 2^-1022,
                  2^31, -2^31, 2^31 - 1, 1e308, -1e308, 1 - 2^-53, 1 + 2^-52,
                  0.25, 0.35, 0.5, 1.5, 1, 2, 4, 8, 21, -4)
fuzz_integers <- c(0L, 1L, -1L, 4L, 8L, NA, .Machine$integer.max,
                   -.Machine$integer.max)

# One maker per R type, each giving n elements (NULL and functions ignore n)
# from the pools of doubles and integers given, and how often each type is
# drawn.
fuzz_makers <- list(
  double    = function(n, doubles, integers) sample(doubles, n, TRUE),
  integer   = function(n, doubles, integers) sample(integers, n, TRUE),
  logical   = function(n, ...) sample(c(TRUE, FALSE, NA), n, TRUE),
  complex   = function(n, doubles, integers) {
    complex(real = sample(doubles, n, TRUE),
            imaginary = sample(c(0, 0, doubles), n, TRUE))
  },
  raw       = function(n, ...) as.raw(sample(c(0, 1, 4, 8, 255), n, TRUE)),
  character = function(n, ...) {
    sample(c("4", "0.5", "", NA, "sqrt", "normal", "energy", "peak"), n, TRUE)
  },
  list      = function(n, doubles, integers) as.list(sample(doubles, n, TRUE)),
  null      = function(n, ...) NULL,
  closure   = function(n, ...) function(x) x,
  builtin   = function(n, ...) sum
)
fuzz_type_weights <- c(6, 1, 1, 1, 1, 1, 1, 1, 0.5, 0.5)

# 0, 1, 2 or a few elements, or more than R keeps in its small-vector pages,
# so that the sanitizers and valgrind see the vector as a heap block of its
# own.
fuzz_length <- function() {
  switch(sample(5, 1, prob = c(1, 6, 1, 1, 1)),
         0L, 1L, 2L, sample(3:16, 1), sample(17:3000, 1))
}

# Names, a dim and a class, each now and then, where the type takes them.
fuzz_shape <- function(x) {
  if (is.null(x)) return(x)
  if (!is.function(x)) {
    if (runif(1) < 0.15) names(x) <- sprintf("e%d", seq_along(x))
    if (runif(1) < 0.15) dim(x) <- length(x)
  }
  if (runif(1) < 0.15) class(x) <- sample(c("fuzz", "Date"), 1)
  x
}

fuzz_argument <- function(doubles = fuzz_doubles, integers = fuzz_integers) {
  make <- fuzz_makers[[sample(length(fuzz_makers), 1, prob = fuzz_type_weights)]]
  fuzz_shape(make(fuzz_length(), doubles, integers))
}

describe <- function(x) {
  shape <- names(attributes(x))
  sprintf("%s[%d]%s", typeof(x), length(x),
          if (length(shape)) sprintf("{%s}", paste(shape, collapse = ",")) else "")
}

# A fault as a line of the failure message, or nothing when there is none.
fault_line <- function(i, callee, args, fault) {
  if (is.null(fault)) return(character())
  sprintf("call %d, %s(%s): %s", i, callee, toString(vapply(args, describe, "")), fault)
}

expect_no_faults <- function(faults, calls) {
  expect(length(faults) == 0L,
         paste(c(sprintf("%d faults in %d calls; the first:", length(faults), calls),
                 head(faults, 10)), collapse = "\n"))
}

# What the kernels return for converted arguments: the pulse kernels their
# rejection result c(0) unless alpha and T hold one element each, alpha is
# not below 0 nor above 1 and T is not at most 0 (NaN passes); sinc one
# element per element of x.
pulse_promise <- function(t, alpha, T) {
  accepted <- length(alpha) == 1L && length(T) == 1L &&
    !isTRUE(alpha < 0) && !isTRUE(alpha > 1) && !isTRUE(T <= 0)
  list(length = if (accepted) length(t) else 1L, rejected = !accepted)
}
sinc_promise <- function(x) list(length = length(x), rejected = FALSE)

# What the entry frame promises: the arguments converted last first, each by
# R's own coercion with its warnings, until one of a type it refuses.
entry_promise <- function(args, kernel_promise) {
  warnings <- character()
  doubles <- vector("list", length(args))
  for (i in rev(seq_along(args))) {
    if (!typeof(args[[i]]) %in% c("double", "integer", "logical", "complex", "raw")) {
      return(c(refused_outcome, list(warnings = warnings)))
    }
    coercion <- call_outcome(as.double, list(unclass(args[[i]])))
    warnings <- c(warnings, coercion$warnings)
    doubles[i] <- list(coercion$value)
  }
  c(do.call(kernel_promise, doubles), list(warnings = warnings))
}

# How an entry point's outcome breaks its promise, or NULL.
entry_fault <- function(outcome, promise) {
  if (!identical(outcome$warnings, promise$warnings)) {
    return(sprintf("warned [%s], expected [%s]",
                   toString(outcome$warnings), toString(promise$warnings)))
  }
  if (!is.null(promise$error)) {
    if (identical(outcome[c("error", "message")], promise[c("error", "message")])) return(NULL)
    return(sprintf("gave %s, expected the conversion error",
                   if (is.null(outcome$error)) describe(outcome$value) else outcome$message))
  }
  value <- outcome$value
  if (!is.null(outcome$error)) return(sprintf("failed: %s", outcome$message))
  if (!is.double(value) || !is.null(attributes(value)) || length(value) != promise$length) {
    return(sprintf("gave %s, expected a plain double[%d]", describe(value), promise$length))
  }
  if (promise$rejected && !identical(value, 0)) return("a rejection other than c(0)")
  NULL
}

# The exported functions' errors name the argument and what it accepts;
# pulse_taps() also refuses taps that are all 0, which no scale fits.
argument_error <- "^(`[^`]+` (must be |is missing)|Every tap is 0 before scaling)"

shape_attributes <- c("dim", "dimnames", "names")
shape_of <- function(x) {
  a <- attributes(x)
  a <- a[intersect(shape_attributes, names(a))]
  if (length(a)) a
}

# How an exported function's outcome falls short, or NULL: it never warns,
# and it stops with an argument error or gives a double vector of n
# elements with the names, dim and dimnames of `like` and no other
# attribute, the value `expected` where that is given.
function_fault <- function(outcome, n, like = NULL, expected = NULL) {
  if (length(outcome$warnings)) return(sprintf("warned [%s]", toString(outcome$warnings)))
  if (!is.null(outcome$error)) {
    if (identical(outcome$error, c("tolmaven_error_argument", "tolmaven_error", "error",
                                   "condition")) &&
        grepl(argument_error, outcome$message)) return(NULL)
    return(sprintf("unclear error: %s", outcome$message))
  }
  value <- outcome$value
  if (!is.double(value) || !isTRUE(length(value) == n) ||
      !identical(shape_of(value), shape_of(like)) ||
      !all(names(attributes(value)) %in% shape_attributes)) {
    return(sprintf("gave %s, expected a double[%.0f] shaped like its argument",
                   describe(value), n))
  }
  if (!is.null(expected) && !identical(as.vector(value), expected)) {
    return("not its entry point's value")
  }
  NULL
}

fuzz_targets <- list(
  list(name = "rcosine", entry = call_rcosine, fn = rcosine, promise = pulse_promise),
  list(name = "sqrtrcosine", entry = call_sqrtrcosine, fn = sqrtrcosine,
       promise = pulse_promise),
  list(name = "sinc", entry = call_sinc, fn = sinc, promise = sinc_promise)
)

test_that("random arguments of every type give results or the documented errors", {
  skip_on_cran()  # 36000 calls
  set.seed(20250611)
  calls <- 6000L
  faults <- character()
  seen <- c(computed = 0, rejected = 0, refused = 0, warned = 0,
            function_value = 0, argument_error = 0)
  for (i in seq_len(calls)) {
    drawn <- list(fuzz_argument(), fuzz_argument(), fuzz_argument())
    for (target in fuzz_targets) {
      args <- drawn[seq_along(formals(target$fn))]
      promise <- entry_promise(args, target$promise)
      entry <- call_outcome(target$entry, args)
      user <- call_outcome(target$fn, args)
      faults <- c(faults,
                  fault_line(i, paste0("tolmaven_", target$name), args,
                             entry_fault(entry, promise)),
                  fault_line(i, target$name, args,
                             function_fault(user, length(args[[1]]), args[[1]], entry$value)))

      kind <- if (!is.null(promise$error)) "refused" else if (promise$rejected) "rejected" else "computed"
      user_kind <- if (is.null(user$error)) "function_value" else "argument_error"
      seen[c(kind, user_kind)] <- seen[c(kind, user_kind)] + 1
      seen["warned"] <- seen["warned"] + (length(promise$warnings) > 0)
    }
  }
  expect_no_faults(faults, 2L * length(fuzz_targets) * calls)
  # The stream reaches every path often, not just the errors.
  expect_true(all(seen >= 200), label = paste(names(seen), seen, sep = " = ", collapse = ", "))
})

# pulse_taps() makes span * sps + 1 taps, as many as asked for: its counts
# come from the pools without the magnitudes of 2^30 and more, so that no
# call asks for gigabytes. Each argument is a plausible value or a random one,
# and the choices are left at their defaults now and then, so that many
# calls get past all five checks.
test_that("random arguments to pulse_taps() give taps or argument errors", {
  skip_on_cran()
  set.seed(20250612)
  calls <- 3000L
  small_doubles <- fuzz_doubles[abs(fuzz_doubles) < 2^30 | !is.finite(fuzz_doubles)]
  small_integers <- fuzz_integers[abs(fuzz_integers) < 2^30 | is.na(fuzz_integers)]
  plausible <- list(alpha = c(0, 0.25, 0.35, 0.5, 1), span = c(1, 2, 3, 4, 8),
                    sps = c(1, 2, 4, 8, 21), shape = c("sqrt", "normal"),
                    normalize = c("energy", "passband", "peak", "none"))
  draw <- function(values) {
    if (runif(1) < 0.6) sample(values, 1) else fuzz_argument(small_doubles, small_integers)
  }
  faults <- character()
  taps_made <- 0
  for (i in seq_len(calls)) {
    args <- lapply(plausible, draw)[seq_len(sample(3:5, 1))]
    outcome <- call_outcome(pulse_taps, args)
    made <- is.null(outcome$error)
    taps <- if (made) as.double(args$span) * args$sps + 1
    faults <- c(faults, fault_line(i, "pulse_taps", args, function_fault(outcome, taps)))
    taps_made <- taps_made + made
  }
  expect_no_faults(faults, calls)
  expect_gte(taps_made, 200)
})
