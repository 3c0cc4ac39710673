#' upfirdn() of long signals: recordings on file, and work split over workers
#'
#' `upfirdn_sigmf()` runs a SigMF recording through [upfirdn()] into a new
#' recording, a block at a time, so that its memory is bounded by the
#' block size whatever the recording's size. `upfirdn_split()` computes
#' `upfirdn()` of a signal held in memory in ranges of outputs. Both can
#' spread their ranges over the workers of the caller's
#' [future][future::plan] plan, through [future.apply::future_lapply()];
#' the package itself sets no plan and starts no process or thread.
#'
#' Each output of `upfirdn()` is a sum over the input samples it meets,
#' and nothing else: so a range of outputs is computed from the window of
#' input samples it needs alone (started at a multiple of `down / gcd(up,
#' down)` samples, which keeps the window's outputs in step with the whole
#' signal's), each output the same sum of the same products in the same
#' order. The result is therefore the same bits as `upfirdn()` of the
#' whole signal held in memory, for any block size, any number of ranges
#' and any plan. Written as a 32-bit float type, the outputs are those
#' doubles rounded once to single precision. That holds for the exact sums
#' (`method = "direct"`, the default); through FFTs (`method = "fft"`, or
#' `"auto"` where it takes them for a range's window) each range's outputs
#' are within the error bound that `?upfirdn` states, but not the bits of
#' one call.
#'
#' `upfirdn_sigmf()` writes its data to a temporary file in the output's
#' folder, made at its final size before any range is computed; each range
#' opens the input and that file itself and writes its own bytes, at its
#' own offset, so no samples pass between the workers and the caller. The
#' ranges are disjoint and fall on whole samples, so no two writers touch
#' the same byte, and the file is renamed to its name only once every
#' range has returned: with workers on other machines, the folder must be
#' one that they share. Every write, flush and close is checked: on an
#' error (a full disk, say) or an interrupt (looked for between blocks),
#' the temporary files are removed, no output is left behind and an older
#' recording of the output's name is left as it was. An existing output
#' needs `overwrite = TRUE`, and so does an output that is the input, which
#' is read whole before it is replaced.
#'
#' The output's metadata is the input's: its sample rate multiplied by
#' `up / down`, its datatype the one written, its description saying what
#' was done, and every sample index (`core:offset`, `core:sample_start`,
#' `core:global_index`, `core:sample_count`) moved to the output's rate
#' (`i * up / down`, rounded down; counts to cover the same span). The keys
#' that described the input's data file alone are dropped, as
#' [write_sigmf()] drops them: `core:dataset` (the output's data is
#' `NAME.sigmf-data`), `core:sha512`, `core:trailing_bytes`,
#' `core:metadata_only`, `core:data_doi`, and `core:header_bytes` in the
#' captures. The input's samples end before its `core:trailing_bytes`, as
#' [read_sigmf()] reads them. Written as an integer type, the outputs must
#' be whole numbers unless `scale` is given, by which they are multiplied
#' and then rounded.
#'
#' `upfirdn_sigmf()` signals its progress through
#' [progressr][progressr::progressor], a step a block, from any plan; the
#' package sets no handler, so whether and how it shows is the caller's
#' choice. In an interactive session, `progressr::handlers(global = TRUE)`
#' once shows a progress bar for every call after it (or wrap one call in
#' [progressr::with_progress()]). progressr reports nothing outside an
#' interactive session unless it is enabled, so a script run by `Rscript`
#' sets `options(progressr.enable = TRUE)` as well:
#' ```
#' options(progressr.enable = TRUE)
#' progressr::handlers(global = TRUE)
#' upfirdn_sigmf("capture", "shaped", taps, up = 4)
#' ```
#'
#' @inheritParams upfirdn
#' @param input,output The recordings to read and to write, named with or
#'   without their extension (see [read_sigmf()]).
#' @param datatype The data type written: by default the input's for float
#'   types, else `"rf32_le"`, made complex (`"cf32_le"`, say) where the
#'   outputs are.
#' @param block The number of samples per step: each step computes at most
#'   `block` outputs, from about `block * down / up` input samples.
#' @param method As [upfirdn()]'s, for each range: `"direct"` (the
#'   default), the exact sums; `"fft"`, through FFTs within the error bound
#'   that `?upfirdn` states; `"auto"`, through FFTs where they are expected
#'   to be faster for the range's window and its values are finite.
#' @param ranges The number of output ranges, computed as independent
#'   futures; by default as many as the plan has workers. With one range
#'   the work runs in this process, without a future.
#' @param scale `NULL`, or a single positive finite number by which the
#'   outputs are multiplied before they are stored (and rounded, for an
#'   integer `datatype`), as in [write_sigmf()].
#' @param overwrite `FALSE` (the default) to refuse an output that exists,
#'   `TRUE` to replace it.
#' @return `upfirdn_sigmf()`: the output's meta file name, invisibly.
#'   `upfirdn_split()`: what `upfirdn(x, h, up, down)` returns.
#' @inheritSection simulate_ber Jobs of a Slurm cluster
#' @seealso [upfirdn_filter()] for a signal that arrives in blocks.
#' @importFrom future nbrOfWorkers
#' @export
#' @examples
#' input <- tempfile("symbols")
#' write_sigmf(complex(real = c(1, -1, 1, 1), imaginary = c(1, 1, -1, 1)),
#'             input, datatype = "cf32_le", sample_rate = 1000)
#' taps <- pulse_taps(0.35, span = 4, sps = 4)
#' output <- tempfile("shaped")
#' upfirdn_sigmf(input, output, taps, up = 4)
#' read_sigmf_meta(output)$global[["core:sample_rate"]]
#' #> [1] 4000
#' identical(upfirdn_split(1:100, c(1, 2, 1), down = 3, ranges = 4),
#'           upfirdn(1:100, c(1, 2, 1), down = 3))
#' #> [1] TRUE
#' \dontrun{
#' # A long recording's ranges as 16 jobs of a Slurm cluster; the
#' # recordings and the working folder are on a file system the nodes share.
#' library(future.batchtools)
#' plan(batchtools_slurm, workers = 16,
#'      template = system.file("templates", "slurm.tmpl", package = "tolmaven"),
#'      resources = list(walltime = 3600), scheduler.latency = 0.1)
#' upfirdn_sigmf("capture", "received", rev(taps), down = 4)
#' plan(sequential)
#' }
upfirdn_sigmf <- function(input, output, h, up = 1, down = 1, datatype = NULL,
                          block = 2^20, ranges = future::nbrOfWorkers(),
                          method = c("direct", "fft", "auto"), scale = NULL,
                          overwrite = FALSE) {
  call <- sys.call()
  stop_missing(call)
  check_arguments(c(h = "taps", up = "count", down = "count", block = "count",
                    ranges = "count"), environment(), call)
  rate <- rate_of(h, up, down, method, call)
  done <- sprintf("filtered by tolmaven::upfirdn_sigmf() with %d %s taps, up = %s, down = %s",
                  length(rate$h), if (is.complex(rate$h)) "complex" else "real",
                  format(rate$up), format(rate$down))
  filter_recording(input, output, rate, datatype, block, ranges, done, call,
                   scale = scale, overwrite = overwrite)
}

