# Recordings from outside: meta files of random JSON, with values of every
# type at every key the package reads, over data files of random lengths
# and kinds. Every call must return or stop with an error of the package,
# never warn, never ask the core for more work than the case's few bytes
# make, and never return samples from bytes that are not the recording's
# own: its own data (the default file, or the one its meta file may name)
# holds zeros, and every other byte in reach (a file outside its folder, a
# trailer its metadata describes) is 0x55, which no datatype reads as 0.

# JSON values of every type, and the keys each part of a meta file has.
fuzz_json_values <- c(
  "0", "1", "2", "-1", "1.5", "-0", "3e9", "4611686018427387904", "1e300", "-1e300",
  "2147483647", "2147483648", "16", "true", "false", "null",
  '""', '"ri8"', '"cf32_le"', '"cu16_be"', '"x"', '"own.bin"', '"rec.sigmf-data"',
  '"../secret.bin"', '"sub/own.bin"', '".."', '"out.bin"', '"\\u0000"',
  "[]", "[1]", '["own.bin"]', "[{}]", "[null, 2]", "{}", '{"core:sample_start": 0}',
  '{"a": {"b": [1, {"c": null}]}}')
fuzz_plausible <- list(
  "core:datatype" = c('"ri8"', '"ci16_le"', '"rf32_be"', '"cu8"', '"rf64_le"', '"ri32_be"'),
  "core:num_channels" = c("1", "2", "3"),
  "core:dataset" = '"own.bin"',
  "core:trailing_bytes" = c("0", "2", "4", "8"),
  "core:sample_rate" = c("1000", "1.5e6"),
  "core:offset" = c("0", "10"),
  "core:sha512" = '"ab"',
  "core:header_bytes" = "0",
  "core:sample_start" = c("0", "1", "3"),
  "core:sample_count" = c("0", "1", "2"),
  "core:global_index" = "5")
fuzz_global_keys <- c("core:datatype", "core:num_channels", "core:dataset",
                      "core:trailing_bytes", "core:sample_rate", "core:offset",
                      "core:sha512", "core:version", "core:metadata_only")
fuzz_item_keys <- c("core:sample_start", "core:sample_count", "core:header_bytes",
                    "core:global_index", "core:frequency")

# A value for key: a plausible one now and then, so that calls get past
# the first checks, else any JSON value.
fuzz_value <- function(key) {
  if (key %in% names(fuzz_plausible) && runif(1) < 0.8) return(sample(fuzz_plausible[[key]], 1))
  sample(fuzz_json_values, 1)
}

# A JSON object of some of `keys` (a key twice now and then).
fuzz_object <- function(keys, always = character()) {
  chosen <- union(always, keys[runif(length(keys)) < 0.4])
  if (length(chosen) && runif(1) < 0.03) chosen <- c(chosen, chosen[[1]])
  paste0("{", paste0(sprintf('"%s": %s', chosen, vapply(chosen, fuzz_value, "")),
                     collapse = ", "), "}")
}

fuzz_items <- function() {
  if (runif(1) < 0.1) return(sample(fuzz_json_values, 1))
  paste0("[", paste(replicate(sample(0:3, 1), fuzz_object(fuzz_item_keys)), collapse = ", "),
         "]")
}

# The text of a meta file: an object of `global`, captures and
# annotations, or now and then something else.
fuzz_meta_text <- function() {
  switch(sample(3, 1, prob = c(1, 1, 10)),
         sample(fuzz_json_values, 1),
         paste0('{"globalx": ', fuzz_object(fuzz_global_keys, "core:datatype"), "}"),
         paste0('{"global": ', fuzz_object(fuzz_global_keys, "core:datatype"),
                if (runif(1) < 0.8) paste0(', "captures": ', fuzz_items()),
                if (runif(1) < 0.6) paste0(', "annotations": ', fuzz_items()), "}"))
}

# A file of n zero bytes, or of the kind given instead.
fuzz_file <- function(path, n, kind) {
  switch(kind,
         regular = writeBin(raw(n), path),
         missing = NULL,
         folder = dir.create(path),
         fifo = close(fifo(path, "w+")),
         outside = file.symlink(file.path(dirname(dirname(path)), "secret.bin"), path))
}

