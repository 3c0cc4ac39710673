# Long signals: the file job and the split job give upfirdn() of the whole
# signal in memory, to the bit, for any blocks, ranges and plan.

test_that("the file job is upfirdn() of the whole recording, to the bit", {
  set.seed(3)
  folder <- new_folder()
  on.exit(unlink(folder, recursive = TRUE))
  cases <- list(
    # input type, channels, taps, up, down, block, ranges, output type
    list("cf32_le", 1, 31, 1, 4, 100, 1, "cf32_le"),
    list("cf32_le", 1, 31, 1, 4, 100, 3, "cf64_le"),
    list("cf32_be", 1, 7, 8, 1, 333, 1, "cf64_be"),
    list("rf32_le", 1, 12, 3, 2, 57, 4, NULL),
    list("ci16_le", 2, 21, 2, 3, 64, 2, "cf64_le"),
    list("ri16_be", 3, 5, 5, 7, 10, 1, NULL),
    list("rf64_le", 1, -9, 2, 1, 128, 2, NULL)  # complex taps
  )
  for (case in cases) {
    info <- paste(unlist(case), collapse = " ")
    input <- make_recording(folder, "in", 1000, case[[1]], case[[2]])
    m <- abs(case[[3]])
    h <- spread_doubles(m)
    if (case[[3]] < 0) h <- complex(real = h, imaginary = spread_doubles(m))
    output <- file.path(folder, "out")
    upfirdn_sigmf(input, output, h, case[[4]], case[[5]], datatype = case[[8]],
                  block = case[[6]], ranges = case[[7]], overwrite = TRUE)
    y <- upfirdn(read_sigmf(input), h, case[[4]], case[[5]])
    type <- read_sigmf_meta(output)$global[["core:datatype"]]
    expect_identical(data_bytes(output), expected_bytes(y, type, folder), info = info)
    if (grepl("64", type)) expect_identical_bits(read_sigmf(output), y, info = info)
  }
  expect_setequal(list.files(folder, all.files = TRUE, no.. = TRUE),
                  paste0(c("in", "out"), rep(c(".sigmf-meta", ".sigmf-data"), each = 2)))
})

test_that("the filtered recording's metadata says what was done", {
  folder <- new_folder()
  on.exit(unlink(folder, recursive = TRUE))
  meta <- list(
    global = list(`core:datatype` = "ci16_le", `core:description` = "a capture",
                  `core:offset` = 10, `core:sha512` = "ab12", `x:keep` = TRUE),
    captures = list(list(`core:sample_start` = 0, `core:frequency` = 9e8),
                    list(`core:sample_start` = 5, `core:global_index` = 15)),
    annotations = list(list(`core:sample_start` = 3, `core:sample_count` = 4,
                            `core:label` = "b")))
  input <- make_recording(folder, "in", 20, "ci16_le", meta = meta)
  upfirdn_sigmf(input, file.path(folder, "out"), c(1, 1), up = 3, down = 2)
  out <- read_sigmf_meta(file.path(folder, "out"))
  expect_identical(out$global, list(
    `core:datatype` = "cf32_le",
    `core:description` = paste("a capture; filtered by tolmaven::upfirdn_sigmf()",
                               "with 2 real taps, up = 3, down = 2"),
    `core:offset` = 15L, `x:keep` = TRUE, `core:version` = "1.0.0",
    `core:sample_rate` = 1500000L))
  expect_identical(out$captures, list(
    list(`core:sample_start` = 0L, `core:frequency` = 900000000L),
    list(`core:sample_start` = 7L, `core:global_index` = 22L)))
  expect_identical(out$annotations, list(
    list(`core:sample_start` = 4L, `core:sample_count` = 7L, `core:label` = "b")))
  expect_error(upfirdn_sigmf(input, file.path(folder, "real"), 1i, datatype = "rf32_le"),
               "`datatype` must be a complex type for complex outputs, not \"rf32_le\".")
  expect_error(upfirdn_sigmf(input, file.path(folder, "x"), 1, block = 0),
               "`block` must be a single whole number, at least 1, not 0.")
  expect_false(any(grepl("^(real|x)", list.files(folder, all.files = TRUE))))
})

test_that("an output that the datatype cannot hold stops the job, leaving no file", {
  folder <- new_folder()
  on.exit(unlink(folder, recursive = TRUE))
  # Sample 250, in the fourth block, is the one output outside ri8's range.
  input <- file.path(folder, "in")
  write_sigmf(c(rep(1, 250), 200, rep(1, 49)), input, datatype = "ri16_le")
  before <- list.files(folder, all.files = TRUE, no.. = TRUE)
  for (ranges in c(1, 2)) {
    expect_error(upfirdn_sigmf(input, file.path(folder, "out"), 1, datatype = "ri8",
                               block = 64, ranges = ranges),
                 "A value for '.*out.sigmf-data', 200, does not fit its datatype ri8 \\(whole numbers from -128 to 127\\).",
                 info = ranges)
    expect_identical(list.files(folder, all.files = TRUE, no.. = TRUE), before)
  }
})

