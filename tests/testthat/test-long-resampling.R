# resample() of long signals: a recording on file and a signal cut into
# blocks give the bits of resample() of the whole signal in memory.

test_that("resample_sigmf() is resample() of the whole recording, to the bit", {
  set.seed(41)
  future::plan(future::sequential)
  folder <- new_folder()
  on.exit(unlink(folder, recursive = TRUE))
  cases <- list(
    # input type, channels, up, down, taps (NULL: designed), block, ranges,
    # output type, zeros at the end
    list("rf64_le", 1, 147, 160, NULL, 500, 3, NULL, 0),
    list("cf32_le", 1, 160, 147, NULL, 777, 1, "cf64_le", 0),
    list("cf32_le", 1, 3, 2, NULL, 64, 4, NULL, 0),
    list("ci16_le", 2, 2, 3, 31, 100, 2, "cf64_le", 0),
    list("rf32_be", 1, 1, 4, -13, 50, 3, "cf64_be", 0),  # complex taps
    # One tap, which does not reach the result's end.
    list("rf64_le", 1, 4, 1, 1, 7, 2, NULL, 3),
    list("rf64_le", 3, 6, 4, 6, 333, 2, NULL, 0)  # factors reduced, taps of even length
  )
  for (case in cases) {
    info <- paste(vapply(case, function(v) paste(format(v), collapse = ""), ""),
                  collapse = " ")
    input <- make_recording(folder, "in", 1500, case[[1]], case[[2]])
    h <- NULL
    if (!is.null(case[[5]])) {
      m <- abs(case[[5]])
      h <- spread_doubles(m)
      if (case[[5]] < 0) h <- complex(real = h, imaginary = spread_doubles(m))
    }
    output <- file.path(folder, "out")
    resample_sigmf(input, output, case[[3]], case[[4]], h = h, datatype = case[[8]],
                   block = case[[6]], ranges = case[[7]], overwrite = TRUE)
    y <- resample(read_sigmf(input), case[[3]], case[[4]], h = h)
    type <- read_sigmf_meta(output)$global[["core:datatype"]]
    expect_identical(data_bytes(output), expected_bytes(y, type, folder), info = info)
    if (grepl("64", type)) expect_identical_bits(read_sigmf(output), y, info = info)
    zeros <- case[[9]]
    if (zeros > 0) expect_identical(tail(y, zeros + 1) == 0, rep(c(FALSE, TRUE), c(1, zeros)))
  }
  expect_setequal(list.files(folder, all.files = TRUE, no.. = TRUE),
                  paste0(c("in", "out"), rep(c(".sigmf-meta", ".sigmf-data"), each = 2)))
})

test_that("resample_sigmf() moves the metadata to the new rate and says what it did", {
  folder <- new_folder()
  on.exit(unlink(folder, recursive = TRUE))
  meta <- list(global = list(`core:description` = "a capture"),
               annotations = list(list(`core:sample_start` = 160, `core:sample_count` = 320)))
  input <- make_recording(folder, "in", 1600, "cf32_le", meta = meta)
  resample_sigmf(input, file.path(folder, "out"), 147, 160, attenuation = 60, ranges = 1)
  out <- read_sigmf_meta(file.path(folder, "out"))
  expect_identical(out$global[["core:sample_rate"]], 918750L)
  expect_match(out$global[["core:description"]],
               "^a capture; resampled by tolmaven::resample_sigmf\\(\\) by 147/160 with [0-9]+ real taps$")
  expect_identical(out$annotations, list(list(`core:sample_start` = 147L,
                                              `core:sample_count` = 294L)))
  expect_length(read_sigmf(file.path(folder, "out")), 1470)
})

