# The exported functions' arguments, the way R users expect them: errors
# that say what was given, reported against the user's call; the shape of
# the main argument kept; classed numbers that are not their values refused.

test_that("a bad argument's message names it, what it must be and what was given", {
  cases <- list(
    list(quote(rcosine("1", 0.5, 4)), "`t` must be a numeric vector, not a character vector."),
    list(quote(rcosine(list(1), 0.5, 4)), "`t` must be a numeric vector, not a list."),
    list(quote(rcosine(TRUE, 0.5, 4)), "`t` must be a numeric vector, not a logical vector."),
    list(quote(rcosine(1i, 0.5, 4)), "`t` must be a numeric vector, not a complex vector."),
    list(quote(rcosine(factor(1), 0.5, 4)),
         '`t` must be a numeric vector, not an object of class "factor".'),
    list(quote(rcosine(Sys.Date(), 0.5, 4)),
         '`t` must be a numeric vector, not an object of class "Date".'),
    list(quote(rcosine(1, 1.5, 4)), "`alpha` must be a single number from 0 to 1, not 1.5."),
    list(quote(rcosine(1, -0.1, 4)), "`alpha` must be a single number from 0 to 1, not -0.1."),
    list(quote(rcosine(1, 1 + 2^-52, 4)),
         "`alpha` must be a single number from 0 to 1, not 1.0000000000000002."),
    list(quote(rcosine(1, NA, 4)), "`alpha` must be a single number from 0 to 1, not NA."),
    list(quote(rcosine(1, NA_real_, 4)), "`alpha` must be a single number from 0 to 1, not NA."),
    list(quote(rcosine(1, NaN, 4)), "`alpha` must be a single number from 0 to 1, not NaN."),
    list(quote(rcosine(1, c(0.1, 0.2, 0.3), 4)),
         "`alpha` must be a single number from 0 to 1, not of length 3."),
    list(quote(rcosine(1, numeric(0), 4)),
         "`alpha` must be a single number from 0 to 1, not of length 0."),
    list(quote(rcosine(1, "0.5", 4)),
         "`alpha` must be a single number from 0 to 1, not a character vector."),
    list(quote(sqrtrcosine(1, 0.5, 4.5)),
         "`T` must be a single whole number of samples, at least 1, not 4.5."),
    list(quote(sqrtrcosine(1, 0.5, 0L)),
         "`T` must be a single whole number of samples, at least 1, not 0."),
    list(quote(sqrtrcosine(1, 0.5, -Inf)),
         "`T` must be a single whole number of samples, at least 1, not -Inf."),
    list(quote(sqrtrcosine(1, 0.5, NULL)),
         "`T` must be a single whole number of samples, at least 1, not NULL."),
    list(quote(sqrtrcosine(1, 0.5, c(4, 8))),
         "`T` must be a single whole number of samples, at least 1, not of length 2."),
    list(quote(sinc("a")), "`x` must be a numeric vector, not a character vector."),
    list(quote(sinc(sum)), "`x` must be a numeric vector, not a function."),
    list(quote(sinc(NULL)), "`x` must be a numeric vector, not NULL.")
  )
  expect_errors(cases)
})

test_that("a missing argument says that it is missing", {
  cases <- list(
    list(quote(rcosine(alpha = 0.5, T = 4)), "`t` is missing."),
    list(quote(rcosine(1, T = 4)), "`alpha` is missing."),
    list(quote(sqrtrcosine(1, 0.5)), "`T` is missing."),
    list(quote(sinc()), "`x` is missing."),
    list(quote(pulse(alpha = 0.35, sps = 8)), "`t` is missing."),
    list(quote(pulse(1, sps = 8, shape = "normal")), "`alpha` is missing."),
    list(quote(pulse(1, 0.35)), "`sps` is missing."),
    list(quote(pulse(1, 0.35, shape = "n")), "`sps` is missing.")
  )
  expect_errors(cases)
  # An argument left blank is missing too, in R's own words.
  expect_error(rcosine(1, , 4), 'argument "alpha" is missing', fixed = TRUE)
  expect_error(pulse(1, , 8), 'argument "alpha" is missing', fixed = TRUE)
})

