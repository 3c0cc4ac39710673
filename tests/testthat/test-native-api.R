# tolmaven's C++ API as other packages use it: through the routines it
# registers with R, with nothing linked.

# Compiles the client once per session; sourceCpp() needs a compiler.
api_client <- local({
  client <- NULL
  function() {
    skip_on_cran()
    skip_if(!nzchar(Sys.which(sub(" .*", "", system2(
      file.path(R.home("bin"), "R"), c("CMD", "config", "CXX"), stdout = TRUE)))),
      "no C++ compiler")
    if (is.null(client)) {
      client <<- new.env()
      Rcpp::sourceCpp(test_path("fixtures", "api-client.cpp"), env = client,
                      showOutput = FALSE)
    }
    client
  }
})

test_that("a sourceCpp() client gets the kernels' own bits from every wrapper", {
  client <- api_client()
  t <- c(-0, 0, seq(-40, 40, by = 0.37), 8 / 0.7, 30, NA, NaN, Inf, 2^31 + 8)
  for (alpha in c(0, 0.35, 1)) {
    expect_same_bits(client$client_rcosine(t, alpha, 21), call_rcosine(t, alpha, 21))
    expect_same_bits(client$client_sqrtrcosine(t, alpha, 8), sqrtrcosine(t, alpha, 8))
    expect_same_bits(client$client_pulse_buffers(t, alpha, 21, FALSE), rcosine(t, alpha, 21))
    expect_same_bits(client$client_pulse_buffers(t, alpha, 8, TRUE), sqrtrcosine(t, alpha, 8))
  }
  expect_identical(client$client_rcosine(t, 2, 8), 0)
  expect_identical(client$client_pulse_buffers(t, 2, 8, FALSE), numeric(0))
  expect_same_bits(client$client_sinc(t), sinc(t))
  expect_same_bits(client$client_sinc_buffers(t), sinc(t))
  expect_identical(client$client_hello(), list(c("foo", "bar"), c(0, 1)))

  set.seed(3)
  x <- rnorm(300)
  h <- rnorm(70)
  full <- client$client_conv(x, h)
  expect_length(full, 369)
  expect_same_bits(full[1:2], c(h[1] * x[1], h[1] * x[2] + h[2] * x[1]))
  # Any range of the outputs, as threads sharing the work would take them.
  for (range in list(c(0, 369), c(5, 40), c(300, 69), c(31, 1))) {
    expect_same_bits(client$client_conv_buffers(x, h, range[1], range[2]),
                     full[range[1] + seq_len(range[2])])
  }

  for (rate in list(c(1, 1), c(4, 1), c(1, 3), c(3, 2))) {
    y <- client$client_upfirdn(x, h, rate[1], rate[2])
    expect_same_bits(y, upfirdn(x, h, rate[1], rate[2]))
    expect_identical(client$client_upfirdn_length(300, 70, rate[1], rate[2]),
                     as.double(length(y)))
    expect_same_bits(client$client_upfirdn_buffers(x, h, rate[1], rate[2], 7, 50),
                     y[7 + 1:50])
  }
  expect_same_bits(client$client_upfirdn(x, h, 1, 1), full)
  expect_identical(client$client_upfirdn_buffers(x, h, 0, 1, 0, 3), numeric(0))
  expect_error(client$client_upfirdn(x, h, 0, 1), "`up` and `down` must be at least 1")
})

test_that("a long convolution through the API stops at a time limit", {
  client <- api_client()
  x <- rnorm(2e5)
  setTimeLimit(elapsed = 0.05, transient = TRUE)
  start <- proc.time()[["elapsed"]]
  err <- tryCatch(client$client_conv(x, x), error = identity)
  setTimeLimit(elapsed = Inf)
  # The whole would take several seconds: 4e10 multiply-adds.
  expect_lt(proc.time()[["elapsed"]] - start, 1)
  expect_match(conditionMessage(err), "reached elapsed time limit")
  expect_identical(client$client_conv(c(1, 2, 3), c(1, 1)), c(1, 3, 5, 3))
})

test_that("a client reaches the FFT path by a method and through buffers", {
  client <- api_client()
  set.seed(4)
  x <- rnorm(3000)
  h <- rnorm(600)
  bound <- 8 * .Machine$double.eps * 17 * sum(abs(h)) * sqrt(sum(x^2))
  direct <- upfirdn(x, h)
  expect_same_bits(client$client_conv_by(x, h, 0), client$client_conv(x, h))
  expect_same_bits(client$client_conv_by(x, h, 1), upfirdn(x, h, method = "fft"))
  expect_same_bits(client$client_conv_by(x, h, 2), upfirdn(x, h, method = "auto"))
  expect_same_bits(client$client_conv_by(numeric(0), h, 1), client$client_conv(numeric(0), h))
  for (rate in list(c(1, 1), c(4, 1), c(1, 3), c(3, 2))) {
    y <- upfirdn(x, h, rate[1], rate[2], method = "fft")
    expect_same_bits(client$client_upfirdn_by(x, h, rate[1], rate[2], 1), y)
    expect_same_bits(client$client_upfirdn_by(x, h, rate[1], rate[2], 0),
                     upfirdn(x, h, rate[1], rate[2]))
    part <- client$client_fft_buffers(x, h, rate[1], rate[2], 11, 900, FALSE)
    expect_lte(max(abs(part - y[11 + 1:900])), 2 * bound)
  }
  whole <- client$client_fft_buffers(x, h, 1, 1, 0, length(direct) + 5, TRUE)
  expect_lte(max(abs(whole - c(direct, rep(0, 5)))), bound)
  expect_identical(client$client_fft_buffers(x, h, 0, 1, 0, 3, FALSE), numeric(0))
  expect_error(client$client_conv_by(x, h, 3), "`method` must be direct (0), fft (1) or auto (2)",
               fixed = TRUE)
  expect_error(client$client_upfirdn_by(x, h, 1, 1, -1), "`method` must be", fixed = TRUE)
})