test_that("the file job reads the samples before the input's trailer, and stores integers whole or scaled", {
  folder <- new_folder()
  on.exit(unlink(folder, recursive = TRUE))
  set.seed(12)
  values <- as.integer(round(rnorm(2 * 300) * 1000))
  input <- file.path(folder, "in")
  writeLines('{"global": {"core:datatype": "ci16_le", "core:trailing_bytes": 16}}',
             paste0(input, ".sigmf-meta"))
  writeBin(c(writeBin(values, raw(), size = 2), as.raw(rep(0x7f, 16))),
           paste0(input, ".sigmf-data"))
  x <- read_sigmf(input)
  expect_length(x, 300)
  h <- c(0.25, 0.5, 0.25)
  y <- upfirdn(x, h, up = 2)
  upfirdn_sigmf(input, file.path(folder, "out"), h, up = 2, datatype = "cf64_le",
                block = 64, ranges = 2)
  expect_identical_bits(read_sigmf(file.path(folder, "out")), y)
  expect_null(read_sigmf_meta(file.path(folder, "out"))$global[["core:trailing_bytes"]])
  # Outputs that are not whole numbers need a scale for an integer type.
  expect_error(upfirdn_sigmf(input, file.path(folder, "int"), h, up = 2, datatype = "ci16_le"),
               "is not a whole number, which its datatype ci16_le needs: give `scale`",
               class = "tolmaven_error_file")
  expect_false(any(startsWith(list.files(folder, all.files = TRUE), ".int")))
  upfirdn_sigmf(input, file.path(folder, "int"), h, up = 2, datatype = "ci16_le", scale = 4,
                block = 100, ranges = 3)
  write_sigmf(y, file.path(folder, "expected"), datatype = "ci16_le", scale = 4)
  expect_identical(data_bytes(file.path(folder, "int")),
                   data_bytes(file.path(folder, "expected")))
  # resample_sigmf() runs the same job: its scale, and the trailer left out.
  resample_sigmf(input, file.path(folder, "resampled"), 3, 2, datatype = "ci16_le",
                 scale = 8, block = 100, ranges = 2)
  write_sigmf(resample(x, 3, 2), file.path(folder, "expected"), datatype = "ci16_le",
              scale = 8, overwrite = TRUE)
  expect_identical(data_bytes(file.path(folder, "resampled")),
                   data_bytes(file.path(folder, "expected")))
})

test_that("a file job reports its progress a block at a time", {
  folder <- new_folder()
  old <- options(progressr.enable = TRUE)
  on.exit({
    options(old)
    unlink(folder, recursive = TRUE)
  })
  future::plan(future::sequential)
  input <- make_recording(folder, "in", 1000)
  for (ranges in c(1, 2)) {
    updates <- list()
    note <- function(p) {
      if (identical(p$type, "update")) updates[[length(updates) + 1L]] <<- p$amount
    }
    withCallingHandlers(
      upfirdn_sigmf(input, file.path(folder, "out"), c(1, 2, 3), block = 100,
                    ranges = ranges, overwrite = TRUE),
      progression = note)
    # 1002 outputs in steps of at most 100.
    expect_identical(unlist(updates), rep(1, 11), info = ranges)
  }
})

test_that("a file job stopped by an interrupt leaves no file, the old output intact, and holds no memory", {
  skip_on_cran()
  skip_on_os("windows")
  old <- options(progressr.enable = TRUE)
  folder <- new_folder()
  on.exit({
    options(old)
    unlink(folder, recursive = TRUE)
  })
  # The process sends itself SIGINT at the job's first progress update,
  # with nine of its ten steps still to come, once its output file has
  # been made and partly written: the job's check before its next step
  # (or R's own, on the way there) stops it.
  input <- make_recording(folder, "in", 1000)
  output <- make_recording(folder, "out", 10)
  before <- folder_state(folder)
  h <- spread_doubles(201)
  used <- used_mb()
  updates <- 0
  interrupt_at_update <- function(p) {
    if (identical(p$type, "update")) {
      updates <<- updates + 1
      tools::pskill(Sys.getpid(), tools::SIGINT)
    }
  }
  got <- tryCatch({
    withCallingHandlers(
      upfirdn_sigmf(input, output, h, block = 100, ranges = 1, overwrite = TRUE),
      progression = interrupt_at_update)
    "returned"
  }, interrupt = function(c) "interrupted")
  expect_identical(got, "interrupted")
  expect_identical(updates, 1)
  expect_identical(folder_state(folder), before)
  expect_lt(used_mb() - used, 5)
})

