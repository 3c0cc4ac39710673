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
#' no suffix (`ci8`, `cu8`). Float samples are read exactly and written as
#' doubles rounded once to the nearest single-precision float for the
#' 32-bit types. Integer samples are read as the numbers stored; written,
#' they must be whole numbers that the type holds: a value that is not
#' whole, or that the type cannot hold (`NA` among them), is an error. For
#' the usual full-scale use, give `scale`: `write_sigmf()` stores the
#' samples times `scale`, rounded to the nearest whole number (halves to
#' even) for the integer types, and `read_sigmf()` divides the stored
#' numbers by the `scale` it is given (the recording does not keep it), so
#' that `scale = 32767` stores samples of magnitude up to 1 as `ci16_le`. A
#' recording of `core:num_channels` channels (samples interleaved channel
#' by channel) reads as a matrix of one column per channel.
#'
#' The metadata is the meta file's JSON as a list (objects as named
#' lists, arrays as lists) of its `global` object, `captures` and
#' `annotations`, every key kept, those of other namespaces too, so that a
#' read and a write lose nothing. Keys are matched exactly, and an object
#' that has a key twice is refused.
#'
#' The samples are read from the data file of the recording: `NAME.sigmf-data`,
#' or the file that `core:dataset` names, which must be a plain file name in
#' the meta file's own folder (no folder in it, and not a link that leads
#' out of that folder). A data file with `core:trailing_bytes` has its
#' samples end before that many bytes at its end, which are not read.
#' Captures with `core:header_bytes` (bytes inside the data file between
#' segments) are refused, and so are `.sigmf` archives. Before a file is
#' opened, it must be a regular file: a folder, a FIFO or a device is
#' refused, never opened.
#'
#' `write_sigmf()` takes a metadata list and writes it for the new data
#' file: it sets the datatype, the number of channels (kept where `meta`
#' has it or there is more than one), `core:version` where it is missing
#' and the arguments given, and drops every key that described another data
#' file and would not hold for the new one: `core:dataset` (the new
#' recording's data is `NAME.sigmf-data`), `core:sha512`,
#' `core:trailing_bytes`, `core:metadata_only` and `core:data_doi` in
#' `global`, and `core:header_bytes` in the captures. Captures and
#' annotations that describe samples beyond those written are an error.
#'
#' An existing recording of that name is an error unless `overwrite =
#' TRUE`, which replaces it whole. Both files are written to temporary
#' names in the target folder first, every write, flush and close checked,
#' and are renamed to their names only once both are complete: a failed
#' write (a full disk, say) is an error that names the file and the
#' system's reason, leaves no partial recording behind and leaves an older
#' recording of that name as it was.
#'
#' @param path The recording: its name with or without the extension
#'   `.sigmf-meta` or `.sigmf-data`.
#' @param start The index (from 0) of the first sample to read.
#' @param count The number of samples to read; `NULL` for all from `start`
#'   on.
#' @param scale `NULL` (the default), or a single positive finite number:
#'   the stored values are the samples times `scale`. `write_sigmf()`
#'   multiplies the samples by it (and rounds them for an integer type),
#'   `read_sigmf()` divides the stored values by it.
#' @param x The samples: a numeric or complex vector, or a matrix of one
#'   column per channel.
#' @param meta The metadata to write, as `read_sigmf_meta()` returns it, or
#'   `NULL`.
#' @param datatype The data type to write; by default the one in `meta`,
#'   else `"cf64_le"` for complex samples and `"rf64_le"` for real ones,
#'   which hold R's doubles exactly.
#' @param sample_rate,description The sample rate in samples per second
#'   and a description, each written when given.
#' @param overwrite `FALSE` (the default) to refuse a recording that
#'   exists, `TRUE` to replace it.
#' @return `read_sigmf()`: a complex vector for complex data types, a
#'   double vector for real ones, or a matrix of one column per channel.
#'   `read_sigmf_meta()`: the metadata, a list of `global`, `captures` and
#'   `annotations`. `write_sigmf()`: the path of the meta file, invisibly.
#' @section Errors:
#' Each is of class `tolmaven_error_file` and names the file: a missing
#' meta or data file, or one that is not a regular file; a meta file that
#' is not JSON, is not an object, lacks `global` and its `core:datatype`,
#' has `captures` or `annotations` that are not arrays of objects, or has
#' a key twice in an object; a datatype not read here; a
#' `core:num_channels` that is not a whole number from 1 to 2147483647
#' (the most columns of a matrix), a `core:trailing_bytes`,
#' `core:header_bytes`, `core:sample_start` or `core:sample_count` that is
#' not a whole number of at least 0; a `core:dataset` that is not a plain
#' file name in the meta file's folder; a data file that is not a whole
#' number of samples, or shorter than its trailer; captures or annotations
#' past the end of the data (a truncated data file); a range beyond the end
#' of the data, and a data file that ends before a read does. Writing: an
#' existing recording without `overwrite = TRUE`, a value the datatype
#' cannot hold or that is not whole for an integer datatype, and a file
#' that could not be written.
#' @seealso [upfirdn_sigmf()] to filter a recording on file.
#' @export
#' @examples
#' path <- tempfile("tone")
#' x <- exp(2i * pi * (0:7) / 8)
#' write_sigmf(x, path, datatype = "cf32_le", sample_rate = 8000)
#' read_sigmf(path, start = 2, count = 3)
#' #> [1]  0.0000000+1.0000000i -0.7071068+0.7071068i -1.0000000+0.0000000i
#' read_sigmf_meta(path)$global[["core:sample_rate"]]
#' #> [1] 8000
#' # Integer samples at full scale; the same name again needs overwrite.
#' write_sigmf(x, path, datatype = "ci16_le", scale = 2^15 - 1, overwrite = TRUE)
#' read_sigmf(path, count = 2)
#' #> [1] 32767+    0i 23170+23170i
#' read_sigmf(path, count = 2, scale = 2^15 - 1)
#' #> [1] 1.0000000+0.0000000i 0.7071139+0.7071139i
read_sigmf <- function(path, start = 0, count = NULL, scale = NULL) {
  stop_missing(sys.call())
  paths <- sigmf_paths(path)
  check_scale(scale, sys.call())
  layout <- sigmf_layout(read_sigmf_meta(paths$meta), paths, scale = scale)
  count <- checked_range(layout, start, count)
  read_samples(layout, start, count)
}

