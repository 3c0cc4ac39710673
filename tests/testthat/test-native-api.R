# tolmaven's C++ API as other packages use it: through the routines it
# registers with R, with nothing linked. Of the three harnesses of the API,
# the sourceCpp() client (fixtures/api-client.cpp) tests every wrapper,
# the client package (tests/client) the route of a package built with
# LinkingTo, and the native program (tests/native, run by make test
# outside R) linking and the headers without Rcpp; each file's opening
# comment says what it alone covers.

api_client <- function() compiled_client("api-client.cpp")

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
  call_of <- function(n) {
    x <- rnorm(n)
    function() client$client_conv(x, x)
  }
  expect_stops_at_time_limit(call_of, 2^10, "conv", most = 2^22)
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

# Lines of a child R's script that, where its second argument is "hide",
# leave it a library path of Rcpp alone, whatever the user's libraries
# hold. .libPaths() always keeps R's own libraries, where tolmaven may be
# installed too, so the path is set where .libPaths() keeps it.
hide_tolmaven <- c(
  "if (args[2] == 'hide') {",
  "  lib <- tempfile('lib')",
  "  dir.create(lib)",
  "  file.copy(find.package('Rcpp'), lib, recursive = TRUE)",
  "  assign('.lib.loc', lib, envir = environment(.libPaths))",
  "}")

