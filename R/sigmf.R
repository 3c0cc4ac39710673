#' Read and write SigMF recordings
#'
#' SigMF is the open format for recorded radio samples: a recording
#' `NAME` is the samples in `NAME.sigmf-data`, raw binary without a
#' header, and what they are in `NAME.sigmf-meta`, JSON. `read_sigmf()`
#' reads samples (all of them, or `count` from `start` without reading the
#' rest of the file), `read_sigmf_meta()` the metadata, and `write_sigmf()`
#' writes a recording.
#'
#' The data types read and written are `<r|c><f|i|u><bits>[_le|_be]`:
#' real (`r`) or complex (`c`, I then Q) samples of IEEE floats (`f`, 32
#' or 64 bits), signed (`i`) or unsigned (`u`) integers of 8, 16 or 32
#' bits, little-endian (`_le`) or big-endian (`_be`); the 8-bit types have
#' no suffix (`ci8`, `cu8`). Integer samples are read as the numbers
#' stored, with no scale, and written rounded to the nearest whole number
#' (halves to even); a value that the type cannot hold, `NA` among them,
#' is an error. Float samples are read exactly and written as doubles
#' rounded once to the nearest single-precision float for the 32-bit
#' types. A recording of `core:num_channels` channels (samples
#' interleaved channel by channel) reads as a matrix of one column per
#' channel.
#'
#' The metadata is the meta file's JSON as a list (objects as named
#' lists, arrays as lists) of its `global` object, `captures` and
#' `annotations`, every key kept, those of other namespaces too, so that a
#' read and a write lose nothing. `write_sigmf()` takes such a list and
#' sets in it the datatype, the number of channels, `core:version` where
#' it is missing and the arguments given; it drops `core:sha512`, which
#' would no longer be checked against the new data. It writes both files
#' to temporary names in the target folder first and renames them at the
#' end, so a failed write leaves no partial recording.
#'
#' Captures with `core:header_bytes` (bytes inside the data file between
#' segments) are refused, and so are `.sigmf` archives.
#'
#' @param path The recording: its name with or without the extension
#'   `.sigmf-meta` or `.sigmf-data`.
#' @param start The index (from 0) of the first sample to read.
#' @param count The number of samples to read; `NULL` for all from `start`
#'   on.
#' @param x The samples: a numeric or complex vector, or a matrix of one
#'   column per channel.
#' @param meta The metadata to write, as `read_sigmf_meta()` returns it, or
#'   `NULL`.
#' @param datatype The data type to write; by default the one in `meta`,
#'   else `"cf64_le"` for complex samples and `"rf64_le"` for real ones,
#'   which hold R's doubles exactly.
#' @param sample_rate,description The sample rate in samples per second
#'   and a description, each written when given.
#' @return `read_sigmf()`: a complex vector for complex data types, a
#'   double vector for real ones, or a matrix of one column per channel.
#'   `read_sigmf_meta()`: the metadata, a list of `global`, `captures` and
#'   `annotations`. `write_sigmf()`: the path of the meta file, invisibly.
#' @section Errors:
#' Each names the file: a missing meta or data file, a meta file that is
#' not JSON or lacks `global` and its `core:datatype`, a datatype not
#' read here, a data file that is not a whole number of samples, captures
#' or annotations past the end of the data (a truncated data file), a
#' range beyond the end of the data, and a data file that ends before a
#' read does.
#' @seealso [upfirdn_sigmf()] to filter a recording on file.
#' @export
#' @examples
#' path <- file.path(tempdir(), "tone")
#' x <- exp(2i * pi * (0:7) / 8)
#' write_sigmf(x, path, datatype = "cf32_le", sample_rate = 8000)
#' read_sigmf(path, start = 2, count = 3)
#' #> [1]  0.0000000+1.0000000i -0.7071068+0.7071068i -1.0000000+0.0000000i
#' read_sigmf_meta(path)$global[["core:sample_rate"]]
#' #> [1] 8000
read_sigmf <- function(path, start = 0, count = NULL) {
  stop_missing(sys.call())
  layout <- sigmf_layout(read_sigmf_meta(path), sigmf_paths(path))
  count <- checked_range(layout, start, count)
  con <- file(layout$data, "rb")
  on.exit(close(con))
  read_samples(con, layout, start, count)
}