test_that("resample_sigmf() reports progress, and a failed job leaves no file", {
  folder <- new_folder()
  old <- options(progressr.enable = TRUE)
  on.exit({
    options(old)
    unlink(folder, recursive = TRUE)
  })
  future::plan(future::sequential)
  input <- file.path(folder, "in")
  # The one output outside ri8's range is near the end, in the last block.
  write_sigmf(c(rep(1, 900), 200, rep(1, 99)), input, datatype = "ri16_le")
  before <- list.files(folder, all.files = TRUE, no.. = TRUE)
  for (ranges in c(1, 2)) {
    updates <- 0
    note <- function(p) if (identical(p$type, "update")) updates <<- updates + p$amount
    expect_error(withCallingHandlers(
      resample_sigmf(input, file.path(folder, "out"), 2, 1, h = c(1, 2, 1),
                     datatype = "ri8", block = 100, ranges = ranges),
      progression = note), "does not fit its datatype ri8", info = ranges)
    expect_identical(list.files(folder, all.files = TRUE, no.. = TRUE), before)
    # 2000 outputs in steps of 100: those before the failed one reported.
    expect_gte(updates, 15)
    expect_lt(updates, 20)
  }
})

test_that("resample_sigmf() gives the same bits on worker processes", {
  skip_on_cran()
  folder <- new_folder()
  on.exit({
    future::plan(future::sequential)
    unlink(folder, recursive = TRUE)
  })
  set.seed(42)
  input <- make_recording(folder, "in", 3000)
  expected <- resample(read_sigmf(input), 147, 160)
  future::plan(future::multisession, workers = 2)
  resample_sigmf(input, file.path(folder, "out"), 147, 160, datatype = "cf64_le", block = 500)
  expect_identical_bits(read_sigmf(file.path(folder, "out")), expected)
})

test_that("a resampling stream's joined outputs are resample() of the whole, for any cuts", {
  set.seed(43)
  cases <- list(
    # up, down, taps (NULL: designed), samples, complex, channels
    list(147, 160, NULL, 3000, FALSE, 1),
    list(160, 147, NULL, 2000, TRUE, 1),
    list(3, 2, NULL, 700, FALSE, 2),
    list(1, 5, 40, 500, TRUE, 1),
    list(4, 1, 7, 300, FALSE, 1),
    list(5, 5, NULL, 100, FALSE, 1),
    list(1, 3, 3, 50, FALSE, 1),  # taps short of the result's end
    list(2, 7, 100, 3, FALSE, 1)  # a signal shorter than the delay
  )
  for (case in cases) {
    x <- spread_doubles(case[[4]] * case[[6]])
    if (case[[5]]) x <- complex(real = x, imaginary = spread_doubles(length(x)))
    if (case[[6]] > 1) x <- matrix(x, ncol = case[[6]], dimnames = list(NULL, c("a", "b")))
    h <- if (!is.null(case[[3]])) spread_doubles(case[[3]])
    expected <- resample(x, case[[1]], case[[2]], h = h)
    s <- resample_stream(case[[1]], case[[2]], h = h)
    for (trial in 1:4) {
      n <- NROW(x)
      # Cuts anywhere, empty blocks and single samples among them.
      cuts <- sort(c(sample(n, min(n, trial * 3), replace = TRUE), 1, n))
      info <- paste(c(unlist(case[1:4]), "cuts", cuts), collapse = " ")
      expect_identical_bits(resampled_in_blocks(s, x, cuts), expected, info = info)
    }
  }
})

test_that("a resampling stream is a value: copied, saved and read back, it continues alike", {
  set.seed(44)
  x <- spread_doubles(4000)
  s <- resample_stream(160, 147, attenuation = 60)
  first <- resample_block(s, x[1:1234])
  path <- tempfile(fileext = ".rds")
  on.exit(unlink(path))
  saveRDS(first$stream, path)
  rest <- function(stream) {
    step <- resample_block(stream, x[-(1:1234)])
    c(step$y, resample_flush(step$stream)$y)
  }
  expected <- resample(x, 160, 147, attenuation = 60)
  expect_identical_bits(c(first$y, rest(readRDS(path))), expected)
  expect_identical_bits(c(first$y, rest(first$stream)), expected)
  # The flushed stream starts a new signal, as the one made anew does.
  flushed <- resample_flush(first$stream)$stream
  expect_identical_bits(resampled_in_blocks(flushed, x[1:500], 200), resample(x[1:500], 160, 147,
                                                                   attenuation = 60))
  expect_output(print(s), "<resample_stream> by 160/147")
})

