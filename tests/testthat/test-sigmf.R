# SigMF recordings: the hand-made fixtures read as their bytes say, every
# data type written and read back, metadata kept, and every malformed
# recording refused with its file named.

fixture <- function(name) test_path("fixtures", "sigmf", name)

test_that("the hand-made recordings read as their bytes say", {
  two <- matrix(complex(real = c(1, 32767, 3, 256, -1, 5),
                        imaginary = c(-2, 0, 4, -32768, 1, 6)), ncol = 2)
  expect_identical(read_sigmf(fixture("two-channels")), two)
  expect_identical(read_sigmf(fixture("two-channels.sigmf-meta"), start = 1, count = 2),
                   two[2:3, ])
  expect_identical(read_sigmf(fixture("two-channels.sigmf-data"), start = 3), two[0, ])
  expect_identical(read_sigmf(fixture("real-be"), 1, 1), -0.25)
  expect_identical(read_sigmf(fixture("real-be")), c(1.5, -0.25, Inf))
  meta <- read_sigmf_meta(fixture("two-channels"))
  expect_identical(meta$global[["core:sample_rate"]], 250000L)
  expect_identical(meta$global[["my:gain_db"]], list(10.5, -3L))
  expect_identical(meta$captures[[2]][["core:frequency"]], 915100000.5)
  expect_identical(meta$annotations[[1]][["core:label"]], "burst")
})

test_that("every data type is written and read back, metadata kept", {
  set.seed(11)
  folder <- new_folder()
  on.exit(unlink(folder, recursive = TRUE))
  meta <- read_sigmf_meta(fixture("two-channels"))
  single <- function(v) readBin(writeBin(v, raw(), size = 4), "double", size = 4, n = length(v))
  shapes <- list(
    # samples, channels, the ranges read (starts, count); one long channel
    # crosses the decoder's chunks and the rest after them, from starts on
    # and off a chunk's edge
    list(20L, 2L, 7, 5), list(1000L, 1L, c(0, 128, 301), 650))
  for (shape in shapes) {
    n <- shape[[1]] * shape[[2]]
    # (+ 0: a whole number rounded from a small negative one is -0, read back as 0.)
    whole <- function(lo, hi) c(lo, hi, round(runif(n - 2, lo, hi)) + 0)
    floats <- function() c(spread_doubles(n - 3), 1 / 3, NaN, -Inf)
    cases <- list(
      # datatype, values written, the values they read back as
      list("cf32_le", floats(), single), list("cf32_be", floats(), single),
      list("cf64_le", floats(), identity), list("cf64_be", floats(), identity),
      list("rf32_le", floats(), single), list("rf32_be", floats(), single),
      list("rf64_le", floats(), identity), list("rf64_be", floats(), identity),
      list("ci16_le", whole(-32768, 32767), identity),
      list("ci16_be", whole(-32768, 32767), identity),
      list("ri16_le", whole(-32768, 32767), identity),
      list("ri16_be", whole(-32768, 32767), identity),
      list("ci8", whole(-128, 127), identity), list("ri8", whole(-128, 127), identity),
      list("cu8", whole(0, 255), identity), list("ru16_le", whole(0, 65535), identity),
      list("ru16_be", whole(0, 65535), identity),
      list("ci32_be", whole(-2^31, 2^31 - 1), identity),
      list("ri32_le", whole(-2^31, 2^31 - 1), identity),
      list("cu32_le", whole(0, 2^32 - 1), identity),
      list("cu32_be", whole(0, 2^32 - 1), identity)
    )
    shape_meta <- meta
    shape_meta$global[["core:num_channels"]] <- shape[[2]]
    for (case in cases) {
      type <- case[[1]]
      info <- paste(type, shape[[2]], "channels")
      values <- case[[2]]
      complex <- startsWith(type, "c")
      x <- if (complex) complex(real = values, imaginary = rev(values)) else values
      x <- matrix(x, ncol = shape[[2]])
      path <- file.path(folder, type)
      write_sigmf(x, path, meta = shape_meta, datatype = type)
      back <- case[[3]](values)
      expected <- matrix(if (complex) complex(real = back, imaginary = rev(back)) else back,
                         ncol = shape[[2]])
      if (shape[[2]] == 1) expected <- as.vector(expected)
      expect_identical_bits(read_sigmf(path), expected, info = info)
      for (start in shape[[3]]) {
        rows <- start + seq_len(shape[[4]])
        expect_identical_bits(read_sigmf(path, start = start, count = shape[[4]]),
                              if (shape[[2]] == 1) expected[rows] else expected[rows, ],
                              info = paste(info, start))
      }
      written <- read_sigmf_meta(path)
      written$global[["core:datatype"]] <- meta$global[["core:datatype"]]
      expect_identical(written, shape_meta, info = info)
    }
  }
})