#' @rdname upfirdn_sigmf
#' @export
upfirdn_split <- function(x, h, up = 1, down = 1, ranges = future::nbrOfWorkers(),
                          method = c("direct", "fft", "auto")) {
  call <- sys.call()
  stop_missing(call)
  check_arguments(c(x = "signal", h = "taps", up = "count", down = "count",
                    ranges = "count"), environment(), call)
  rate <- rate_of(h, up, down, method, call)
  x <- as_values(x)
  total <- upfirdn_length(NROW(x), length(h), up, down)
  parts <- if (!is.na(total)) output_ranges(total, ranges)
  if (is.null(parts) || nrow(parts) <= 1L) return(upfirdn(x, h, up, down, rate$method_name))
  # Each future is given its own window of x, and no more.
  w <- input_windows(rate, parts[, "first"], parts[, "count"], NROW(x))
  windows <- lapply(seq_len(nrow(parts)), function(i) {
    rows <- seq.int(w$start[[i]] + 1, length.out = w$size[[i]])
    list(x = if (is.matrix(x)) x[rows, , drop = FALSE] else x[rows], first =
           parts[i, "first"] - w$shift[[i]], count = parts[i, "count"])
  })
  pieces <- in_workers(windows, "memory_range", rate = rate)
  if (is.matrix(x)) do.call(rbind, pieces) else do.call(c, pieces)
}