test_that("every exported function says which argument is missing", {
  # Each argument without a default left out, the others given as 1: the
  # error is the package's, and either names the missing argument or is
  # about one of the others (a 1 that is not what it must be), never R's
  # own nor about an argument the function does not have.
  ns <- asNamespace("tolmaven")
  for (name in getNamespaceExports("tolmaven")) {
    fun <- get(name, ns)
    if (!is.function(fun)) next
    required <- names(Filter(function(a) identical(a, quote(expr = )), formals(fun)))
    required <- setdiff(required, "...")
    for (arg in required) {
      others <- setdiff(required, arg)
      call <- as.call(c(as.name(name), stats::setNames(rep(list(1), length(others)), others)))
      info <- deparse1(call)
      err <- expect_error(eval(call, asNamespace("tolmaven")), class = "tolmaven_error_argument",
                          info = info)
      expect_true(all(err$arg %in% required), info = info)
      if (identical(err$arg, arg)) {
        expect_identical(conditionMessage(err), sprintf("`%s` is missing.", arg), info = info)
      }
    }
  }
})

test_that("the error's call is the exported function's, however deep it is called", {
  inner <- function(a) rcosine(1, a, 4)
  outer <- function(a) inner(a)
  expect_identical(conditionCall(expect_error(outer(2))), quote(rcosine(1, a, 4)))
  expect_identical(conditionCall(expect_error(do.call("sinc", list("x")))),
                   quote(sinc("x")))
  err <- expect_error(lapply(list(1, "2"), sinc))
  expect_identical(deparse(conditionCall(err)[[1]]), "FUN")
})

test_that("values keep the names, dim and dimnames of their times, as sin() does", {
  m <- matrix(c(0, 1, 2.5, 3), 2, dimnames = list(c("a", "b"), c("c", "d")))
  named <- c(first = 0, second = 1.5)
  array1 <- array(c(0, 2, 4), 3, dimnames = list(c("p", "q", "r")))
  functions <- list(function(x) rcosine(x, 0.35, 4),
                    function(x) sqrtrcosine(x, 0.35, 4), sinc)
  for (f in functions) {
    for (x in list(m, named, array1, unname(m))) {
      value <- f(x)
      expect_identical(attributes(value), attributes(sin(x)))
      expect_identical(as.vector(value), f(as.vector(x)))
    }
    # Other attributes, a class among them, are not kept.
    expect_null(attributes(f(structure(c(1, 2), units = "s"))))
    expect_null(attributes(f(ts(c(1, 2, 3)))))
  }
})

test_that("integer times give the values of the same doubles", {
  for (t in list(-40:40, c(3L, NA, -7L), seq_len(1500) - 700L)) {
    expect_same_bits(rcosine(t, 0.35, 8), rcosine(as.double(t), 0.35, 8))
    expect_same_bits(sqrtrcosine(t, 0.35, 8L), sqrtrcosine(as.double(t), 0.35, 8))
    expect_same_bits(sinc(t), sinc(as.double(t)))
  }
})

test_that("integer64 numbers, stored in the bits of doubles, are refused", {
  skip_if_not_installed("bit64")
  big <- bit64::as.integer64(c(0, 8, 16))
  cases <- list(
    list(quote(rcosine(big, 0.35, 8)), "`t` must be a numeric vector"),
    list(quote(rcosine(0:2, bit64::as.integer64(1), 8)), "`alpha` must be a single number"),
    list(quote(sqrtrcosine(0:2, 0.35, bit64::as.integer64(4))),
         "`T` must be a single whole number"),
    list(quote(sinc(big)), "`x` must be a numeric vector")
  )
  for (case in cases) {
    err <- expect_error(eval(case[[1]]))
    expect_match(conditionMessage(err), case[[2]], fixed = TRUE)
    expect_match(conditionMessage(err), 'not an object of class "integer64".', fixed = TRUE)
  }
})

test_that("the exported functions leave R's random-number state alone", {
  # In a fresh session: no .Random.seed appears, and one that is there
  # stays as it is; the kernels' own .Call routines still enter Rcpp's
  # random-number scope, which writes it back.
  out <- run_in_child(c(
    "library(tolmaven)",
    "calls <- function() {",
    "  rcosine(-4:4, 0.35, 4); sqrtrcosine(1:3, 0.35, 4); sinc(c(0, 1))",
    "  pulse(1:3, 0.35, 4); pulse_taps(0.35, 4, 4)",
    "}",
    "invisible(calls())",
    "fresh <- exists('.Random.seed', globalenv())",
    "set.seed(1); invisible(runif(1)); seed <- .Random.seed",
    "invisible(calls())",
    "kept <- identical(.Random.seed, seed)",
    "rm(.Random.seed)",
    "invisible(.Call(tolmaven:::tolmaven_sinc, 1))",
    "scoped <- exists('.Random.seed', globalenv())",
    "cat(fresh, kept, scoped)"
  ))
  expect_identical(out, "FALSE TRUE TRUE")
})