test_that("float samples of one channel are written as R writes their bytes", {
  folder <- new_folder()
  on.exit(unlink(folder, recursive = TRUE))
  special <- c(1 / 3, NaN, -Inf, -0)
  cases <- list(
    # datatype, bytes per value, byte order
    list("rf32_le", 4, "little"), list("rf32_be", 4, "big"),
    list("cf32_le", 4, "little"), list("cf32_be", 4, "big"),
    list("rf64_le", 8, "little"), list("cf64_be", 8, "big"))
  # A few values, and enough for the encoder's chunks and the rest after them.
  for (values in list(c(spread_doubles(9), special), c(spread_doubles(600), special))) {
    for (case in cases) {
      info <- paste(case[[1]], length(values))
      complex <- startsWith(case[[1]], "c")
      x <- if (complex) complex(real = values, imaginary = rev(values)) else values
      parts <- if (complex) as.vector(rbind(values, rev(values))) else values
      path <- file.path(folder, case[[1]])
      write_sigmf(x, path, datatype = case[[1]])
      data <- paste0(path, ".sigmf-data")
      expect_identical(readBin(data, "raw", file.size(data)),
                       writeBin(parts, raw(), size = case[[2]], endian = case[[3]]),
                       info = info)
    }
  }
})

test_that("a recording read and written again is the same bytes' meaning", {
  folder <- new_folder()
  on.exit(unlink(folder, recursive = TRUE))
  copy <- file.path(folder, "copy")
  write_sigmf(read_sigmf(fixture("two-channels")), copy,
              meta = read_sigmf_meta(fixture("two-channels")))
  expect_identical(readBin(paste0(copy, ".sigmf-data"), "raw", 100),
                   readBin(fixture("two-channels.sigmf-data"), "raw", 100))
  expect_identical(read_sigmf_meta(copy), read_sigmf_meta(fixture("two-channels")))
  # Integer types take the nearest whole number, halves to even.
  write_sigmf(c(0.5, 1.5, 2.5, -0.5, -1.5, 126.7), copy, datatype = "ri8")
  expect_identical(read_sigmf(copy), c(0, 2, 2, 0, -2, 127))
  # Without metadata: a lossless type, the rate and description given.
  write_sigmf(c(0.1, -2), copy, sample_rate = 1e6 / 3, description = "two")
  expect_identical(read_sigmf(copy), c(0.1, -2))
  expect_identical(read_sigmf_meta(copy)$global,
                   list(`core:datatype` = "rf64_le", `core:version` = "1.0.0",
                        `core:sample_rate` = 1e6 / 3, `core:description` = "two"))
})

