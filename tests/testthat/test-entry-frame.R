# The frame every entry point shares, exercised through tolmaven_rcosine.

test_that("logical, integer, raw and complex arguments are coerced to double", {
  expect_identical(call_rcosine(1:10, 0.5, 4L), call_rcosine(as.double(1:10), 0.5, 4))
  expect_identical(call_rcosine(c(TRUE, FALSE), TRUE, 4), rcosine(c(1, 0), 1, 4))
  expect_identical(call_rcosine(as.raw(0:9), 0.5, as.raw(4)), rcosine(0:9, 0.5, 4))
  expect_warning(
    value <- call_rcosine(c(1 + 2i, 3 - 1i), 0.5, 4),
    "imaginary parts discarded in coercion"
  )
  expect_identical(value, rcosine(c(1, 3), 0.5, 4))
})

test_that("other argument types are refused with Rcpp's conversion error", {
  refused <- list(NULL, "4", list(4), function() 4, quote(x), globalenv())
  for (value in refused) {
    for (position in 1:3) {
      args <- list(0:3, 0.5, 4)
      args[position] <- list(value)
      err <- expect_error(do.call(call_rcosine, args, quote = TRUE))
      expect_identical(conditionMessage(err), "not compatible with requested type")
      expect_identical(class(err), c("Rcpp::not_compatible", "C++Error", "error", "condition"))
    }
  }
})

test_that("the last argument is converted first", {
  # T is refused before alpha is coerced, so R never warns about alpha.
  warned <- FALSE
  withCallingHandlers(
    expect_error(call_rcosine(1, 0.5 + 1i, NULL), "not compatible"),
    warning = function(w) warned <<- TRUE
  )
  expect_false(warned)
})

test_that("the random-number scope is left when a call fails", {
  # Leaving the scope writes R's generator state back to .Random.seed.
  had_seed <- exists(".Random.seed", globalenv())
  old_seed <- if (had_seed) get(".Random.seed", globalenv())
  on.exit(if (had_seed) assign(".Random.seed", old_seed, globalenv()))
  for (args in list(list(1, 0.5, NULL), list(1, 0.5, 4))) {
    suppressWarnings(rm(".Random.seed", envir = globalenv()))
    try(do.call(call_rcosine, args), silent = TRUE)
    expect_true(exists(".Random.seed", globalenv()))
  }
})

test_that("an R error during coercion releases the converted arguments", {
  # warn = 2 turns the coercion warning into an R error while alpha, a
  # large double vector, is already held by the frame.
  old <- options(warn = 2)
  on.exit(options(old))
  used_mb <- function() sum(gc()[, 2])
  before <- used_mb()
  for (i in 1:5) {
    big <- runif(2e6)
    expect_error(call_rcosine(1i, big, 4), "imaginary parts discarded")
  }
  rm(big)
  expect_lt(used_mb() - before, 5)
})

test_that("a wrong argument count is an R error, not a crash", {
  script <- tempfile(fileext = ".R")
  on.exit(unlink(script))
  writeLines(c(
    "f <- tolmaven:::tolmaven_rcosine",
    "r <- c(tryCatch(.Call(f, 1), error = conditionMessage),",
    "       tryCatch(.Call(f, 1, 2, 3, 4), error = conditionMessage),",
    "       .Call('tolmaven_rcosine', 4, 0.5, 4, PACKAGE = 'tolmaven'))",
    "writeLines(as.character(r))"
  ), script)
  out <- system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", script),
                 stdout = TRUE, stderr = TRUE,
                 env = paste0("R_LIBS=", paste(.libPaths(), collapse = ":")))
  expect_null(attr(out, "status"))
  expect_match(out[1], "Incorrect number of arguments (1), expecting 3", fixed = TRUE)
  expect_match(out[2], "Incorrect number of arguments (4), expecting 3", fixed = TRUE)
  expect_identical(out[3], "0")
})

test_that("results survive R's garbage collector under torture", {
  t <- c(-9:9, 0.5, 8 / 0.7)
  expected <- list(call_rcosine(t, 0.35, 8), call_rcosine(t, 0.35, 0))
  gctorture(TRUE)
  got <- list(call_rcosine(t, 0.35, 8), call_rcosine(t, 0.35, 0))
  refused <- tryCatch(call_rcosine(t, 0.35, "8"), error = conditionMessage)
  coerced <- call_rcosine(-9:9, 0.35, 8L)
  gctorture(FALSE)
  expect_identical(got, expected)
  expect_identical(refused, "not compatible with requested type")
  expect_identical(coerced, expected[[1]][1:19])
})

test_that("many calls, results and errors alike, do not grow memory", {
  t <- seq(-32, 32)
  used_mb <- function() sum(gc()[, 2])
  calls <- function(n) {
    for (i in seq_len(n)) {
      call_rcosine(t, 0.35, 8)
      call_rcosine(t, 2, 8)
      try(call_rcosine(t, 0.35, NULL), silent = TRUE)
    }
  }
  calls(100)
  before <- used_mb()
  calls(10000)
  expect_lt(used_mb() - before, 1)
})