# The file job: the recording `input` filtered at `rate` (rate_of()) into
# `output`, its description saying `done`. Output sample j is output
# skip + j of upfirdn() of the whole recording, for j = 0 .. total - 1:
# by default all of upfirdn()'s outputs; resample_sigmf() gives `total`
# (a function of the input's samples) and `skip` to drop the filter's
# delay, outputs past upfirdn()'s end being zeros. `scale` and
# `overwrite` as upfirdn_sigmf() takes them.
filter_recording <- function(input, output, rate, datatype, block, ranges, done, call,
                             total = NULL, skip = 0, scale = NULL, overwrite = FALSE) {
  check_datatype(datatype, call)
  check_scale(scale, call)
  check_flag(overwrite, "overwrite", call)
  paths <- sigmf_paths(input)
  out_paths <- sigmf_paths(output)
  meta <- read_sigmf_meta(paths$meta)
  from <- sigmf_layout(meta, paths)
  out_meta <- filtered_meta(meta, from, rate, datatype, done)
  whole <- job_length(from$samples, rate, call)
  total <- if (is.null(total)) whole else total(from$samples)
  target <- open_sigmf_output(out_paths, overwrite,
                              input = list(meta = paths$meta, data = from$data))
  on.exit(discard_sigmf_output(target))
  to <- sigmf_layout(out_meta, target$paths, size = 0, scale = scale)
  write_file(target$temp$data, size = total * to$sample_bytes, name = target$paths$data)
  # Steps of at most `block` outputs, and about as many input samples, at
  # least one for each range.
  steps <- output_ranges(total, max(ranges, ceiling(max(from$samples, total) / block)))
  progress <- progressr::progressor(steps = nrow(steps))
  job <- list(from = from, to = to, file = target$temp$data, rate = rate, skip = skip,
              progress = progress)
  over_ranges(steps, ranges, job, "file_range")
  finish_sigmf_output(target, out_meta)
  invisible(target$paths$meta)
}

# The taps, the rates and the method (its name and its code) of a job.
rate_of <- function(h, up, down, method, call) {
  method <- check_choice(method, names(codes$method), "method", call)
  list(h = as_values(as.vector(h)), up = as.double(up), down = as.double(down),
       method_name = method, method = codes$method[[method]])
}

# The outputs of upfirdn() of n samples at the job's rates, which the
# core's rule of the length must allow.
job_length <- function(n, rate, call) {
  total <- upfirdn_length(n, length(rate$h), rate$up, rate$down)
  if (is.na(total)) {
    stop_tolmaven("size", sprintf(paste(
      "upfirdn() of the recording's %s samples would be longer than it computes:",
      "`(samples - 1) * up + length(h)` must be at most 2^62, and the outputs at",
      "most 2^52."), format(n, scientific = FALSE)), call)
  }
  total
}

# Outputs 0 .. total - 1 in at most `ranges` ranges of nearly equal
# sizes: a matrix of columns first and count, a row a range.
output_ranges <- function(total, ranges) {
  n <- max(1, min(ranges, total))
  edges <- floor(total * (0:n) / n)
  cbind(first = edges[-(n + 1)], count = diff(edges))
}

# The windows of input samples that outputs first .. first + count - 1
# take (each of vectors first and count), of n samples, as the core puts
# them (src/core/upfirdn_windows.h): list(start, size, shift), the window's
# first sample, its samples and the number in the whole of its first
# output.
input_windows <- function(rate, first, count, n) {
  .Call(tolmaven_upfirdn_windows, length(rate$h), rate$up, rate$down, as.double(first),
        as.double(count), as.double(n))
}

memory_range <- function(piece, rate) {
  y <- .Call(tolmaven_upfirdn_range, piece$x, rate$h, rate$up, rate$down,
             piece$first, piece$count, rate$method)
  if (is.integer(y)) stop_fft_memory(NULL)
  y
}

# The function named job_range, called as job_range(steps, job) for each
# of `ranges` runs of consecutive rows of `steps` (ranges of outputs
# computed at once): in this process for one range, else as futures.
over_ranges <- function(steps, ranges, job, job_range) {
  n <- min(ranges, nrow(steps))
  run <- floor((seq_len(nrow(steps)) - 1) * n / nrow(steps))
  pieces <- lapply(split(seq_len(nrow(steps)), run), function(rows) {
    steps[rows, , drop = FALSE]
  })
  if (length(pieces) == 1L) return(invisible(match.fun(job_range)(pieces[[1]], job)))
  in_workers(unname(pieces), job_range, job = job)
  invisible()
}

# The function of this package named `name` applied to each element of X
# (with the further arguments ...) as futures; `seeds`, a random-number
# stream for each element, as future_lapply()'s future.seed. The futures
# call it through the package's namespace, which a worker loads once and
# keeps: as a function of the package, it would have the future framework
# attach the package before each future and detach it after, a tenth of a
# second or more per future.
in_workers <- function(X, name, ..., seeds = NULL) {
  future.apply::future_lapply(X, worker_call, name = name, ..., future.seed = seeds)
}