test_that("malformed recordings are refused with the file named", {
  folder <- new_folder()
  on.exit(unlink(folder, recursive = TRUE))
  make <- function(name, meta, data = raw(8)) {
    path <- file.path(folder, name)
    if (!is.null(meta)) writeLines(meta, paste0(path, ".sigmf-meta"))
    if (!is.null(data)) writeBin(data, paste0(path, ".sigmf-data"))
    path
  }
  global <- function(type) sprintf('{"global": {"core:datatype": "%s"}}', type)
  cases <- list(
    # recording, call, the error's words after the file's name
    list(make("none", NULL), "read_sigmf", "none.sigmf-meta' does not exist"),
    list(make("broken", '{"global": {'), "read_sigmf_meta",
         "broken.sigmf-meta' is not valid JSON"),
    list(make("untyped", '{"global": {}}'), "read_sigmf",
         "untyped.sigmf-meta' has no `global` object with a `core:datatype`"),
    list(make("array", '[1, 2]'), "read_sigmf", "array.sigmf-meta' has no `global`"),
    list(make("cf16", global("cf16_le")), "read_sigmf",
         "cf16.sigmf-meta' gives the datatype \"cf16_le\", which is not one of"),
    list(make("ci8le", global("ci8_le")), "read_sigmf", "datatype \"ci8_le\""),
    list(make("nodata", global("cf32_le"), NULL), "read_sigmf",
         "nodata.sigmf-data' does not exist"),
    list(make("partial", global("cf32_le"), raw(12)), "read_sigmf",
         "partial.sigmf-data' holds 12 bytes, not a whole number of samples of 8 bytes"),
    list(make("short", global("ci16_be"), raw(12)), function(p) read_sigmf(p, 2, 2),
         "short.sigmf-data' holds 3 samples; samples 2 to 3 are beyond its end"),
    list(make("cut", readLines(fixture("two-channels.sigmf-meta")),
              readBin(fixture("two-channels.sigmf-data"), "raw", 16)), "read_sigmf",
         "cut.sigmf-data' holds 2 samples, but its metadata describes samples up to 2: the data file is truncated."),
    list(make("headers", paste0('{"global": {"core:datatype": "ri8"}, "captures": ',
                                '[{"core:sample_start": 0, "core:header_bytes": 4}]}')),
         "read_sigmf", "headers.sigmf-meta' has captures with `core:header_bytes`")
  )
  expect_errors(lapply(cases, function(case) {
    list(as.call(list(match.fun(case[[2]]), case[[1]])), case[[3]])
  }), exact = FALSE)
})

test_that("a bad name or range is refused in words that say what was given", {
  two <- fixture("two-channels")
  whole <- "a single whole number, at least 0"
  cases <- list(
    # call, the argument, what it must be, and what was given
    list(quote(read_sigmf(c("a", "b"))), "path", "a single file name", "of length 2"),
    list(quote(read_sigmf(NA_character_)), "path", "a single file name", "NA"),
    list(quote(read_sigmf(1)), "path", "a single file name", "a double vector"),
    list(quote(read_sigmf(two, start = -1)), "start", whole, "-1"),
    list(quote(read_sigmf(two, count = 1.5)), "count", whole, "1.5"),
    list(quote(read_sigmf(two, start = Inf)), "start", whole, "Inf"),
    list(quote(read_sigmf(two, start = "1")), "start", whole, "a character vector"),
    list(quote(read_sigmf(two, count = 1:2)), "count", whole, "of length 2"),
    list(quote(read_sigmf(two, start = NA)), "start", whole, "NA")
  )
  expect_errors(lapply(cases, function(case) {
    list(case[[1]], sprintf("`%s` must be %s, not %s.", case[[2]], case[[3]], case[[4]]))
  }), exact = FALSE)
})

test_that("a failed write leaves nothing behind", {
  folder <- new_folder()
  on.exit(unlink(folder, recursive = TRUE))
  path <- file.path(folder, "out")
  cases <- list(
    list(c(1, 128), "ri8", "A value for '.*out.sigmf-data.*', 128, does not fit its datatype ri8"),
    list(c(1, NA), "ci16_le", "NA, does not fit"),
    list(-1, "ru8", "-1, does not fit"),
    list(1i, "rf32_le", "are complex, but its datatype rf32_le is real")
  )
  for (case in cases) {
    expect_error(write_sigmf(case[[1]], path, datatype = case[[2]]), case[[3]])
    expect_identical(list.files(folder, all.files = TRUE, no.. = TRUE), character())
  }
  expect_error(write_sigmf("a", path), "`x` must be a numeric or complex vector or matrix")
  expect_error(write_sigmf(1, file.path(folder, "no", "such")), "The folder .* does not exist")
})
