# A seeded stream of random arguments of every R type, length and shape,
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

# One maker per R type, each giving n elements (NULL and functions ignore n),
# and how often each type is drawn.
fuzz_makers <- list(
  double    = function(n) sample(fuzz_doubles, n, TRUE),
  integer   = function(n) sample(c(0L, 1L, -1L, 4L, 8L, NA, .Machine$integer.max,
                                   -.Machine$integer.max), n, TRUE),
  logical   = function(n) sample(c(TRUE, FALSE, NA), n, TRUE),
  complex   = function(n) complex(real = sample(fuzz_doubles, n, TRUE),
                                  imaginary = sample(c(0, 0, fuzz_doubles), n, TRUE)),
  raw       = function(n) as.raw(sample(c(0, 1, 4, 8, 255), n, TRUE)),
  character = function(n) sample(c("4", "0.5", "", NA), n, TRUE),
  list      = function(n) as.list(sample(fuzz_doubles, n, TRUE)),
  null      = function(n) NULL,
  closure   = function(n) function(x) x,
  builtin   = function(n) sum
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

fuzz_argument <- function() {
  make <- fuzz_makers[[sample(length(fuzz_makers), 1, prob = fuzz_type_weights)]]
  fuzz_shape(make(fuzz_length()))
}

describe <- function(x) {
  shape <- names(attributes(x))
  sprintf("%s[%d]%s", typeof(x), length(x),
          if (length(shape)) sprintf("{%s}", paste(shape, collapse = ",")) else "")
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

argument_errors <- c(
  "`t` must be a numeric vector.", "`x` must be a numeric vector.",
  "`alpha` must be a single number from 0 to 1.",
  "`T` must be a single whole number of samples, at least 1."
)

# How an exported function's outcome falls short, or NULL: it stops with an
# argument error, or gives its entry point's value for every element of its
# first argument, and never warns.
function_fault <- function(outcome, entry_outcome, first_arg) {
  if (length(outcome$warnings)) return(sprintf("warned [%s]", toString(outcome$warnings)))
  if (!is.null(outcome$error)) {
    if (identical(outcome$error, c("simpleError", "error", "condition")) &&
        outcome$message %in% argument_errors) return(NULL)
    return(sprintf("unclear error: %s", outcome$message))
  }
  if (length(outcome$value) != length(first_arg)) {
    return(sprintf("gave %s for %s", describe(outcome$value), describe(first_arg)))
  }
  if (!identical(outcome$value, entry_outcome$value)) return("not its entry point's value")
  NULL
}

fuzz_targets <- list(
  list(name = "rcosine", entry = call_rcosine, fn = rcosine, promise = pulse_promise),
  list(name = "sqrtrcosine", entry = call_sqrtrcosine, fn = sqrtrcosine,
       promise = pulse_promise),
  list(name = "sinc", entry = call_sinc, fn = sinc, promise = sinc_promise)
)

test_that("random arguments of every type give results or the documented errors", {
  set.seed(20250611)
  calls <- 6000L
  faults <- character()
  seen <- c(computed = 0, rejected = 0, refused = 0, warned = 0,
            function_value = 0, argument_error = 0)
  for (i in seq_len(calls)) {
    drawn <- list(fuzz_argument(), fuzz_argument(), fuzz_argument())
    for (target in fuzz_targets) {
      args <- drawn[seq_along(formals(target$fn))]
      note <- function(callee, fault) {
        if (is.null(fault)) return()
        faults <<- c(faults, sprintf("call %d, %s(%s): %s", i, callee,
                                     toString(vapply(args, describe, "")), fault))
      }
      promise <- entry_promise(args, target$promise)
      entry <- call_outcome(target$entry, args)
      note(paste0("tolmaven_", target$name), entry_fault(entry, promise))
      user <- call_outcome(target$fn, args)
      note(target$name, function_fault(user, entry, args[[1]]))

      kind <- if (!is.null(promise$error)) "refused" else if (promise$rejected) "rejected" else "computed"
      user_kind <- if (is.null(user$error)) "function_value" else "argument_error"
      seen[c(kind, user_kind)] <- seen[c(kind, user_kind)] + 1
      seen["warned"] <- seen["warned"] + (length(promise$warnings) > 0)
    }
  }
  total <- 2L * length(fuzz_targets) * calls
  expect(length(faults) == 0L,
         paste(c(sprintf("%d faults in %d calls; the first:", length(faults), total),
                 head(faults, 10)), collapse = "\n"))
  # The stream reaches every path often, not just the errors.
  expect_true(all(seen >= 200), label = paste(names(seen), seen, sep = " = ", collapse = ", "))
})