#' @rdname read_sigmf
#' @export
read_sigmf_meta <- function(path) {
  stop_missing(sys.call())
  file <- sigmf_paths(path)$meta
  if (!file.exists(file)) stop_sigmf("The SigMF meta file %s does not exist.", file)
  meta <- tryCatch(
    jsonlite::fromJSON(file, simplifyVector = FALSE),
    error = function(e) {
      stop_sigmf("The SigMF meta file %s is not valid JSON: %s", file,
                 conditionMessage(e))
    })
  global <- if (is.list(meta)) meta$global
  if (!is.list(global) || !is.character(global[["core:datatype"]])) {
    stop_sigmf(paste("The SigMF meta file %s has no `global` object with a",
                     "`core:datatype` string."), file)
  }
  for (key in c("captures", "annotations")) {
    if (is.null(meta[[key]])) meta[[key]] <- list()
  }
  meta
}

#' @rdname read_sigmf
#' @export
write_sigmf <- function(x, path, meta = NULL, datatype = NULL,
                        sample_rate = NULL, description = NULL) {
  stop_missing(sys.call())
  if (!(is.numeric(x) || is.complex(x)) || is.object(x)) {
    stop_bad_argument("x", "a numeric or complex vector or matrix", x,
                      codes$problem[["type"]], sys.call())
  }
  meta <- sigmf_meta_for(meta, datatype, x, sample_rate, description)
  output <- open_sigmf_output(path)
  on.exit(discard_sigmf_output(output))
  layout <- sigmf_layout(meta, output$paths, size = 0)
  write_samples(output$con, layout, x)
  finish_sigmf_output(output, meta)
  invisible(output$paths$meta)
}

# The meta and data files of a recording named with or without either
# extension.
sigmf_paths <- function(path) {
  problem <- if (!is.character(path)) "type" else if (length(path) != 1L) "length" else
    if (is.na(path)) "value"
  if (!is.null(problem)) {
    stop_bad_argument("path", "a single file name", path,
                      codes$problem[[problem]], sys.call(-1))
  }
  base <- sub("\\.sigmf-(meta|data)$", "", path)
  list(meta = paste0(base, ".sigmf-meta"), data = paste0(base, ".sigmf-data"))
}

# An error of the file `file`, named in the message where `format` has its
# first %s.
stop_sigmf <- function(format, file, ...) {
  stop_tolmaven("file", sprintf(format, sQuote(file, FALSE), ...), file = file)
}

# What a datatype's name says: whether the samples are complex, the kind
# of their values (codes$sample_kind, by the name's letter: float, signed
# or unsigned integer), their size in bytes and byte order.
parse_datatype <- function(type, file) {
  parts <- regmatches(type, regexec("^([rc])([fiu])(8|16|32|64)(_le|_be)?$", type))[[1]]
  bits <- as.integer(parts[4])
  known <- length(parts) == 5L && switch(parts[3],
    f = bits %in% c(32L, 64L) && nzchar(parts[5]),
    bits %in% c(8L, 16L, 32L) && nzchar(parts[5]) == (bits > 8L))
  if (!isTRUE(known)) {
    stop_sigmf(paste("The SigMF meta file %s gives the datatype \"%s\", which",
                     "is not one of <r|c><f32|f64|i8|i16|i32|u8|u16|u32>",
                     "with _le or _be (none for 8 bits)."), file, type)
  }
  list(name = type, complex = parts[2] == "c",
       kind = codes$sample_kind[[parts[3]]], size = bits %/% 8L,
       big = parts[5] == "_be")
}