worker_call <- function(x, name, ...) getNamespace("tolmaven")[[name]](x, ...)
environment(worker_call) <- baseenv()

# Outputs of the file job for the rows of `steps` (samples of the output
# file): each step's input window read from the input, its outputs written
# at their offset in the output's data file, all in one call that reuses
# its buffers.
file_range <- function(steps, job) {
  parts <- cached_parts(steps, job$rate)
  plan <- do.call(cbind, in_code_order(list(
    first = parts[, "first"] + job$skip, count = parts[, "count"],
    report = parts[, "last"], at = parts[, "first"]), codes$plan_column))
  storage.mode(plan) <- "double"
  files <- enc2native(path.expand(c(job$from$data, job$file)))
  failed <- .Call(tolmaven_upfirdn_file, files, c(codec_of(job$from), codec_of(job$to)),
                  job$rate$h, c(job$rate$up, job$rate$down), as.double(job$from$samples),
                  job$rate$method, plan, job$progress)
  if (identical(failed, c(0L, codes$problem[["no_memory"]]))) stop_fft_memory(NULL)
  if (is.list(failed)) stop_file_failure(failed, c(job$from$data, job$to$data))
  if (!is.null(failed)) stop_misfit(failed[[1L]], failed[[2L]], job$to, job$to$data)
  invisible()
}

# For the file job's report list(problem, file, reason) on one of its two
# files, named as `names` name them (the output's by its final name).
stop_file_failure <- function(failed, names) {
  problems <- codes$file_problem
  what <- switch(names(problems)[match(failed[[1L]], problems)],
                 not_opened = "The SigMF data file %s cannot be opened",
                 ended = "The SigMF data file %s ended before the samples to read",
                 not_written = "The file %s could not be written")
  reason <- if (nzchar(failed[[3L]])) paste0(": ", failed[[3L]]) else ""
  stop_sigmf(paste0(what, reason, "."), names[[failed[[2L]]]])
}

# The steps cut into parts of at most about `cached_samples` input samples
# and outputs, whose samples are still in the processor's cache when they
# are filtered after decoding (whole steps of a million samples took
# about a tenth longer); `last` marks the last part of a step, after which
# its progress is reported. Parts of 2^17 samples filter as fast as parts
# of 2^12 to 2^16, and each part's write costs a few microseconds besides
# its bytes: half as many writes as parts of 2^16 took a sixth off the
# writing.
cached_samples <- 2^17
cached_parts <- function(steps, rate) {
  parts <- lapply(seq_len(nrow(steps)), function(i) {
    count <- steps[i, "count"]
    p <- output_ranges(count, ceiling(max(count, count * rate$down / rate$up) / cached_samples))
    p[, "first"] <- p[, "first"] + steps[i, "first"]
    cbind(p, last = seq_len(nrow(p)) == nrow(p))
  })
  do.call(rbind, parts)
}

# The metadata of the filtered recording, its description saying `done`.
filtered_meta <- function(meta, from, rate, datatype, done) {
  complex <- from$complex || is.complex(rate$h)
  if (is.null(datatype)) {
    datatype <- if (from$kind == codes$sample_kind[["f"]]) from$name else "rf32_le"
    if (complex) datatype <- sub("^r", "c", datatype)
  }
  if (complex && startsWith(datatype, "r")) {
    stop_argument("datatype", sprintf(
      "`datatype` must be a complex type for complex outputs, not \"%s\".",
      datatype), NULL)
  }
  scale <- rate$up / rate$down
  move <- function(item) {
    start <- item[["core:sample_start"]]
    for (key in c("core:sample_start", "core:global_index", "core:offset")) {
      if (is.numeric(item[[key]])) item[[key]] <- floor(item[[key]] * scale)
    }
    if (is.numeric(start) && is.numeric(item[["core:sample_count"]])) {
      end <- ceiling((start + item[["core:sample_count"]]) * scale)
      item[["core:sample_count"]] <- end - item[["core:sample_start"]]
    }
    item
  }
  meta <- for_new_data(meta)
  global <- move(meta[["global"]])
  global[["core:datatype"]] <- datatype
  if (is.numeric(global[["core:sample_rate"]])) {
    global[["core:sample_rate"]] <- global[["core:sample_rate"]] * scale
  }
  said <- global[["core:description"]]
  global[["core:description"]] <- if (is.character(said) && nzchar(said)) {
    paste0(said, "; ", done)
  } else {
    done
  }
  list(global = global, captures = lapply(meta[["captures"]], move),
       annotations = lapply(meta[["annotations"]], move))
}