#' @rdname read_sigmf
#' @export
read_sigmf_meta <- function(path) {
  stop_missing(sys.call())
  file <- sigmf_paths(path)$meta
  check_regular_file(file, "meta")
  meta <- tryCatch(
    jsonlite::parse_json(rawToChar(readBin(file, "raw", file.size(file)))),
    error = function(e) {
      stop_sigmf("The SigMF meta file %s is not valid JSON: %s", file,
                 conditionMessage(e))
    })
  check_meta_structure(meta, file)
  for (key in c("captures", "annotations")) {
    if (is.null(meta[[key]])) meta[[key]] <- list()
  }
  meta
}

#' @rdname read_sigmf
#' @export
write_sigmf <- function(x, path, meta = NULL, datatype = NULL,
                        sample_rate = NULL, description = NULL, scale = NULL,
                        overwrite = FALSE) {
  call <- sys.call()
  stop_missing(call)
  if (!(is.numeric(x) || is.complex(x)) || is.object(x)) {
    stop_bad_argument("x", "a numeric or complex vector or matrix", x,
                      codes$problem[["type"]], call)
  }
  paths <- sigmf_paths(path)
  check_scale(scale, call)
  check_flag(overwrite, "overwrite", call)
  meta <- sigmf_meta_for(meta, datatype, x, sample_rate, description, call)
  output <- open_sigmf_output(paths, overwrite)
  on.exit(discard_sigmf_output(output))
  layout <- sigmf_layout(meta, output$paths, size = 0, scale = scale)
  check_segments(meta, NROW(x), output$paths$data, output$paths$meta, writing = TRUE)
  write_samples(output$temp$data, layout, x, name = output$paths$data)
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

check_datatype <- function(datatype, call) {
  if (is.null(datatype) ||
      (is.character(datatype) && length(datatype) == 1L && !is.na(datatype))) {
    return()
  }
  stop_bad_argument("datatype", "NULL or a single datatype name", datatype,
                    codes$problem[[if (!is.character(datatype)) "type" else
                      if (length(datatype) != 1L) "length" else "value"]], call)
}

check_scale <- function(scale, call) {
  if (is.null(scale)) return()
  check_number(scale, "scale", "NULL or a single positive finite number",
               function(v) v > 0, call)
}

# What each of `files` names (codes$file_kind), looked at without opening
# it.
file_kinds <- function(files) {
  kinds <- .Call(tolmaven_file_kinds, files)
  names(codes$file_kind)[match(kinds, codes$file_kind)]
}

# Stops unless the SigMF `what` ("meta" or "data") file `file` exists and
# is a regular file: a FIFO's opening would wait for a writer, a device's
# reading might never end.
check_regular_file <- function(file, what) {
  kind <- file_kinds(file)
  if (kind == "regular") return()
  stop_sigmf(paste0("The SigMF ", what, " file %s ", switch(kind,
    missing = "does not exist.",
    folder = "is a folder, not a file.",
    special = "is not a regular file but a FIFO, a device or a socket, which is not opened.")),
    file)
}

# Whether x is a JSON object as parse_json() gives it (an empty one may
# come as an empty list), or an array.
is_json_object <- function(x) is.list(x) && (length(x) == 0L || !is.null(names(x)))
is_json_array <- function(x) is.list(x) && (length(x) == 0L || is.null(names(x)))

# Stops unless the JSON `meta` is an object with a `global` object that has
# a `core:datatype` string, `captures` and `annotations` (where given)
# arrays of objects, and no object with a key twice.
check_meta_structure <- function(meta, file) {
  global <- if (is_json_object(meta)) meta[["global"]]
  if (!is_json_object(global) || !is.character(global[["core:datatype"]])) {
    stop_sigmf(paste("The SigMF meta file %s has no `global` object with a",
                     "`core:datatype` string."), file)
  }
  check_unique_keys(meta, file, "")
  check_unique_keys(global, file, " in `global`")
  for (key in c("captures", "annotations")) {
    items <- meta[[key]]
    if (is.null(items)) next
    if (!is_json_array(items) || !all(vapply(items, is_json_object, NA))) {
      stop_sigmf("The SigMF meta file %s gives `%s` that is not an array of objects.",
                 file, key)
    }
    for (i in seq_along(items)) {
      check_unique_keys(items[[i]], file, sprintf(" in `%s` item %d", key, i))
    }
  }
}

check_unique_keys <- function(object, file, where) {
  twice <- anyDuplicated(names(object))
  if (twice > 0L) {
    stop_sigmf("The SigMF meta file %s has the key \"%s\" twice%s.", file,
               names(object)[[twice]], where)
  }
}

# The value at `key` of the JSON object `object` of the meta file `file`:
# `absent` where it has no such key, else a whole number from `lowest` to
# `highest` (NULL: no upper bound); `where` says which object, after the
# key, for the message.
meta_whole <- function(object, key, file, lowest, highest = NULL, absent = NULL,
                       where = "") {
  if (!(key %in% names(object))) return(absent)
  value <- object[[key]]
  ok <- is.numeric(value) && length(value) == 1L && !is.na(value) &&
    value >= lowest && (is.null(highest) || value <= highest) && value == trunc(value)
  if (!ok) {
    range <- if (is.null(highest)) sprintf("of at least %s", format(lowest)) else
      sprintf("from %s to %s", format(lowest), format(highest, scientific = FALSE))
    stop_sigmf("The SigMF meta file %s gives `%s`%s that is not a whole number %s.",
               file, key, where, range)
  }
  as.double(value)
}

# What a datatype's name says: whether the samples are complex, the kind
# of their values (codes$sample_kind, by the name's letter: float, signed
# or unsigned integer), their size in bytes and byte order.
parse_datatype <- function(type, file) {
  if (!(is.character(type) && length(type) == 1L && !is.na(type))) {
    stop_sigmf("The SigMF meta file %s gives a `core:datatype` that is not a string.", file)
  }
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
# data file's size in bytes, read from the file unless given (a file to
# write); `scale`, what the stored values are of the samples (NULL: 1,
# and integer values written must be whole).
sigmf_layout <- function(meta, paths, size = NULL, scale = NULL) {
  global <- meta[["global"]]
  type <- parse_datatype(global[["core:datatype"]], paths$meta)
  channels <- meta_whole(global, "core:num_channels", paths$meta, 1,
                         .Machine$integer.max, absent = 1)
  for (i in seq_along(meta[["captures"]])) {
    headers <- meta_whole(meta[["captures"]][[i]], "core:header_bytes", paths$meta, 0,
                          absent = 0, where = sprintf(" in capture %d", i))
    if (headers > 0) {
      stop_sigmf("The SigMF meta file %s has captures with `core:header_bytes`, which are not read here.", paths$meta)
    }
  }
  values <- channels * (1L + type$complex)
  sample_bytes <- values * type$size
  reading <- is.null(size)
  data <- if (reading) data_file(global, paths) else paths$data
  if (reading) {
    check_regular_file(data, "data")
    size <- file.size(data)
    trailer <- meta_whole(global, "core:trailing_bytes", paths$meta, 0, absent = 0)
    if (trailer > size) {
      stop_sigmf("The SigMF data file %s holds %s bytes, fewer than the %s trailing bytes its metadata gives.",
                 data, format(size, scientific = FALSE), format(trailer, scientific = FALSE))
    }
    size <- size - trailer
    if (size %% sample_bytes != 0) {
      stop_sigmf(paste("The SigMF data file %s holds %s bytes%s, not a whole",
                       "number of samples of %s bytes (%s, %s channels)."),
                 data, format(size, scientific = FALSE),
                 if (trailer > 0) sprintf(" before its %s trailing bytes",
                                          format(trailer, scientific = FALSE)) else "",
                 format(sample_bytes, scientific = FALSE), type$name,
                 format(channels, scientific = FALSE))
    }
  }
  samples <- size / sample_bytes
  if (reading) check_segments(meta, samples, data, paths$meta)
  c(type, list(data = data, channels = channels, values = values,
               sample_bytes = sample_bytes, samples = samples,
               scale = if (is.null(scale)) 1 else as.double(scale),
               rounds = !is.null(scale)))
}

# The data file of a recording: the one that `core:dataset` names, a
# plain file name in the meta file's folder, or else NAME.sigmf-data.
# Where the name is a link, it must not lead out of that folder.
data_file <- function(global, paths) {
  if (!("core:dataset" %in% names(global))) return(paths$data)
  name <- global[["core:dataset"]]
  folder <- dirname(paths$meta)
  if (is.character(name) && length(name) == 1L && !is.na(name) && nzchar(name) &&
      !grepl("[/\\\\]", name) && !(name %in% c(".", ".."))) {
    data <- file.path(folder, name)
    if (!file.exists(data) ||
        identical(dirname(normalizePath(data)), normalizePath(folder))) {
      return(data)
    }
  }
  stop_sigmf(paste("The SigMF meta file %s gives `core:dataset` that is not the",
                   "name of a file in its own folder (a plain file name, no folder",
                   "in it)."), paths$meta)
}

# Captures and annotations must lie within the data: one that reaches
# past its end says that the data file was cut short (or, `writing`, that
# the metadata is not that of the samples written).
check_segments <- function(meta, samples, data, file, writing = FALSE) {
  ends <- 0
  for (key in c("captures", "annotations")) {
    items <- meta[[key]]
    for (i in seq_along(items)) {
      where <- sprintf(" in `%s` item %d", key, i)
      start <- meta_whole(items[[i]], "core:sample_start", file, 0, where = where)
      count <- meta_whole(items[[i]], "core:sample_count", file, 0, absent = 0,
                          where = where)
      if (!is.null(start)) ends <- max(ends, start + count)
    }
  }
  if (ends <= samples) return()
  if (writing) {
    stop_sigmf(paste("The metadata for %s describes samples up to %s, but %s samples",
                     "are written."),
               file, format(ends - 1, scientific = FALSE),
               format(samples, scientific = FALSE))
  }
  stop_sigmf(paste("The SigMF data file %s holds %s samples, but its metadata",
                   "describes samples up to %s: the data file is truncated."),
             data, format(samples, scientific = FALSE),
             format(ends - 1, scientific = FALSE))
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

# Samples start .. start + count - 1 of the layout's data file.
read_samples <- function(layout, start, count) {
  v <- .Call(tolmaven_read_samples, layout$data, codec_of(layout), start, count)
  if (is.list(v)) {
    stop_sigmf("The SigMF data file %s ended after %s of the %s samples asked for from sample %s.",
               layout$data, format(v[[1]], scientific = FALSE),
               format(count, scientific = FALSE), format(start, scientific = FALSE))
  }
  if (layout$channels > 1) dim(v) <- c(count, layout$channels)
  v
}

# A layout's sample type as the C++ routines take it.
codec_of <- function(layout) {
  as.double(unlist(in_code_order(layout, codes$layout_field)))
}

# Writes the samples x (rows of a matrix are samples, columns channels) as
# the layout stores them to the new file `file`, every write, flush and
# close checked; errors name the file as `name`, the recording's file that
# `file` stands in for.
write_samples <- function(file, layout, x, name = file) {
  if (NCOL(x) != layout$channels) {
    stop_sigmf("The samples for %s have %d channels, not the %s of its datatype's recording.",
               name, NCOL(x), format(layout$channels))
  }
  if (is.complex(x) && !layout$complex) {
    stop_sigmf("The samples for %s are complex, but its datatype %s is real.",
               name, layout$name)
  }
  # Doubles and complex values as they are: a copy of a long signal would
  # take a while that no interrupt could cut short.
  if (!is.complex(x) && !is.double(x)) storage.mode(x) <- "double"
  failed <- .Call(tolmaven_write_samples, file, x, codec_of(layout))
  if (is.character(failed)) stop_sigmf("The file %s could not be written: %s.", name, failed)
  if (!is.null(failed)) {
    value <- x[[failed[[1]]]]
    if (is.complex(value)) value <- c(Re(value), Im(value))[[failed[[2]] + 1]]
    stop_misfit(value, failed[[3]], layout, name)
  }
}

# Stops for a sample value that the integer datatype of layout cannot
# hold, once scaled, for the reason `problem` (codes$sample_problem).
stop_misfit <- function(value, problem, layout, file) {
  shown <- format(value, digits = 15)
  if (layout$scale != 1) {
    shown <- sprintf("%s (%s times `scale`)", format(value * layout$scale, digits = 15),
                     shown)
  }
  if (problem == codes$sample_problem[["not_whole"]]) {
    stop_sigmf(paste("A value for %s, %s, is not a whole number, which its datatype %s",
                     "needs: give `scale`, and the samples are multiplied by it and",
                     "rounded."), file, shown, layout$name)
  }
  bits <- 8 * layout$size
  range <- if (layout$kind == codes$sample_kind[["u"]]) {
    c(0, 2^bits - 1)
  } else {
    c(-2^(bits - 1), 2^(bits - 1) - 1)
  }
  stop_sigmf("A value for %s, %s, does not fit its datatype %s (whole numbers from %s to %s).",
             file, shown, layout$name,
             format(range[1], scientific = FALSE), format(range[2], scientific = FALSE))
}

# Keys that describe one data file and hold for no other, in `global` and
# in the captures: a new data file's metadata drops them.
stale_global_keys <- c("core:dataset", "core:sha512", "core:trailing_bytes",
                       "core:metadata_only", "core:data_doi")
stale_capture_keys <- "core:header_bytes"

# The metadata `meta` for a new data file: without the keys that held only
# for the one it described.
for_new_data <- function(meta) {
  global <- meta[["global"]]
  meta[["global"]] <- global[setdiff(names(global), stale_global_keys)]
  meta[["captures"]] <- lapply(meta[["captures"]], function(capture) {
    capture[setdiff(names(capture), stale_capture_keys)]
  })
  meta
}

# The metadata written for the samples x.
sigmf_meta_for <- function(meta, datatype, x, sample_rate, description, call) {
  if (is.null(meta)) {
    meta <- list(global = list(), captures = list(), annotations = list())
  }
  items_ok <- function(key) is.null(meta[[key]]) || is_json_array(meta[[key]])
  if (!is.list(meta) || is.object(meta) || !is_json_object(meta[["global"]]) ||
      !items_ok("captures") || !items_ok("annotations")) {
    stop_argument("meta", paste("`meta` must be NULL or metadata as read_sigmf_meta()",
                                "returns it, a list of the `global` object,",
                                "`captures` and `annotations`."), call)
  }
  check_datatype(datatype, call)
  meta <- for_new_data(meta)
  global <- meta[["global"]]
  if (is.null(datatype)) datatype <- global[["core:datatype"]]
  if (is.null(datatype)) datatype <- if (is.complex(x)) "cf64_le" else "rf64_le"
  global[["core:datatype"]] <- datatype
  if (is.null(global[["core:version"]])) global[["core:version"]] <- "1.0.0"
  if (NCOL(x) > 1 || !is.null(global[["core:num_channels"]])) {
    global[["core:num_channels"]] <- NCOL(x)
  }
  if (!is.null(sample_rate)) global[["core:sample_rate"]] <- sample_rate
  if (!is.null(description)) global[["core:description"]] <- description
  meta$global <- global
  meta
}

# A new recording at `paths`, to be written to temporary files beside it.
# An existing recording there needs `overwrite`; `input`, the files a job
# reads, names the case where the output is the input.
open_sigmf_output <- function(paths, overwrite, input = NULL) {
  folder <- dirname(paths$meta)
  if (!dir.exists(folder)) stop_sigmf("The folder %s does not exist.", folder)
  check_replaceable(paths, overwrite, input)
  stem <- paste0(".", basename(paths$meta), "-")
  temp <- list(data = tempfile(stem, folder, ".data"),
               meta = tempfile(stem, folder, ".meta"))
  output <- new.env()
  output$paths <- paths
  output$temp <- temp
  output$overwrite <- overwrite
  output$input <- input
  output
}

# Stops where a file of the recording at `paths` is there and may not be
# replaced: without `overwrite`, or where it is not a regular file, which
# a rename could not replace.
check_replaceable <- function(paths, overwrite, input) {
  files <- c(paths$meta, paths$data)
  kinds <- file_kinds(files)
  there <- kinds != "missing"
  odd <- kinds %in% c("folder", "special")
  if (any(odd)) {
    stop_sigmf("The file %s is not a regular file, which a recording could replace.",
               files[odd][[1]])
  }
  if (!any(there) || overwrite) return()
  if (!is.null(input) &&
      any(normalizePath(files[there]) %in% normalizePath(unlist(input), mustWork = FALSE))) {
    stop_sigmf("The output %s is the input recording: give `overwrite = TRUE` to replace it.",
               paths$meta)
  }
  stop_sigmf("The SigMF file %s exists: give `overwrite = TRUE` to replace it.",
             files[there][[1]])
}

# The meta file written, and both renamed to their names, once both are
# complete.
finish_sigmf_output <- function(output, meta) {
  text <- enc2utf8(paste0(sigmf_json(meta), "\n"))
  write_file(output$temp$meta, charToRaw(text), name = output$paths$meta)
  check_replaceable(output$paths, output$overwrite, output$input)
  if (!file.rename(output$temp$data, output$paths$data) ||
      !file.rename(output$temp$meta, output$paths$meta)) {
    stop_sigmf("The SigMF recording %s could not be put in place.", output$paths$meta)
  }
}

# Whatever is left of an unfinished output removed.
discard_sigmf_output <- function(output) {
  unlink(unlist(output$temp))
}

# Writes the raw vector `bytes` to the new file `file`, or makes it `size`
# bytes of zeros where `bytes` is NULL, every write, flush and close
# checked: where one fails, an error naming the file as `name` (the
# recording's file that `file` stands in for) with the system's reason.
write_file <- function(file, bytes = NULL, size = 0, name = file) {
  reason <- .Call(tolmaven_write_file, file, bytes, as.double(size))
  if (!is.null(reason)) stop_sigmf("The file %s could not be written: %s.", name, reason)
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
