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
      write_sigmf(x, path, meta = shape_meta, datatype = type, overwrite = TRUE)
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
      write_sigmf(x, path, datatype = case[[1]], overwrite = TRUE)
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
  # Scaled, integer types take the nearest whole number, halves to even.
  write_sigmf(c(0.5, 1.5, 2.5, -0.5, -1.5, 126.7), copy, datatype = "ri8", scale = 1,
              overwrite = TRUE)
  expect_identical(read_sigmf(copy), c(0, 2, 2, 0, -2, 127))
  # Without metadata: a lossless type, the rate and description given.
  write_sigmf(c(0.1, -2), copy, sample_rate = 1e6 / 3, description = "two",
              overwrite = TRUE)
  expect_identical(read_sigmf(copy), c(0.1, -2))
  expect_identical(read_sigmf_meta(copy)$global,
                   list(`core:datatype` = "rf64_le", `core:version` = "1.0.0",
                        `core:sample_rate` = 1e6 / 3, `core:description` = "two"))
})

# A recording in folder made by hand: the meta file's lines and the data
# file's bytes, each left out where NULL.
hand_made <- function(folder, name, meta, data = raw(8)) {
  path <- file.path(folder, name)
  if (!is.null(meta)) writeLines(meta, paste0(path, ".sigmf-meta"))
  if (!is.null(data)) writeBin(data, paste0(path, ".sigmf-data"))
  path
}

# The meta JSON of a recording of `type` with the further `global` keys
# and values (JSON text) of `...`, and the given captures and annotations
# (JSON text too).
meta_json <- function(type = "ri8", ..., captures = NULL, annotations = NULL) {
  keys <- c(...)
  global <- paste0(c(sprintf('"core:datatype": "%s"', type),
                     if (length(keys)) sprintf('"%s": %s', names(keys), keys)),
                   collapse = ", ")
  paste0('{"global": {', global, '}',
         if (!is.null(captures)) paste0(', "captures": ', captures),
         if (!is.null(annotations)) paste0(', "annotations": ', annotations), '}')
}