# The work a call asks of the core: the values (or bytes) that each
# routine whose loops run over samples is given to read, write or filter. Every such
# loop runs over the counts it is given and no other, so a call whose
# counts are finite and small does its work in microseconds on any
# machine; a count from metadata that went unchecked (a channel count of
# 3e9, NA) shows here as a huge or missing count. The files of a case
# hold at most 48 bytes, two samples are written and the filter has 2
# taps: 4096 values is far above any case, and far below a second's work.
fuzz_work <- new.env()
fuzz_work_limit <- 4096
local_work_meter <- function(env = parent.frame()) {
  ns <- asNamespace("tolmaven")
  add <- function(values) fuzz_work$values <- fuzz_work$values + as.double(values)
  read_samples <- ns$read_samples
  local_package_function("read_samples", function(layout, start, count) {
    add(count * layout$values)
    read_samples(layout, start, count)
  }, env)
  write_samples <- ns$write_samples
  local_package_function("write_samples", function(file, layout, x, name = file) {
    add(length(x) * (1 + is.complex(x)))
    write_samples(file, layout, x, name)
  }, env)
  write_file <- ns$write_file
  local_package_function("write_file", function(file, bytes = NULL, size = 0, name = file) {
    add(if (is.null(bytes)) size else length(bytes))
    write_file(file, bytes, size, name)
  }, env)
  file_range <- ns$file_range
  local_package_function("file_range", function(steps, job) {
    add(job$from$samples * job$from$values +
          sum(steps[, "count"]) * job$to$values * length(job$rate$h))
    file_range(steps, job)
  }, env)
}

# The outcome of call(): its value or its error, the warnings it gave, and
# the work it asked of the core (see local_work_meter()). A time limit far
# above any case guards the suite against a call that never returns, which
# would then fail rather than hang; what the test holds each call to is
# its work.
guarded_outcome <- function(call) {
  warnings <- character()
  fuzz_work$values <- 0
  setTimeLimit(elapsed = 60 * checker_slowdown(), transient = TRUE)
  on.exit(setTimeLimit(elapsed = Inf))
  outcome <- withCallingHandlers(
    tryCatch(list(value = call()), error = function(e) list(error = e)),
    warning = function(w) {
      warnings <<- c(warnings, conditionMessage(w))
      invokeRestart("muffleWarning")
    })
  fuzz_work$most <- max(fuzz_work$most, fuzz_work$values)
  c(outcome, list(warnings = warnings, work = fuzz_work$values))
}

# How an outcome falls short, or NULL; `samples` says whether its value
# holds samples, which must all be 0.
recording_fault <- function(outcome, samples) {
  if (length(outcome$warnings)) return(paste("warned:", toString(outcome$warnings)))
  if (!isTRUE(outcome$work <= fuzz_work_limit)) {
    return(sprintf("asked the core for %s values of work", format(outcome$work)))
  }
  error <- outcome$error
  if (!is.null(error)) {
    if (grepl("time limit", conditionMessage(error))) return("ran past its time limit")
    if (!inherits(error, "tolmaven_error")) {
      return(paste("an error not of the package:", conditionMessage(error)))
    }
    return(NULL)
  }
  if (samples && !(is.numeric(outcome$value) || is.complex(outcome$value))) {
    return("samples that are not numbers")
  }
  if (samples && any(outcome$value != 0 | is.na(outcome$value))) {
    return("samples from bytes that are not the recording's own data")
  }
  NULL
}