# How the samples of a recording lie in its data file. `size` is the
# data file's size in bytes, read from the file unless given.
sigmf_layout <- function(meta, paths, size = NULL) {
  type <- parse_datatype(meta$global[["core:datatype"]], paths$meta)
  channels <- meta$global[["core:num_channels"]]
  if (is.null(channels)) channels <- 1
  if (!is.numeric(channels) || length(channels) != 1L || !(channels >= 1) ||
      channels != trunc(channels)) {
    stop_sigmf("The SigMF meta file %s gives `core:num_channels` that is not a whole number of at least 1.", paths$meta)
  }
  headers <- vapply(meta$captures, function(c) {
    b <- c[["core:header_bytes"]]
    is.numeric(b) && b != 0
  }, NA)
  if (any(headers)) {
    stop_sigmf("The SigMF meta file %s has captures with `core:header_bytes`, which are not read here.", paths$meta)
  }
  data <- paths$data
  dataset <- meta$global[["core:dataset"]]
  if (is.character(dataset) && length(dataset) == 1L) {
    data <- file.path(dirname(paths$meta), dataset)
  }
  values <- channels * (1L + type$complex)
  sample_bytes <- values * type$size
  reading <- is.null(size)
  if (reading) {
    if (!file.exists(data)) stop_sigmf("The SigMF data file %s does not exist.", data)
    size <- file.size(data)
    if (size %% sample_bytes != 0) {
      stop_sigmf(paste("The SigMF data file %s holds %s bytes, not a whole",
                       "number of samples of %d bytes (%s, %d channels)."),
                 data, format(size, scientific = FALSE), sample_bytes,
                 type$name, channels)
    }
  }
  samples <- size / sample_bytes
  if (reading) check_segments(meta, samples, data)
  c(type, list(data = data, channels = channels, values = values,
               sample_bytes = sample_bytes, samples = samples))
}

# Captures and annotations must lie within the data: one that reaches
# past its end says that the data file was cut short.
check_segments <- function(meta, samples, data) {
  ends <- vapply(c(meta$captures, meta$annotations), function(item) {
    start <- item[["core:sample_start"]]
    count <- item[["core:sample_count"]]
    if (!is.numeric(start)) return(0)
    start + if (is.numeric(count)) count else 0
  }, 0)
  if (length(ends) > 0 && max(ends) > samples) {
    stop_sigmf(paste("The SigMF data file %s holds %s samples, but its metadata",
                     "describes samples up to %s: the data file is truncated."),
               data, format(samples, scientific = FALSE),
               format(max(ends) - 1, scientific = FALSE))
  }
}

# The count of samples to read from start on (all that are left for a
# NULL count), once both are known to be whole numbers inside the data.
checked_range <- function(layout, start, count) {
  must_be <- "a single whole number, at least 0"
  check_number(start, "start", must_be, is_whole_count, sys.call(-1))
  if (is.null(count)) count <- max(0, layout$samples - start)
  check_number(count, "count", must_be, is_whole_count, sys.call(-1))
  if (start + count > layout$samples) {
    stop_sigmf("The SigMF data file %s holds %s samples; samples %s to %s are beyond its end.",
               layout$data, format(layout$samples, scientific = FALSE),
               format(start, scientific = FALSE),
               format(start + count - 1, scientific = FALSE))
  }
  count
}

# Samples start .. start + count - 1 from the data connection con.
read_samples <- function(con, layout, start, count) {
  seek(con, start * layout$sample_bytes)
  n <- count * layout$sample_bytes
  bytes <- readBin(con, "raw", n = n)
  if (length(bytes) < n) {
    stop_sigmf("The SigMF data file %s ended after %s of the %s samples asked for from sample %s.",
               layout$data, format(length(bytes) %/% layout$sample_bytes, scientific = FALSE),
               format(count, scientific = FALSE), format(start, scientific = FALSE))
  }
  v <- .Call(tolmaven_decode_samples, bytes, layout$kind, layout$size,
             layout$big, layout$complex, layout$channels)
  if (layout$channels > 1) dim(v) <- c(count, layout$channels)
  v
}

# Writes the samples x (rows of a matrix are samples, columns channels)
# to the data connection con.
write_samples <- function(con, layout, x, file = layout$data) {
  if (NCOL(x) != layout$channels) {
    stop_sigmf("The samples for %s have %d channels, not the %d of its datatype's recording.",
               file, NCOL(x), layout$channels)
  }
  if (is.complex(x) && !layout$complex) {
    stop_sigmf("The samples for %s are complex, but its datatype %s is real.",
               file, layout$name)
  }
  if (!is.complex(x)) storage.mode(x) <- "double"
  bytes <- .Call(tolmaven_encode_samples, x, layout$kind, layout$size,
                 layout$big, layout$complex)
  if (is.double(bytes)) {
    value <- x[[bytes[[1]]]]
    stop_unfit(if (is.complex(value)) c(Re(value), Im(value))[[bytes[[2]] + 1]] else value,
               layout, file)
  }
  writeBin(bytes, con)
}