test_that("malformed recordings are refused with the file named", {
  folder <- new_folder()
  on.exit(unlink(folder, recursive = TRUE))
  make <- function(...) hand_made(folder, ...)
  global <- function(type) meta_json(type)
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

test_that("the data file that core:dataset names is a plain file of the meta file's own folder", {
  skip_on_os("windows")  # symbolic links
  folder <- new_folder()
  on.exit(unlink(folder, recursive = TRUE))
  own <- file.path(folder, "own")
  dir.create(own)
  writeBin(as.raw(rep(0x55, 16)), file.path(folder, "secret.bin"))
  writeBin(as.raw(1:8), file.path(own, "samples.bin"))
  file.symlink(file.path(folder, "secret.bin"), file.path(own, "out.bin"))
  dir.create(file.path(own, "sub"))
  file.copy(file.path(own, "samples.bin"), file.path(own, "sub"))
  refused <- c("../secret.bin", file.path(folder, "secret.bin"), "sub/samples.bin",
               "sub\\\\samples.bin", "..", ".", "", "out.bin")
  cases <- c(sprintf('"%s"', refused), "5", '["samples.bin"]', "null", '{"a": 1}')
  for (i in seq_along(cases)) {
    path <- hand_made(own, paste0("rec", i), meta_json(`core:dataset` = cases[[i]]), NULL)
    for (call in list(function() read_sigmf(path),
                      function() upfirdn_sigmf(path, file.path(own, "y"), 1))) {
      expect_errors(list(list(quote(call()), paste(
        "gives `core:dataset` that is not the name of a file in its own folder",
        "(a plain file name, no folder in it)."))), exact = FALSE)
    }
  }
  path <- hand_made(own, "named", meta_json(`core:dataset` = '"samples.bin"'), NULL)
  expect_identical(read_sigmf(path), as.double(1:8))
  expect_identical(read_sigmf(path, 6), c(7, 8))
  expect_false(file.exists(file.path(own, "y.sigmf-meta")))
})

test_that("a meta key of the wrong type is refused, naming the file and the key", {
  folder <- new_folder()
  on.exit(unlink(folder, recursive = TRUE))
  channels <- "gives `core:num_channels` that is not a whole number from 1 to 2147483647."
  trailer <- "gives `core:trailing_bytes` that is not a whole number of at least 0."
  headers <- paste("gives `core:header_bytes` in capture 1 that is not a whole number",
                   "of at least 0.")
  not_array <- function(key) sprintf("gives `%s` that is not an array of objects.", key)
  cases <- list(
    # meta, data, the error's words after the meta file's name
    list(meta_json(`core:num_channels` = "0"), raw(8), channels),
    list(meta_json(`core:num_channels` = "-1"), raw(8), channels),
    list(meta_json(`core:num_channels` = "1.5"), raw(8), channels),
    list(meta_json(`core:num_channels` = "2147483648"), raw(0), channels),
    list(meta_json(`core:num_channels` = "1e300"), raw(0), channels),
    list(meta_json(`core:num_channels` = '"2"'), raw(8), channels),
    list(meta_json(`core:num_channels` = "true"), raw(8), channels),
    list(meta_json(`core:num_channels` = "null"), raw(8), channels),
    list(meta_json(`core:num_channels` = "[2]"), raw(8), channels),
    list(meta_json(`core:trailing_bytes` = '"4"'), raw(8), trailer),
    list(meta_json(`core:trailing_bytes` = "[4]"), raw(8), trailer),
    list(meta_json(`core:trailing_bytes` = "-4"), raw(8), trailer),
    list(meta_json(`core:trailing_bytes` = "0.5"), raw(8), trailer),
    list(meta_json(captures = '[{"core:sample_start": 0, "core:header_bytes": "4"}]'),
         raw(8), headers),
    list(meta_json(captures = '[{"core:sample_start": 0, "core:header_bytes": [4]}]'),
         raw(8), headers),
    list(meta_json(captures = '{"core:sample_start": 0}'), raw(8), not_array("captures")),
    list(meta_json(captures = "5"), raw(8), not_array("captures")),
    list(meta_json(captures = "[1, 2]"), raw(8), not_array("captures")),
    list(meta_json(annotations = '"burst"'), raw(8), not_array("annotations")),
    list(meta_json(captures = '[{"core:sample_start": "0"}]'), raw(8),
         "gives `core:sample_start` in `captures` item 1 that is not a whole number of at least 0."),
    list(meta_json(annotations = '[{}, {"core:sample_start": 1, "core:sample_count": -1}]'),
         raw(8),
         "gives `core:sample_count` in `annotations` item 2 that is not a whole number of at least 0."),
    list('{"globalx": {"core:datatype": "ri8"}}', raw(8),
         "has no `global` object with a `core:datatype` string."),
    list('{"global": {"core:datatype": "ri8"}, "global": {"core:datatype": "cf64_le"}}',
         raw(8), "has the key \"global\" twice."),
    list(meta_json(`core:datatype` = '"cf64_le"'), raw(16),
         "has the key \"core:datatype\" twice in `global`.")
  )
  for (i in seq_along(cases)) {
    path <- hand_made(folder, paste0("rec", i), cases[[i]][[1]], cases[[i]][[2]])
    expect_errors(list(list(quote(read_sigmf(path)),
                            paste(sQuote(paste0(path, ".sigmf-meta"), FALSE),
                                  cases[[i]][[3]]))), exact = FALSE)
  }
  # The most channels a matrix holds, of no samples.
  path <- hand_made(folder, "wide", meta_json(`core:num_channels` = "2147483647"), raw(0))
  expect_identical(dim(read_sigmf(path)), c(0L, 2147483647L))
})

test_that("trailing bytes end the samples and are never read as samples", {
  folder <- new_folder()
  on.exit(unlink(folder, recursive = TRUE))
  # Three ci16_be samples, then 32 bytes of trailer.
  samples <- writeBin(as.integer(c(1, -2, 3, 4, -5, 6)), raw(), size = 2, endian = "big")
  path <- hand_made(folder, "rec", meta_json("ci16_be", `core:trailing_bytes` = "32"),
                    c(samples, as.raw(rep(0x7f, 32))))
  expect_identical(read_sigmf(path), complex(real = c(1, 3, -5), imaginary = c(-2, 4, 6)))
  expect_identical(read_sigmf(path, 2), complex(real = -5, imaginary = 6))
  expect_errors(list(
    list(quote(read_sigmf(path, 3, 1)), "holds 3 samples; samples 3 to 3 are beyond its end."),
    list(quote(read_sigmf(hand_made(folder, "odd", meta_json("ci16_be", `core:trailing_bytes` = "30"),
                                    c(samples, as.raw(rep(0x7f, 32)))))),
         "holds 14 bytes before its 30 trailing bytes, not a whole number of samples of 4 bytes"),
    list(quote(read_sigmf(hand_made(folder, "long", meta_json(`core:trailing_bytes` = "9")))),
         "holds 8 bytes, fewer than the 9 trailing bytes its metadata gives.")
  ), exact = FALSE)
})

test_that("recordings that once never returned are refused at once", {
  skip_on_cran()
  skip_on_os("windows")  # FIFOs, devices
  # Each could block in open() or spin in the decoder, deaf to interrupts:
  # a child R runs them, under a stop far beyond what refusing them takes.
  folder <- new_folder()
  on.exit(unlink(folder, recursive = TRUE))
  lines <- c(
    "library(tolmaven)",
    "folder <- commandArgs(TRUE)[1]",
    "at <- function(name) file.path(folder, name)",
    "fifo_at <- function(path) close(fifo(path, 'w+'))",
    "meta <- function(name, json) writeLines(json, at(paste0(name, '.sigmf-meta')))",
    "global <- '{\"global\": {\"core:datatype\": \"ri8\"}}'",
    "for (n in c('3e9', '4611686018427387904')) {",
    "  meta(n, sprintf('{\"global\": {\"core:datatype\": \"ri8\", \"core:num_channels\": %s}}', n))",
    "  file.create(at(paste0(n, '.sigmf-data')))",
    "}",
    "meta('fifo-data', global); fifo_at(at('fifo-data.sigmf-data'))",
    "fifo_at(at('fifo-meta.sigmf-meta'))",
    "meta('device', global); file.symlink('/dev/zero', at('device.sigmf-data'))",
    "meta('folder', global); dir.create(at('folder.sigmf-data'))",
    "for (name in c('3e9', '4611686018427387904', 'fifo-data', 'fifo-meta', 'device', 'folder')) {",
    "  for (call in c('read_sigmf', 'upfirdn_sigmf')) {",
    "    got <- tryCatch({",
    "      if (call == 'read_sigmf') read_sigmf(at(name)) else upfirdn_sigmf(at(name), at('out'), 1)",
    "      'returned'",
    "    }, tolmaven_error_file = function(e) sub('^.*/', '', conditionMessage(e)))",
    "    cat(name, call, got, sep = ' | '); cat('\\n')",
    "  }",
    "}",
    "cat('left:', list.files(folder, all.files = TRUE, no.. = TRUE), '\\n')"
  )
  out <- run_guarded_child(lines, folder, timeout = 60)
  expect_false(is.null(out), label = "a child that ended")
  channels <- "sigmf-meta' gives `core:num_channels` that is not a whole number from 1 to 2147483647."
  special <- "is not a regular file but a FIFO, a device or a socket, which is not opened."
  expected <- c(
    "3e9" = paste("3e9.", channels, sep = ""),
    "4611686018427387904" = paste("4611686018427387904.", channels, sep = ""),
    "fifo-data" = paste("fifo-data.sigmf-data'", special),
    "fifo-meta" = paste("fifo-meta.sigmf-meta'", special),
    "device" = paste("device.sigmf-data'", special),
    "folder" = "folder.sigmf-data' is a folder, not a file.")
  for (name in names(expected)) {
    for (call in c("read_sigmf", "upfirdn_sigmf")) {
      expect_true(paste(name, call, expected[[name]], sep = " | ") %in% out,
                  label = paste(name, call, "refused"))
    }
  }
  expect_false(any(grepl("out\\.", out[length(out)])), label = "an output left behind")
})

test_that("a new recording's metadata names its own data, the keys of another's dropped", {
  folder <- new_folder()
  on.exit(unlink(folder, recursive = TRUE))
  writeBin(as.raw(c(9:12, rep(0, 4))), file.path(folder, "other.bin"))
  other <- hand_made(folder, "other", meta_json(
    "ri8", `core:dataset` = '"other.bin"', `core:sha512` = '"ab12"',
    `core:trailing_bytes` = "4", `core:data_doi` = '"10.1/x"', `my:key` = "1",
    captures = '[{"core:sample_start": 0, "core:header_bytes": 0, "core:frequency": 5}]'),
    NULL)
  copy <- file.path(folder, "copy")
  write_sigmf(c(1, 2, 3), copy, meta = read_sigmf_meta(other))
  expect_identical(read_sigmf(copy), c(1, 2, 3))
  written <- read_sigmf_meta(copy)
  expect_identical(written$global, list(`core:datatype` = "ri8", `my:key` = 1L,
                                        `core:version` = "1.0.0"))
  expect_identical(written$captures, list(list(`core:sample_start` = 0L,
                                               `core:frequency` = 5L)))
  # The same for the file job's output, whose data is the filtered samples.
  out <- file.path(folder, "out")
  upfirdn_sigmf(other, out, c(1, 1), datatype = "rf64_le")
  expect_identical(read_sigmf(out), c(9, 19, 21, 23, 12))
  expect_identical(names(read_sigmf_meta(out)$global),
                   c("core:datatype", "my:key", "core:description"))
  expect_identical(names(read_sigmf_meta(out)$captures[[1]]),
                   c("core:sample_start", "core:frequency"))
  # Metadata that describes more samples than are written is refused.
  expect_errors(list(list(
    quote(write_sigmf(1, file.path(folder, "few"), meta = read_sigmf_meta(fixture("two-channels")))),
    "describes samples up to 2, but 1 samples are written.")), exact = FALSE)
})

test_that("an existing recording is replaced only with overwrite = TRUE, and whole", {
  folder <- new_folder()
  on.exit(unlink(folder, recursive = TRUE))
  rec <- file.path(folder, "rec")
  write_sigmf(matrix(1:6 + 0i, ncol = 2), rec, sample_rate = 5)
  before <- folder_state(folder)
  file.create(file.path(folder, "data-only.sigmf-data"))
  exists <- "exists: give `overwrite = TRUE` to replace it."
  expect_errors(list(
    list(quote(write_sigmf(1, rec)), paste0("rec.sigmf-meta' ", exists)),
    list(quote(write_sigmf(1, file.path(folder, "data-only"))),
         paste0("data-only.sigmf-data' ", exists)),
    list(quote(upfirdn_sigmf(rec, rec, 1)),
         "rec.sigmf-meta' is the input recording: give `overwrite = TRUE` to replace it."),
    list(quote(upfirdn_sigmf(rec, paste0(rec, ".sigmf-data"), 1)), "is the input recording"),
    list(quote(resample_sigmf(rec, rec, 3, 2)), "is the input recording"),
    list(quote(resample_sigmf(rec, file.path(folder, "data-only"), 3, 2)),
         paste0("data-only.sigmf-data' ", exists)),
    list(quote(write_sigmf(1, rec, overwrite = NA)), "`overwrite` must be TRUE or FALSE, not NA.")
  ), exact = FALSE)
  unlink(file.path(folder, "data-only.sigmf-data"))
  expect_identical(folder_state(folder), before)
  # Replaced whole: the new data, the new metadata alone.
  write_sigmf(c(0.5, 1), rec, overwrite = TRUE)
  expect_identical(read_sigmf(rec), c(0.5, 1))
  expect_identical(file.size(paste0(rec, ".sigmf-data")), 16)
  expect_null(read_sigmf_meta(rec)$global[["core:sample_rate"]])
  # An output that is the input is read whole before it is replaced.
  upfirdn_sigmf(rec, rec, c(1, 1), overwrite = TRUE, datatype = "rf64_le")
  expect_identical(read_sigmf(rec), c(0.5, 1.5, 1))
  dir.create(file.path(folder, "dir.sigmf-data"))
  expect_errors(list(list(quote(write_sigmf(1, file.path(folder, "dir"), overwrite = TRUE)),
                          "dir.sigmf-data' is not a regular file, which a recording could replace.")),
                exact = FALSE)
})

test_that("integer datatypes store whole numbers, or the samples scaled and rounded", {
  folder <- new_folder()
  on.exit(unlink(folder, recursive = TRUE))
  path <- file.path(folder, "rec")
  x <- c(1, -1, 0.5, -0.25, 1 / 3)
  not_whole <- paste("is not a whole number, which its datatype %s needs: give",
                     "`scale`, and the samples are multiplied by it and rounded.")
  expect_errors(list(
    list(quote(write_sigmf(x, path, datatype = "ci16_le")),
         paste0("A value for ", sQuote(paste0(path, ".sigmf-data"), FALSE), ", 0.5, ",
                sprintf(not_whole, "ci16_le"))),
    list(quote(write_sigmf(complex(real = 1, imaginary = 0.5), path, datatype = "ci8")),
         paste0("0.5, ", sprintf(not_whole, "ci8"))),
    list(quote(write_sigmf(c(1, 2), path, datatype = "ri8", scale = 100)),
         "200 (2 times `scale`), does not fit its datatype ri8 (whole numbers from -128 to 127)."),
    list(quote(write_sigmf(x, path, datatype = "ri16_le", scale = 0)),
         "`scale` must be NULL or a single positive finite number, not 0."),
    list(quote(read_sigmf(fixture("real-be"), scale = c(1, 2))),
         "`scale` must be NULL or a single positive finite number, not of length 2."),
    list(quote(write_sigmf(x, path, datatype = 16)),
         "`datatype` must be NULL or a single datatype name, not a double vector.")
  ), exact = FALSE)
  expect_false(any(file.exists(paste0(path, c(".sigmf-meta", ".sigmf-data")))))
  full <- 2^15 - 1
  write_sigmf(x, path, datatype = "ri16_le", scale = full)
  expect_identical(read_sigmf(path), c(32767, -32767, 16384, -8192, 10922))
  expect_identical(read_sigmf(path, scale = full), c(32767, -32767, 16384, -8192, 10922) / full)
  # Floats are scaled too, and whole numbers need no scale.
  write_sigmf(x, path, datatype = "rf64_be", scale = 4, overwrite = TRUE)
  expect_identical(read_sigmf(path), x * 4)
  expect_identical(read_sigmf(path, scale = 4), x * 4 / 4)
  write_sigmf(c(-128, 127), path, datatype = "ri8", overwrite = TRUE)
  expect_identical(read_sigmf(path), c(-128, 127))
})

test_that("a write that fails is an error naming the file, leaving an older recording as it was", {
  folder <- new_folder()
  on.exit(unlink(folder, recursive = TRUE))
  set.seed(8)
  rec <- make_recording(folder, "rec", 50)
  input <- make_recording(folder, "in", 300)
  before <- folder_state(folder)
  writers <- list(
    # the call, and the files it writes through write_samples() and
    # write_file(), in order
    list(function() write_sigmf(rnorm(100), rec, overwrite = TRUE), c("data", "meta")),
    list(function() upfirdn_sigmf(input, rec, 1:3, overwrite = TRUE), c("data", "meta"))
  )
  real <- list(write_samples = write_samples, write_file = write_file)
  for (writer in writers) {
    for (k in seq_along(writer[[2]])) {
      # The k-th write stops halfway, as on a full disk.
      calls <- 0
      failing <- function(writes) {
        function(file, ..., name = file) {
          calls <<- calls + 1
          real[[writes]](file, ..., name = name)
          if (calls < k) return(invisible())
          writeBin(readBin(file, "raw", file.size(file) %/% 2), file)
          stop_sigmf("The file %s could not be written: %s.", name, "No space left on device")
        }
      }
      local_package_function("write_samples", failing("write_samples"))
      local_package_function("write_file", failing("write_file"))
      err <- expect_error(writer[[1]](), class = "tolmaven_error_file")
      expect_identical(err$file, paste0(rec, ".sigmf-", writer[[2]][[k]]))
      expect_identical(folder_state(folder), before)
    }
  }
  # A write of the file job's ranges that fails.
  local_package_function("file_range", function(steps, job) {
    stop_file_failure(list(codes$file_problem[["not_written"]], 2L, "No space left on device"),
                      c(job$from$data, job$to$data))
  })
  expect_errors(list(list(quote(upfirdn_sigmf(input, rec, 1:3, overwrite = TRUE)), paste(
    sQuote(paste0(rec, ".sigmf-data"), FALSE),
    "could not be written: No space left on device."))), exact = FALSE)
  expect_identical(folder_state(folder), before)
})

test_that("every write, flush and close of a file is checked", {
  skip_if_not(file.exists("/dev/full"), "no /dev/full")
  # Every write to /dev/full fails for want of space, once flushed.
  expect_errors(list(
    list(quote(write_file("/dev/full", as.raw(1:10))),
         "The file '/dev/full' could not be written: No space left on device."),
    list(quote(write_file("/dev/full", size = 100, name = "the.sigmf-data")),
         "The file 'the.sigmf-data' could not be written: No space left on device.")),
    exact = FALSE)
})

test_that("a full file system or a size limit stops a write with an error, the old recording kept", {
  skip_on_cran()
  skip_on_os("windows")
  # A child R writes an older recording, then a recording too large for
  # the limit in its place, from write_sigmf() and upfirdn_sigmf(); it
  # says what each gave and whether the folder is as it was.
  lines <- c(
    "library(tolmaven)",
    "folder <- commandArgs(TRUE)[1]",
    "set.seed(1)",
    "rec <- file.path(folder, 'rec')",
    "write_sigmf(rnorm(100), rec)",
    "write_sigmf(rnorm(1000), file.path(folder, 'in'))",
    "state <- function() tools::md5sum(list.files(folder, full.names = TRUE, all.files = TRUE, no.. = TRUE))",
    "before <- state()",
    "tried <- list(",
    "  write_sigmf = function() write_sigmf(rnorm(2e5), rec, overwrite = TRUE),",
    "  upfirdn_sigmf = function() upfirdn_sigmf(file.path(folder, 'in'), rec, 1, up = 200,",
    "                                           datatype = 'rf64_le', overwrite = TRUE))",
    "for (name in names(tried)) {",
    "  got <- tryCatch({ tried[[name]](); 'returned' },",
    "    tolmaven_error_file = function(e) sub(folder, '', conditionMessage(e), fixed = TRUE),",
    "    error = function(e) paste('another error:', conditionMessage(e)),",
    "    warning = function(w) paste('a warning:', conditionMessage(w)))",
    "  cat(name, identical(state(), before), got, sep = ' | '); cat('\\n')",
    "}")
  expect_refused <- function(out, reason) {
    expect_identical(out, c(
      sprintf("write_sigmf | TRUE | The file '/rec.sigmf-data' could not be written: %s.", reason),
      sprintf("upfirdn_sigmf | TRUE | The file '/rec.sigmf-data' could not be written: %s.", reason)))
  }
  # A size limit on the files of the process (in blocks of 512 or 1024
  # bytes), its signal ignored so that the write fails instead.
  folder <- new_folder()
  on.exit(unlink(folder, recursive = TRUE))
  expect_refused(run_guarded_child(lines, folder, prefix = "trap '' XFSZ; ulimit -f 512 &&"),
                 "File too large")
  # A file system of 1 MiB, where a mount namespace can be had.
  mounted <- "unshare -rm sh -c 'mount -t tmpfs -o size=1m tmpfs \"$0\" && exec \"$@\"'"
  probe <- system2("sh", c("-c", shQuote(paste(mounted, shQuote(folder), "true"))),
                   stdout = FALSE, stderr = FALSE)
  skip_if(probe != 0, "no tmpfs can be mounted here")
  expect_refused(run_guarded_child(lines, folder, prefix = paste(mounted, shQuote(folder))),
                 "No space left on device")
})