test_that("a file job whose worker is killed mid-job leaves no file and the old output intact", {
  skip_on_cran()
  skip_on_os("windows")  # SIGKILL
  folder <- new_folder()
  on.exit({
    future::plan(future::sequential)
    unlink(folder, recursive = TRUE)
  })
  set.seed(13)
  input <- make_recording(folder, "in", 10000)
  output <- make_recording(folder, "out", 10)
  before <- folder_state(folder)
  # Each of the two workers keeps a file_range() that writes its range's
  # first step and then kills its own process: certainly mid-job.
  future::plan(future::multisession, workers = 2)
  invisible(future.apply::future_lapply(1:2, function(i) {
    range <- asNamespace("tolmaven")$file_range
    utils::assignInNamespace("file_range", function(steps, job) {
      range(steps[1, , drop = FALSE], job)
      tools::pskill(Sys.getpid(), tools::SIGKILL)
    }, "tolmaven")
  }))
  expect_error(upfirdn_sigmf(input, output, spread_doubles(31), block = 1000, ranges = 2,
                             overwrite = TRUE),
               class = "FutureError")
  expect_identical(folder_state(folder), before)
})

test_that("split upfirdn() is the whole one, to the bit, for any ranges", {
  set.seed(9)
  future::plan(future::sequential)
  for (case in 1:12) {
    up <- sample(1:6, 1)
    down <- sample(1:6, 1)
    h <- spread_doubles(sample(c(1, 3, 30), 1))
    x <- spread_doubles(sample(c(1, 7, 500), 1))
    if (case %% 2 == 0) x <- complex(real = x, imaginary = rev(x))
    if (case %% 3 == 0) x <- cbind(a = x, b = -x)
    for (ranges in c(1, 2, 5, 1000)) {
      expect_identical_bits(upfirdn_split(x, h, up, down, ranges = ranges),
                            upfirdn(x, h, up, down),
                            info = sprintf("case %d, %d ranges", case, ranges))
    }
  }
  expect_error(upfirdn_split(1, 1, ranges = 0), "`ranges` must be a single whole number")
})

test_that("the jobs and resample() reach the FFT path, within its bound of the exact sums", {
  set.seed(11)
  future::plan(future::sequential)
  folder <- new_folder()
  on.exit(unlink(folder, recursive = TRUE))
  x <- rnorm(6000)
  h <- rnorm(1500) / 40
  exact <- upfirdn(x, h, up = 2, down = 3)
  # The bound of ?upfirdn, with the block length at its largest.
  bound <- 8 * .Machine$double.eps * 17 * sum(abs(h)) * sqrt(sum(x^2))
  input <- file.path(folder, "in")
  write_sigmf(x, input, datatype = "rf64_le")
  upfirdn_sigmf(input, file.path(folder, "out"), h, up = 2, down = 3, datatype = "rf64_le",
                block = 1000, ranges = 3, method = "fft")
  results <- list(
    split = upfirdn_split(x, h, up = 2, down = 3, ranges = 3, method = "fft"),
    file = read_sigmf(file.path(folder, "out")),
    resample = resample(x, 2, 3, h = h, method = "fft"))
  results$resample_exact <- resample(x, 2, 3, h = h)
  for (name in c("split", "file")) {
    expect_length(results[[name]], length(exact))
    expect_lte(max(abs(results[[name]] - exact)), bound)
    expect_false(identical(results[[name]], exact), info = name)
  }
  expect_lte(max(abs(results$resample - results$resample_exact)), bound)
  expect_false(identical(results$resample, results$resample_exact))
  expect_identical_bits(upfirdn_split(x, h, up = 2, down = 3, ranges = 1, method = "fft"),
                        upfirdn(x, h, up = 2, down = 3, method = "fft"))
  expect_error(upfirdn_split(x, h, method = "fast"), class = "tolmaven_error_argument")
})

test_that("the split jobs give the same bits under every plan", {
  skip_on_cran()
  skip_if_not_installed("future.batchtools")
  folder <- new_folder()
  old <- options(future.cache.path = file.path(folder, ".future"))
  on.exit({
    future::plan(future::sequential)
    options(old)
    unlink(folder, recursive = TRUE)
  })
  set.seed(1)
  input <- make_recording(folder, "in", 5000)
  h <- spread_doubles(41)
  x <- read_sigmf(input)
  whole <- upfirdn(x, h, up = 3, down = 4)
  plans <- list(sequential = list(future::sequential),
                multisession = list(future::multisession, workers = 2),
                batchtools = list(future.batchtools::batchtools_local))
  for (name in names(plans)) {
    do.call(future::plan, plans[[name]])
    out <- file.path(folder, name)
    upfirdn_sigmf(input, out, h, up = 3, down = 4, datatype = "cf64_le",
                  block = 1000, ranges = 3)
    expect_identical_bits(read_sigmf(out), whole, info = name)
    expect_identical_bits(upfirdn_split(x, h, up = 3, down = 4, ranges = 3), whole,
                          info = name)
  }
})