# Stops for a value that the integer datatype of layout cannot hold.
stop_unfit <- function(value, layout, file) {
  bits <- 8 * layout$size
  range <- if (layout$kind == codes$sample_kind[["u"]]) {
    c(0, 2^bits - 1)
  } else {
    c(-2^(bits - 1), 2^(bits - 1) - 1)
  }
  stop_sigmf("A value for %s, %s, does not fit its datatype %s (whole numbers from %s to %s).",
             file, format(value), layout$name,
             format(range[1], scientific = FALSE), format(range[2], scientific = FALSE))
}

# The metadata written for the samples x.
sigmf_meta_for <- function(meta, datatype, x, sample_rate, description) {
  if (is.null(meta)) {
    meta <- list(global = list(), captures = list(), annotations = list())
  }
  global <- meta$global
  if (is.null(datatype)) datatype <- global[["core:datatype"]]
  if (is.null(datatype)) datatype <- if (is.complex(x)) "cf64_le" else "rf64_le"
  global[["core:datatype"]] <- datatype
  if (is.null(global[["core:version"]])) global[["core:version"]] <- "1.0.0"
  if (NCOL(x) > 1 || !is.null(global[["core:num_channels"]])) {
    global[["core:num_channels"]] <- NCOL(x)
  }
  if (!is.null(sample_rate)) global[["core:sample_rate"]] <- sample_rate
  if (!is.null(description)) global[["core:description"]] <- description
  global[["core:sha512"]] <- NULL
  meta$global <- global
  meta
}

# A new recording at path, written to temporary files beside it: the data
# file open for writing.
open_sigmf_output <- function(path) {
  paths <- sigmf_paths(path)
  folder <- dirname(paths$meta)
  if (!dir.exists(folder)) stop_sigmf("The folder %s does not exist.", folder)
  stem <- paste0(".", basename(paths$meta), "-")
  temp <- list(data = tempfile(stem, folder, ".data"),
               meta = tempfile(stem, folder, ".meta"))
  output <- new.env()
  output$paths <- paths
  output$temp <- temp
  output$con <- file(temp$data, "wb")
  output
}

# The meta file written, and both renamed to their names.
finish_sigmf_output <- function(output, meta) {
  if (!is.null(output$con)) close(output$con)
  output$con <- NULL
  writeLines(sigmf_json(meta), output$temp$meta, useBytes = TRUE)
  if (!file.rename(output$temp$data, output$paths$data) ||
      !file.rename(output$temp$meta, output$paths$meta)) {
    stop_sigmf("The SigMF recording %s could not be put in place.", output$paths$meta)
  }
}

# Whatever is left of an unfinished output removed.
discard_sigmf_output <- function(output) {
  if (!is.null(output$con)) close(output$con)
  unlink(unlist(output$temp))
}

# JSON text of the metadata. Every double is written with the digits that
# read back as the same double (jsonlite writes at most 15), whole ones
# below 2^53 without an exponent.
sigmf_json <- function(meta) {
  numbers <- function(v) {
    if (is.list(v)) return(if (length(v)) lapply(v, numbers) else v)
    if (!is.double(v) || !all(is.finite(v))) return(v)
    text <- ifelse(v == trunc(v) & abs(v) < 2^53, sprintf("%.0f", v),
                   sprintf("%.15g", v))
    redo <- as.numeric(text) != v
    text[redo] <- sprintf("%.17g", v[redo])
    if (length(v) != 1L) text <- paste0("[", paste(text, collapse = ","), "]")
    structure(text, class = "json")
  }
  meta <- unclass(meta)
  for (key in c("captures", "annotations")) {
    if (length(meta[[key]]) == 0L) meta[[key]] <- list()
  }
  jsonlite::toJSON(numbers(meta), auto_unbox = TRUE, pretty = TRUE,
                   null = "null", digits = NA, json_verbatim = TRUE)
}