test_that("resample() designs for the attenuation asked, 80 dB by default", {
  cases <- expand.grid(attenuation = c(20, 40, 60, 80, 100, 110),
                       factors = list(c(2, 1), c(3, 2), c(7, 11), c(1, 4), c(160, 147)))
  for (i in seq_len(nrow(cases))) {
    a <- cases$attenuation[[i]]
    up <- cases$factors[[i]][[1]]
    down <- cases$factors[[i]][[2]]
    h <- tolmaven:::resampling_filter(up, down, a)
    cutoff <- 0.5 / max(up, down)
    n <- stats::nextn(32 * length(h))
    magnitude <- Mod(stats::fft(c(h, numeric(n - length(h)))))[seq_len(n / 2 + 1)]
    f <- (seq_along(magnitude) - 1) / n
    delta <- 10^(-a / 20)
    info <- sprintf("%g dB, %d/%d", a, up, down)
    expect_lte(max(magnitude[f >= 1.1 * cutoff]), delta, label = info)
    expect_lte(max(abs(magnitude[f <= 0.9 * cutoff] - 1)), delta, label = info)
  }
  set.seed(45)
  x <- rnorm(500)
  expect_identical(resample(x, 3, 2, attenuation = 80), resample(x, 3, 2))
  expect_lt(length(tolmaven:::resampling_filter(3, 2, 40)),
            0.5 * length(tolmaven:::resampling_filter(3, 2, 80)))
})

test_that("the long-signal resamplers' bad arguments name themselves", {
  folder <- new_folder()
  on.exit(unlink(folder, recursive = TRUE))
  input <- make_recording(folder, "in", 10)
  s <- resample_stream(3, 2)
  # A filter's field changed by hand, its samples changed, and no filter.
  broken <- s
  broken$filter$seen <- 5
  changed <- resample_block(s, 1:6)$stream
  changed$filter$history <- changed$filter$history + 1
  no_filter <- s
  no_filter$filter <- 1
  refused <- "`stream` holds a state that resample_stream() does not make:"
  cases <- list(
    list(quote(resample(1:4, 3, 2, h = 1, attenuation = 60)),
         "Give either `h` or `attenuation` (for the filter designed), not both."),
    list(quote(resample(1:4, 3, 2, attenuation = 10)),
         "`attenuation` must be a single number of dB from 20 to 110, not 10."),
    list(quote(resample_sigmf(input, file.path(folder, "out"), 3)), "`down` is missing."),
    list(quote(resample_sigmf(input, file.path(folder, "out"), 3, 2, block = 0)),
         "`block` must be a single whole number, at least 1, not 0."),
    list(quote(resample_stream(0, 2)),
         "`up` must be a single whole number, at least 1, not 0."),
    list(quote(resample_block(s)), "`x` is missing."),
    list(quote(resample_block(list(), 1)),
         "`stream` must be a resampler made by resample_stream() or ratio_stream(), not a list."),
    list(quote(resample_block(broken, 1)),
         paste(refused, "in its filter, its `history` is NULL, which a filter holds only",
               "before its first samples, but `seen` is 5.")),
    list(quote(resample_block(changed, 1)),
         paste(refused, "in its filter, its taps, rates, held samples or place in the",
               "signal were changed.")),
    list(quote(resample_flush(no_filter)),
         paste(refused, "its filter, rates, held samples or place in the signal were changed.")),
    list(quote(resample_block(resample_block(s, 1:3)$stream, matrix(1:4, 2))),
         "`x` must be a vector like the earlier blocks, not a matrix of 2 columns."),
    list(quote(resample_flush(1)),
         "`stream` must be a resampler made by resample_stream() or ratio_stream(), not a double vector.")
  )
  expect_errors(cases)
  expect_false(file.exists(file.path(folder, "out.sigmf-meta")))
})