test_that("random meta files over random data files give samples of their own or errors", {
  skip_on_cran()
  local_work_meter()
  fuzz_work$most <- 0
  fifos <- .Platform$OS.type == "unix"
  set.seed(20250701)
  root <- new_folder()
  on.exit(unlink(root, recursive = TRUE))
  writeBin(as.raw(rep(0x55, 256)), file.path(root, "secret.bin"))
  kinds <- c(regular = 20, missing = 1, folder = 1, fifo = if (fifos) 1 else 0,
             outside = if (fifos) 1 else 0)
  cases <- 600
  faults <- character()
  seen <- c(read = 0, filtered = 0, written = 0)
  for (i in seq_len(cases)) {
    folder <- file.path(root, sprintf("case%d", i))
    dir.create(folder)
    rec <- file.path(folder, "rec")
    text <- fuzz_meta_text()
    meta_kind <- sample(names(kinds), 1, prob = kinds)
    if (meta_kind == "regular") writeLines(text, paste0(rec, ".sigmf-meta")) else
      fuzz_file(paste0(rec, ".sigmf-meta"), 0, meta_kind)
    # The default data file is the recording's own wherever it leads.
    data_kinds <- kinds[names(kinds) != "outside"]
    data_kind <- sample(names(data_kinds), 1, prob = data_kinds)
    data <- paste0(rec, ".sigmf-data")
    fuzz_file(data, if (runif(1) < 0.7) 16 * sample(0:3, 1) else sample(0:48, 1), data_kind)
    fuzz_file(file.path(folder, "own.bin"), sample(0:48, 1), "regular")
    file.symlink(file.path(root, "secret.bin"), file.path(folder, "out.bin"))
    # A trailer that the metadata describes is bytes the samples must not
    # take either.
    trailer <- regmatches(text, regexec('"core:trailing_bytes": ([0-9]+)[,}]', text))[[1]]
    k <- if (length(trailer) == 2L) as.numeric(trailer[[2]]) else 0
    if (k > 0 && data_kind == "regular") {
      bytes <- readBin(data, "raw", file.size(data))
      bytes[seq_along(bytes) > length(bytes) - k] <- as.raw(0x55)
      writeBin(bytes, data)
    }
    label <- function(call) sprintf("case %d, %s, meta %s: %s", i, call, meta_kind, text)
    read <- guarded_outcome(function() read_sigmf(rec))
    faults <- c(faults, if (!is.null(f <- recording_fault(read, TRUE))) paste(label("read_sigmf"), f))
    seen[["read"]] <- seen[["read"]] + is.null(read$error)
    meta <- guarded_outcome(function() read_sigmf_meta(rec))
    faults <- c(faults, if (!is.null(f <- recording_fault(meta, FALSE))) {
      paste(label("read_sigmf_meta"), f)
    })
    out <- file.path(folder, "filtered")
    filtered <- guarded_outcome(function() {
      upfirdn_sigmf(rec, out, c(1, 1), up = 2, ranges = 1, overwrite = TRUE)
      read_sigmf(out)
    })
    faults <- c(faults, if (!is.null(f <- recording_fault(filtered, TRUE))) {
      paste(label("upfirdn_sigmf"), f)
    })
    seen[["filtered"]] <- seen[["filtered"]] + is.null(filtered$error)
    if (is.null(meta$error)) {
      # A new recording with that metadata reads as the samples written.
      copy <- file.path(folder, "copy")
      written <- guarded_outcome(function() {
        write_sigmf(numeric(2), copy, meta = meta$value, datatype = "rf64_le",
                    overwrite = TRUE)
        read_sigmf(copy)
      })
      faults <- c(faults, if (!is.null(f <- recording_fault(written, TRUE))) {
        paste(label("write_sigmf"), f)
      })
      if (is.null(written$error)) {
        seen[["written"]] <- seen[["written"]] + 1
        if (length(written$value) != 2 * NCOL(written$value)) {
          faults <- c(faults, paste(label("write_sigmf"), "did not read back its samples"))
        }
      }
    }
    # Nothing left behind but the outputs.
    left <- list.files(folder, all.files = TRUE, no.. = TRUE)
    if (any(startsWith(left, "."))) faults <- c(faults, paste(label("the calls"), "left", left))
  }
  expect(length(faults) == 0L,
         paste(c(sprintf("%d faults in %d cases; the first:", length(faults), cases),
                 head(faults, 10)), collapse = "\n"))
  # The stream reaches the reads and writes often, not just the errors.
  expect_true(all(seen >= 40), label = paste(names(seen), seen, sep = " = ", collapse = ", "))
  # The meter sees the work of the calls that read and write.
  expect_gt(fuzz_work$most, 0)
})