test_that("a client loads tolmaven when it is not loaded, or fails with R's error", {
  skip_on_cran()
  # A child R compiles the client, unloads tolmaven, then calls a wrapper:
  # first with tolmaven on the library path, where the call loads it, then
  # with a library path of Rcpp alone (already loaded by then, as the
  # client needs it), whatever the user's libraries hold. .libPaths()
  # always keeps R's own libraries, where tolmaven may be installed too, so
  # the path is set where .libPaths() keeps it.
  lines <- c(
    "args <- commandArgs(TRUE)",
    "client <- new.env()",
    "Rcpp::sourceCpp(args[1], env = client, showOutput = FALSE)",
    "unloadNamespace('tolmaven')",
    "if (args[2] == 'hide') {",
    "  lib <- tempfile('lib')",
    "  dir.create(lib)",
    "  file.copy(find.package('Rcpp'), lib, recursive = TRUE)",
    "  assign('.lib.loc', lib, envir = environment(.libPaths))",
    "}",
    "loaded_before <- 'tolmaven' %in% loadedNamespaces()",
    "got <- tryCatch(round(client$client_sinc(c(0, pi / 2)), 6), error = conditionMessage)",
    "cat(loaded_before, 'tolmaven' %in% loadedNamespaces(),",
    "    nzchar(system.file(package = 'tolmaven')), got, sep = '|')"
  )
  run <- function(mode) {
    run_in_child(lines, c(test_path("fixtures", "api-client.cpp"), mode),
                 stderr = FALSE)
  }
  expect_identical(run("keep"), "FALSE|TRUE|TRUE|1|0.63662")
  hidden <- run("hide")
  expect_match(hidden, "^FALSE\\|FALSE\\|FALSE\\|there is no package called")
})

test_that("a client package calls tolmaven::conv from its own .Call routine", {
  skip_on_cran()
  # make test installs it beside tolmaven (from tests/client).
  client <- "convclient"
  skip_if_not(nzchar(system.file(package = client)), "the client package is not installed")
  client_conv <- getExportedValue(client, "client_conv")
  expect_identical(client_conv(c(1, 2, 3), c(1, 1)), c(1, 3, 5, 3))
  set.seed(4)
  x <- rnorm(1000)
  h <- rnorm(33)
  expect_same_bits(client_conv(x, h), api_client()$client_conv(x, h))
})

test_that("every wrapper unwinds a client's frame on a failed allocation and at a time limit", {
  client <- api_client()
  client$client_unwound()
  # A long call stops at a time limit, which the checks for an interrupt
  # see; under a vector heap limit of 2 GB more than is in use, a result
  # of 2^31 - 1 doubles (16 GiB) cannot be allocated. Either way the
  # client's local object must be destroyed and its handler for
  # Rcpp::LongjumpException run, once.
  long <- seq(0.5, 2e7, by = 1)
  cases <- list(
    list(wrapper = "rcosine", x = long, y = 1),
    list(wrapper = "sqrtrcosine", x = long, y = 1),
    list(wrapper = "sinc", x = long, y = 1),
    list(wrapper = "conv", x = long[1:2e5], y = long[1:2e5]),
    list(wrapper = "upfirdn", x = long[1:2e5], y = long[1:2e5])
  )
  unwinds <- function(call, what, name) {
    limit <- mem.maxVSize()
    on.exit(mem.maxVSize(limit))
    mem.maxVSize(used_mb() + 2000)
    stopped <- under_time_limit(call, limit = 0.02)
    expect_match(conditionMessage(stopped$error), what, info = name)
    expect_identical(client$client_unwound(), c(1L, 1L), info = name)
  }
  for (case in cases) {
    unwinds(function() client$client_counted_call(case$wrapper, case$x, case$y, 1L),
            "reached elapsed time limit", case$wrapper)
  }
  unwinds(function() client$client_counted_call("upfirdn", c(1, 2), 1, 2147483647L),
          "vector memory|cannot allocate", "upfirdn up")
  expect_identical(client$client_counted_call("upfirdn", c(1, 2), 1, 2L), c(1, 0, 2))
  expect_identical(client$client_unwound(), c(1L, 0L))
})

test_that("a buffer function called off R's thread before connect() fails safely", {
  skip_on_cran()
  skip_on_os("windows")  # where the header cannot tell threads apart
  # In a fresh child R, from a thread of the client's own: rcosine()
  # refuses and sinc(), which cannot refuse, gives NaN, instead of calling
  # R from the wrong thread; after connect() both work.
  out <- run_in_child(c(
    "Sys.setenv(PKG_LIBS = '-pthread')",
    "client <- new.env()",
    "Rcpp::sourceCpp(commandArgs(TRUE)[1], env = client, showOutput = FALSE)",
    "before <- c(client$client_worker_pulse(c(0, 8)), client$client_worker_sinc(c(0, 1)))",
    "client$client_connect()",
    "after <- c(client$client_worker_pulse(c(0, 8)), client$client_worker_sinc(0))",
    "cat(before, after)"
  ), test_path("fixtures", "api-client.cpp"), stderr = FALSE)
  expect_identical(out, "0 NaN NaN 1 1")  # c() makes the logicals numbers
})