test_that("a client loads tolmaven when it is not loaded, or fails with R's error", {
  skip_on_cran()
  # A child R compiles the client, unloads tolmaven, then calls a wrapper:
  # first with tolmaven on the library path, where the call loads it, then
  # with a library path of Rcpp alone (already loaded by then, as the
  # client needs it).
  lines <- c(
    "args <- commandArgs(TRUE)",
    "client <- new.env()",
    "Rcpp::sourceCpp(args[1], env = client, showOutput = FALSE)",
    "unloadNamespace('tolmaven')",
    hide_tolmaven,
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

test_that("files that include the headers in either order each keep their own fetch", {
  skip_on_cran()
  skip_on_os("windows")
  # One library of two files, linked in both orders: plain.cpp includes
  # the buffer and receiver headers alone, rcpp.cpp includes Rcpp first.
  # With tolmaven hidden, each call of a buffer function or of a loop's
  # constructor fails to fetch: plain.cpp's by R's error, rcpp.cpp's
  # through its frame as Rcpp::LongjumpException, caught and its local
  # object destroyed, whichever file the linker met first.
  # Built without inlining, as a debugging build is, so that each call
  # goes to the one definition of a name that the linker keeps.
  folder <- new_folder()
  on.exit(unlink(folder, recursive = TRUE))
  file.copy(test_path("fixtures", "layers", c("plain.cpp", "rcpp.cpp")), folder)
  includes <- paste0("-I", shQuote(c(system.file("include", package = "Rcpp"),
                                     system.file("include", package = "tolmaven"))),
                     collapse = " ")
  build <- function(library, sources) {
    system2(file.path(R.home("bin"), "R"), c("CMD", "SHLIB", "-o", library, sources),
            stdout = FALSE, stderr = FALSE,
            env = c(paste0("PKG_CPPFLAGS=", shQuote(includes)), "PKG_CXXFLAGS=-fno-inline",
                    paste0("R_LIBS=", paste(.libPaths(), collapse = ":"))))
  }
  old <- setwd(folder)
  built <- c(build("plain-first.so", c("plain.cpp", "rcpp.cpp")),
             build("rcpp-first.so", c("rcpp.cpp", "plain.cpp")))
  setwd(old)
  expect_identical(built, c(0L, 0L))
  lines <- c(
    "args <- commandArgs(TRUE)",
    "invisible(loadNamespace('Rcpp'))",
    "dyn.load(args[1])",
    hide_tolmaven,
    "call <- function(name) tryCatch(round(.Call(name, c(0, pi / 2)), 6),",
    "  error = function(e) sub('there is no package called .*', 'no package', conditionMessage(e)))",
    "cat(call('plain_sinc'), call('rcpp_sinc'), call('plain_loop'), call('rcpp_loop'),",
    "    .Call('rcpp_unwound'), sep = '|')")
  for (library in c("plain-first.so", "rcpp-first.so")) {
    path <- file.path(folder, library)
    expect_identical(run_guarded_child(lines, c(path, "keep")),
                     "1|0.63662|1|0.63662|1|1|0|2", info = library)
    expect_identical(run_guarded_child(lines, c(path, "hide")),
                     "no package|no package|no package|no package|2|2", info = library)
  }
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
  # see (each call grows until it does; a call that returned destroyed its
  # local object without an unwinding, which client_unwound() forgets);
  # under a vector heap limit of 2 GB more than is in use, a result of
  # 2^31 - 1 doubles (16 GiB) cannot be allocated. Either way the client's
  # local object must be destroyed and its handler for
  # Rcpp::LongjumpException run, once.
  cases <- list(
    list(wrapper = "rcosine", y = function(n) 1),
    list(wrapper = "sqrtrcosine", y = function(n) 1),
    list(wrapper = "sinc", y = function(n) 1),
    list(wrapper = "conv", y = function(n) seq(0.5, n, by = 1)),
    list(wrapper = "upfirdn", y = function(n) seq(0.5, n, by = 1)),
    list(wrapper = "pulse", y = function(n) 1),
    list(wrapper = "pulse_taps", y = function(n) 0),
    list(wrapper = "upfirdn_complex", y = function(n) seq(0.5, n, by = 1))
  )
  for (case in cases) {
    call_of <- function(n) {
      x <- seq(0.5, n, by = 1)
      y <- case$y(n)
      client$client_unwound()
      function() client$client_counted_call(case$wrapper, x, y, 1L)
    }
    stopped <- stopped_at_time_limit(call_of, 2^10, limit = 0.02, most = 2^28)
    expect_match(conditionMessage(stopped$error), "reached elapsed time limit",
                 info = case$wrapper)
    expect_identical(client$client_unwound(), c(1L, 1L), info = case$wrapper)
  }
  limit <- mem.maxVSize()
  mem.maxVSize(used_mb() + 2000)
  err <- tryCatch(client$client_counted_call("upfirdn", c(1, 2), 1, 2147483647L),
                  error = identity)
  mem.maxVSize(limit)
  expect_match(conditionMessage(err), "vector memory|cannot allocate")
  expect_identical(client$client_unwound(), c(1L, 1L))
  expect_identical(client$client_counted_call("upfirdn", c(1, 2), 1, 2L), c(1, 0, 2))
  expect_identical(client$client_unwound(), c(1L, 0L))
  # A refused design is an Rcpp::exception: the frame unwinds as well.
  expect_error(client$client_counted_call("pulse_taps", c(1, 1, 1), 0, 1L),
               "span` and `sps` at least 1 with an even product")
  expect_identical(client$client_unwound(), c(1L, 0L))
})

test_that("a buffer function called off R's thread before connect() fails safely", {
  skip_on_cran()
  skip_on_os("windows")  # where the header cannot tell threads apart
  # In a fresh child R, from a thread of the client's own: rcosine()
  # refuses, sinc(), which cannot refuse, gives NaN, and a filter is not
  # valid, instead of calling R from the wrong thread; after connect() all
  # work.
  out <- run_in_child(c(
    "Sys.setenv(PKG_LIBS = '-pthread')",
    "client <- new.env()",
    "Rcpp::sourceCpp(commandArgs(TRUE)[1], env = client, showOutput = FALSE)",
    "before <- c(client$client_worker_pulse(c(0, 8)), client$client_worker_sinc(c(0, 1)),",
    "            client$client_worker_filter())",
    "client$client_connect()",
    "after <- c(client$client_worker_pulse(c(0, 8)), client$client_worker_sinc(0),",
    "           client$client_worker_filter())",
    "cat(before, after)"
  ), test_path("fixtures", "api-client.cpp"), stderr = FALSE)
  expect_identical(out, "0 NaN NaN 0 1 1 1")  # c() makes the logicals numbers
})

# Complex vectors compared part by part, bit for bit.
expect_same_pairs <- function(object, expected) {
  expect_true(is.complex(object))
  expect_same_bits(Re(object), Re(expected))
  expect_same_bits(Im(object), Im(expected))
}

test_that("the client's pulse() and pulse_taps() are R's, bit for bit, in both layers", {
  client <- api_client()
  # 28 / (4 * 0.28) misses 25 by one rounding; 21 / 0.7 misses 30.
  t <- c(-0, 25, 30, seq(-40, 40, by = 0.37), NA, Inf)
  for (design in list(c(0.28, 28), c(0.35, 21), c(1, 2), c(0, 4))) {
    for (normal in c(FALSE, TRUE)) {
      expected <- pulse(t, design[1], design[2], if (normal) "normal" else "sqrt")
      expect_same_bits(client$client_pulse(t, design[1], design[2], normal), expected)
      expect_same_bits(client$client_pulse_design_buffers(t, design[1], design[2], normal),
                       expected)
    }
  }
  expect_error(client$client_pulse(t, 0.35, 2.5, TRUE), "`sps` a whole number")
  expect_identical(client$client_pulse_design_buffers(t, NaN, 4, TRUE), numeric(0))

  scales <- c(energy = 0L, passband = 1L, peak = 2L, none = 3L)
  designs <- list(
    list(alpha = 0.35, span = 6, sps = 4, normal = FALSE, offset = 0),
    list(alpha = 0.35, span = 4, sps = 21, normal = TRUE, offset = 0),
    list(alpha = 0.22, span = 10, sps = 8, normal = FALSE, offset = 0.25),
    list(alpha = 0.5, span = 2, sps = 1, normal = FALSE, offset = 400)  # tiny taps
  )
  for (d in designs) {
    for (scale in names(scales)) {
      expected <- pulse_taps(d$alpha, d$span, d$sps, if (d$normal) "normal" else "sqrt",
                             scale, d$offset)
      expect_same_bits(client$client_pulse_taps(d$alpha, d$span, d$sps, d$normal,
                                                scales[[scale]], d$offset), expected)
      buffers <- client$client_pulse_taps_buffers(d$alpha, d$span, d$sps, d$normal,
                                                  scales[[scale]], d$offset)
      expect_identical(buffers[[1]], 0L)
      expect_same_bits(buffers[[2]], expected)
    }
  }
  # Outcomes: refused (an odd span * sps), all 0, a zero sum.
  expect_identical(client$client_pulse_taps_buffers(0.35, 3, 1, TRUE, 0L, 0)[[1]], 1L)
  expect_identical(client$client_pulse_taps_buffers(0.5, 2, 1, TRUE, 0L, 100)[[1]], 2L)
  expect_error(client$client_pulse_taps(0.5, 2, 1, TRUE, 0L, 100), "every tap is 0")
  expect_error(client$client_pulse_taps(0.35, 4, 4, FALSE, 7L, 0), "`scale` among")
})

test_that("the client's complex upfirdn() is R's, bit for bit, in both layers", {
  client <- api_client()
  set.seed(5)
  real <- c(rnorm(60), Inf, NaN, NA)
  cplx <- complex(real = rnorm(63), imaginary = c(rnorm(60), -Inf, 0, NA))
  taps_real <- rnorm(17)
  taps_cplx <- complex(real = rnorm(17), imaginary = rnorm(17))
  mixes <- list(list(cplx, taps_real), list(real, taps_cplx), list(cplx, taps_cplx))
  for (mix in mixes) {
    for (rate in list(c(1, 1), c(4, 1), c(1, 3), c(3, 2))) {
      expected <- upfirdn(mix[[1]], mix[[2]], rate[1], rate[2])
      expect_same_pairs(client$client_upfirdn_complex(mix[[1]], mix[[2]], rate[1], rate[2]),
                        expected)
      expect_same_pairs(client$client_upfirdn_complex_buffers(mix[[1]], mix[[2]], rate[1],
                                                              rate[2], 3, 20),
                        expected[3 + 1:20])
    }
  }
  expect_length(client$client_upfirdn_complex_buffers(cplx, taps_real, 1, 0, 0, 3), 0)
  expect_error(client$client_upfirdn_complex(cplx, taps_real, 0, 1),
               "`up` and `down` must be at least 1")
})

# Block lengths that add up to n: empty blocks, single samples, blocks
# shorter than the filter and long ones, in random order.
random_cuts <- function(n, taps) {
  cuts <- 0
  while (sum(cuts) < n) {
    size <- sample(c(0, 1, sample.int(max(1, taps - 1), 1), sample.int(n, 1)), 1)
    cuts <- c(cuts, min(size, n - sum(cuts)))
  }
  cuts
}

test_that("the client's stateful filter gives upfirdn()'s bits for any cutting", {
  client <- api_client()
  set.seed(6)
  compare <- function(object, expected) {
    if (is.complex(expected)) expect_same_pairs(object, expected)
    else expect_same_bits(object, expected)
  }
  for (case in 1:40) {
    up <- sample(c(1, 2, 3, 8, 25), 1)
    down <- sample(c(1, 2, 3, 4, 7), 1)
    m <- sample(c(1, 5, 31, 81), 1)
    n <- sample(c(1, 40, 500), 1)
    h <- if (case %% 2) rnorm(m) else complex(real = rnorm(m), imaginary = rnorm(m))
    x <- if (case %% 3) rnorm(n) else complex(real = rnorm(n), imaginary = rnorm(n))
    cuts <- random_cuts(n, m)
    copy_at <- sample(seq_along(cuts) - 1L, 1)
    got <- client$client_stream(h, up, down, x, cuts, copy_at)
    expected <- upfirdn(x, h, up, down)
    compare(got$y, expected)
    compare(got$copy, expected[seq(length(expected) - length(got$copy) + 1,
                                   length.out = length(got$copy))])
    compare(got$again, expected)
    compare(got$after_reset, expected)
  }
  # A block longer than the filter copies at a time, and the whole signal
  # in one block.
  x <- complex(real = rnorm(3e4), imaginary = rnorm(3e4))
  h <- rnorm(81)
  for (cuts in list(c(3e4), c(7, 29000, 993))) {
    compare(client$client_stream(h, 8, 3, x, cuts, 1L)$y, upfirdn(x, h, 8, 3))
  }
})

test_that("two filters stream on two threads of the client's at once", {
  client <- api_client()
  set.seed(7)
  h <- complex(real = rnorm(81), imaginary = rnorm(81))
  x1 <- rnorm(2e4)
  x2 <- complex(real = rnorm(3e4), imaginary = rnorm(3e4))
  got <- client$client_stream_threads(h, 8, 1, x1, random_cuts(2e4, 81),
                                      x2, rep(c(4096, 1), c(7, 1328)))
  expect_same_pairs(got[[1]], upfirdn(x1, h, 8))
  expect_same_pairs(got[[2]], upfirdn(x2, h, 8))
})

test_that("the client's filters report failures as the header says", {
  client <- api_client()
  checks <- client$client_stream_failures()
  expect_true(all(checks), info = paste(names(checks)[!checks], collapse = ", "))
})
