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
  before <- used_mb()
  for (i in 1:5) {
    big <- runif(2e6)
    expect_error(call_rcosine(1i, big, 4), "imaginary parts discarded")
  }
  rm(big)
  expect_lt(used_mb() - before, 5)
})

test_that("a compact sequence that R cannot expand releases the converted arguments", {
  skip_on_cran()
  # 1:n coerces to a compact double sequence, expanded on first access:
  # with R's vector heap capped, that expansion fails while alpha, a large
  # double vector, is held by the frame.
  before <- used_mb()
  old <- mem.maxVSize()
  on.exit(mem.maxVSize(old))
  mem.maxVSize(ceiling(sum(gc()[, "max used"] * c(56, 8)) / 2^20) + 200)
  for (i in 1:5) {
    big <- runif(2e6)
    expect_error(call_rcosine(seq_len(1e9), big, 4),
                 "cannot allocate|vector memory exhausted")
  }
  mem.maxVSize(old)
  rm(big)
  expect_lt(used_mb() - before, 5)
})

test_that("a wrong argument count is an R error, not a crash", {
  out <- run_in_child(c(
    "f <- tolmaven:::tolmaven_rcosine",
    "r <- c(tryCatch(.Call(f, 1), error = conditionMessage),",
    "       tryCatch(.Call(f, 1, 2, 3, 4), error = conditionMessage),",
    "       .Call('tolmaven_rcosine', 4, 0.5, 4, PACKAGE = 'tolmaven'))",
    "writeLines(as.character(r))"
  ))
  expect_null(attr(out, "status"))
  expect_match(out[1], "Incorrect number of arguments (1), expecting 3", fixed = TRUE)
  expect_match(out[2], "Incorrect number of arguments (4), expecting 3", fixed = TRUE)
  expect_identical(out[3], "0")
})

test_that("every entry point's paths survive R's garbage collector under torture", {
  skip_on_cran()  # under torture the paths take most of a minute
  t <- c(-9:9, 0.5, 8 / 0.7, seq(20, 60, by = 0.5))
  failure <- function(call) tryCatch(call, error = conditionMessage)
  # A pulse entry point's paths: a result, the rejection result, coerced
  # arguments, a complex one (which warns), a refused type converted first,
  # and one converted last, while the frame holds the other two.
  pulse_paths <- function(kernel) {
    list(kernel(t, 0.35, 8), kernel(t, 0.35, 0), kernel(-9:9, TRUE, as.raw(8)),
         kernel(t, 0.35 + 1i, 8L), failure(kernel(t, 0.35, "8")),
         failure(kernel(sum, 0.35 + 1i, 8)))
  }
  # The condition machinery of R code allocates a lot, and under torture
  # every allocation collects: one handler serves all the warnings.
  run <- function() {
    warnings <- character()
    paths <- withCallingHandlers(
      c(pulse_paths(call_rcosine), pulse_paths(call_sqrtrcosine),
        list(call_sinc(t), call_sinc(t + 2i), failure(call_sinc("1")))),
      warning = function(w) {
        warnings <<- c(warnings, conditionMessage(w))
        invokeRestart("muffleWarning")
      }
    )
    # An R error while the frame holds converted arguments: the warning of
    # a complex argument made an error.
    old <- options(warn = 2)
    on.exit(options(old))
    errors <- c(failure(call_rcosine(t, 0.35i, 8)),
                failure(call_sqrtrcosine(t, 0.35i, 8)), failure(call_sinc(2i)))
    list(paths = paths, warnings = warnings, errors = errors)
  }
  # R byte-compiles a closure at its second call: run() twice first keeps
  # the compiler itself out of the torture.
  expected <- run()
  expect_identical(run(), expected)
  gctorture(TRUE)
  tortured <- run()
  gctorture(FALSE)
  expect_identical(tortured, expected)

  # What was compared is what the other tests say, so that a broken list of
  # paths cannot pass for a torture test.
  expect_identical(lengths(expected$paths),
                   c(rep(c(102L, 1L, 19L, 102L, 1L, 1L), 2), 102L, 102L, 1L))
  expect_identical(expected$paths[[2]], 0)
  expect_identical(unique(unlist(expected$paths[c(5, 6, 11, 12, 15)])),
                   "not compatible with requested type")
  expect_identical(expected$warnings, rep("imaginary parts discarded in coercion", 5))
  expect_match(expected$errors, "imaginary parts discarded in coercion")
})

test_that("many calls, results and errors alike, do not grow memory", {
  skip_on_cran()  # 5000 rounds of calls
  t <- seq(-32, 32)
  calls <- function(n) {
    for (i in seq_len(n)) {
      for (kernel in list(call_rcosine, call_sqrtrcosine)) {
        kernel(t, 0.35, 8)
        kernel(t, 2, 8)
        try(kernel(t, 0.35, NULL), silent = TRUE)
        old <- options(warn = 2)
        try(kernel(t, 0.35i, 8), silent = TRUE)
        options(old)
      }
      call_sinc(t)
      try(call_sinc(list(t)), silent = TRUE)
    }
  }
  calls(100)
  before <- used_mb()
  calls(5000)
  # One leaked cell of 56 bytes on any one path would add 0.27 MiB.
  expect_lt(used_mb() - before, 0.1)
})
