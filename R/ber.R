#' Simulate a link's bit error rate
#'
#' Sends random bits through a link at each Eb/N0 and counts the bit
#' errors, in batches, until a point has `min_errors` errors or `max_bits`
#' bits. A batch of `batch_symbols` symbols draws uniformly random labels
#' (the bits, `bits_per_symbol` to a symbol), maps them to the
#' constellation, shapes them with `taps` at `sps` samples per symbol
#' ([shape_symbols()]), adds complex white Gaussian noise at the point's
#' Eb/N0 ([add_noise()], taking the taps to have unit energy), filters and
#' samples with the matched filter ([matched_filter()]) and decides
#' ([demodulate()]). Without `taps`, the symbols go through the noise as
#' they are. With a `channel`, the shaped signal goes through it before
#' the noise ([apply_channel()]), drawn afresh for each batch from the
#' batch's stream, and the receiver keeps as many samples as were sent;
#' the noise stays that of the Eb/N0 for the signal's nominal power, so
#' the `theory` column (white noise alone) shows the channel's loss.
#' With a `receiver` ([receiver()]), the received signal goes through its
#' loops instead of the matched filter alone: symbol timing recovery, the
#' carrier loop and an equaliser, each started afresh for each batch, and
#' only the symbols after its acquisition are counted, so that `bits` and
#' the rates are those of the symbols decided.
#'
#' The batches run through [future.apply::future_lapply()], so the
#' caller's [future::plan()] says where: in this R process
#' (`plan(sequential)`, the default), on the cores of this machine
#' (`plan(multisession)`), on other machines (`plan(cluster, workers =
#' hosts)`) or as jobs of a batch scheduler (`future.batchtools`, below). The
#' results do not depend on the plan nor on the number of workers: each
#' batch draws from a random-number stream of its own (L'Ecuyer-CMRG,
#' [parallel::nextRNGStream()] for each point and
#' [parallel::nextRNGSubStream()] for each batch of it), and a point's
#' count stops at the first batch, in order, at which it has enough errors
#' or bits; batches computed beyond it are discarded. The streams come
#' from `seed`: by default one draw from the caller's random-number
#' generator, so that [set.seed()] makes a simulation reproducible, and
#' the caller's generator is otherwise left as it was.
#'
#' Progress is signalled through [progressr::progressor()], a step a batch,
#' from any plan; the package sets no handler, so whether and how it shows
#' is the caller's choice. In an interactive session,
#' `progressr::handlers(global = TRUE)` once shows a progress bar for every
#' call after it (or wrap one call in [progressr::with_progress()]);
#' `progressr::handlers("cli")` draws it with cli. progressr reports
#' nothing outside an interactive session unless it is enabled, so a script
#' run by `Rscript` sets `options(progressr.enable = TRUE)` as well:
#' ```
#' options(progressr.enable = TRUE)
#' progressr::handlers(global = TRUE)
#' result <- simulate_ber(psk(4, pi / 4), 0:8, taps, sps = 8)
#' ```
#'
#' The confidence interval is the exact (Clopper-Pearson) binomial interval
#' of the bit error rate, taking the bits as independent trials; errors of
#' one symbol's bits are not quite independent, so the interval is a
#' little narrow where many symbol errors hit more than one bit.
#'
#' @section Jobs of a Slurm cluster: Under a plan of `future.batchtools`,
#'   each future is a job of a batch scheduler, and `workers` is the number
#'   of jobs sent at once (100 unless set), and so of the futures a call
#'   makes: at most that many for each round of batches of
#'   [simulate_ber()], one for each range of [upfirdn_sigmf()] and
#'   [upfirdn_split()]. For Slurm, the package ships a batchtools
#'   template, `system.file("templates", "slurm.tmpl", package =
#'   "tolmaven")`, which runs each job with the R of the session that sent
#'   it and that session's library paths first, so that the jobs load the
#'   same packages. Its resources, each optional, are `walltime` (the time
#'   limit, in seconds; an hour by default), `ncpus` (1), `memory` (in MB)
#'   and `partition`. batchtools waits a second after sending each job
#'   (`scheduler.latency`); a tenth of a second is enough for Slurm, and
#'   takes a call of four short jobs from about 4.5 s to about 2 s. It
#'   keeps the jobs' files in `.future/` in the working folder
#'   (`options(future.cache.path = )` puts them elsewhere), which, like the
#'   recordings of a file job, must be on a file system the nodes share.
#'
#' @param constellation A constellation from [psk()] or [qam()].
#' @param ebn0_db Eb/N0 in dB: a numeric vector of finite values.
#' @param taps The pulse-shaping filter's taps, of unit energy (those of
#'   [pulse_taps()] with `normalize = "energy"`, its default; within 1e-8),
#'   or `NULL` for none.
#' @param sps Samples per symbol with `taps`, which need it: a single whole
#'   number; 1 without them.
#' @param min_errors Bit errors at which a point stops: a single whole
#'   number, at least 1.
#' @param max_bits Bits at which a point stops, whatever its errors (rounded
#'   up to whole batches, and counting the bits sent, those of a
#'   receiver's acquisition too): a single number, at least 1.
#' @param batch_symbols Symbols per batch: a single whole number, at
#'   least 1, taken down to the symbols that `max_bits` needs where it is
#'   more. The results depend on it (it decides where the count stops).
#' @param seed A whole number, the seed of the batches' streams (as for
#'   [set.seed()]), or `NULL`.
#' @param channel `NULL`, or a channel from [channel()] between the
#'   transmitter and the noise.
#' @param receiver `NULL` for the matched filter at the known instants, or
#'   a receiver from [receiver()]: its synchronisers and equaliser after the
#'   channel and the noise.
#' @return A data frame of class `tolmaven_ber`, one row per Eb/N0:
#'   `ebn0_db`, `bits`, `errors`, `ber`, `lower` and `upper` (the 95 %
#'   confidence interval), `symbol_errors`, `ser` and `theory`
#'   ([theory_ber()], which leaves out the interference between symbols
#'   that truncated pulses leave: at the lowest rates a link with short
#'   filters lies measurably above it). [plot()][plot.tolmaven_ber] draws
#'   the rates with their intervals against the theoretical curve, and
#'   overlays several tables.
#' @seealso [theory_ber()], [count_errors()].
#' @export
#' @examples
#' taps <- pulse_taps(0.35, span = 10, sps = 8)
#' set.seed(1)
#' result <- simulate_ber(psk(4, pi / 4), 0:4, taps, sps = 8, min_errors = 200,
#'                        batch_symbols = 5000)
#' result[, c("ebn0_db", "bits", "errors", "ber", "theory")]
#' plot(result)
#' \dontrun{
#' # The same on four local processes, with a progress bar (in a script,
#' # options(progressr.enable = TRUE) first):
#' future::plan(future::multisession, workers = 4)
#' set.seed(1)
#' progressr::with_progress(
#'   result <- simulate_ber(psk(4, pi / 4), 0:4, taps, sps = 8, min_errors = 200,
#'                          batch_symbols = 5000))
#'
#' # As jobs of a Slurm cluster, eight at a time:
#' library(future.batchtools)
#' plan(batchtools_slurm, workers = 8,
#'      template = system.file("templates", "slurm.tmpl", package = "tolmaven"),
#'      resources = list(walltime = 600), scheduler.latency = 0.1)
#' set.seed(1)
#' result <- simulate_ber(psk(4, pi / 4), 0:4, taps, sps = 8, min_errors = 200,
#'                        batch_symbols = 5000)
#' plan(sequential)
#' }
simulate_ber <- function(constellation, ebn0_db, taps = NULL, sps = 1,
                         min_errors = 100, max_bits = 1e7, batch_symbols = 1e4,
                         seed = NULL, channel = NULL, receiver = NULL) {
  call <- sys.call()
  stop_missing(call)
  check_constellation(constellation, call)
  check_ber_arguments(environment(), call)
  check_link_taps(taps, missing(sps), call)
  # A batch of no more symbols than max_bits needs.
  batch_symbols <- min(batch_symbols, ceiling(max_bits / constellation$bits_per_symbol))
  if (batch_symbols > .Machine$integer.max) {
    stop_argument("batch_symbols", sprintf(
      "`batch_symbols` must be at most 2147483647, not %s.",
      format(batch_symbols, scientific = FALSE)),
      call)
  }
  if (is.null(seed)) seed <- sample.int(.Machine$integer.max, 1L)
  state <- random_state()
  on.exit(set_random_state(state))
  link <- list(constellation = constellation, taps = taps, sps = as.integer(sps),
               n_symbols = as.integer(batch_symbols), channel = channel,
               receiver = receiver)
  batch_bits <- batch_symbols * constellation$bits_per_symbol
  max_batches <- ceiling(max_bits / batch_bits)
  points <- lapply(seq_along(ebn0_db), function(i) {
    list(ebn0_db = ebn0_db[[i]], errors = 0, symbol_errors = 0, symbols = 0, batches = 0,
         computed = 0, done = FALSE)
  })
  streams <- point_streams(seed, length(ebn0_db))
  progress <- progressr::progressor(steps = length(points) * max_batches)
  while (!all(vapply(points, `[[`, NA, "done"))) {
    round <- plan_round(points, min_errors, max_batches)
    tasks <- unlist(lapply(which(round > 0), function(i) {
      lapply(seq_len(round[[i]]), function(b) c(i, points[[i]]$computed + b))
    }), recursive = FALSE)
    seeds <- lapply(tasks, function(task) batch_stream(streams[[task[[1]]]], task[[2]]))
    counts <- in_workers(tasks, "ber_task", link = link, ebn0_db = ebn0_db,
                         progress = progress, seeds = seeds)
    points <- take_counts(points, tasks, counts, min_errors, max_batches)
    for (i in which(vapply(points, `[[`, NA, "done") & round > 0)) {
      progress(amount = max_batches - points[[i]]$computed)
    }
  }
  ber_table(points, constellation)
}

check_ber_arguments <- function(env, call) {
  kinds <- c(ebn0_db = "numeric_vector", sps = "samples", min_errors = "count",
             max_bits = "number", batch_symbols = "count")
  must_be <- c(ebn0_db = "a numeric vector of finite values",
               max_bits = "a single number, at least 1",
               seed = "a single whole number of at most 2^31 - 1 in size")
  check_arguments(kinds, env, call, must_be = must_be)
  problem <- codes$problem
  bad <- function(arg, value) {
    stop_bad_argument(arg, phrase_for(arg, "number", must_be, arg == "seed"), value,
                      problem[["value"]], call)
  }
  if (length(env$ebn0_db) == 0L) {
    stop_bad_argument("ebn0_db", must_be[["ebn0_db"]], env$ebn0_db,
                      problem[["length"]], call)
  }
  if (!all(is.finite(env$ebn0_db))) bad("ebn0_db", env$ebn0_db[!is.finite(env$ebn0_db)][[1]])
  if (env$max_bits < 1) bad("max_bits", env$max_bits)
  if (!is.null(env$taps)) {
    check_arguments(c(taps = "link_taps"), env, call, or_null = TRUE)
  } else if (env$sps != 1) {
    stop_argument("sps", sprintf("`sps` must be 1 without `taps`, not %s.",
                                 describe_value(env$sps)), call)
  }
  if (!is.null(env$channel)) check_channel(env$channel, call)
  if (!is.null(env$receiver)) {
    check_receiver(env$receiver, env$constellation, env$taps, env$sps, call)
  }
  check_arguments(c(seed = "number"), env, call, must_be = must_be, or_null = TRUE)
  if (!is.null(env$seed) &&
      (env$seed != trunc(env$seed) || abs(env$seed) > .Machine$integer.max)) {
    bad("seed", env$seed)
  }
}

# Taps as the link's noise assumes them: given with their samples per
# symbol, and of unit energy (within rounding), so that the shaped
# symbols keep their energy.
check_link_taps <- function(taps, sps_missing, call) {
  if (is.null(taps)) return()
  if (sps_missing) {
    stop_argument("sps", paste("`sps` is missing: with `taps`, give the samples per",
                               "symbol that they were designed for."), call)
  }
  energy <- sum(Re(taps)^2 + Im(taps)^2)
  if (!(abs(energy - 1) <= 1e-8)) {
    stop_argument("taps", sprintf(paste(
      "`taps` must have unit energy, which the noise at each Eb/N0 assumes",
      "(pulse_taps() with normalize = \"energy\"), not an energy of %s."),
      format(energy, digits = 6)), call)
  }
}

# The random-number state of the session: its generators and .Random.seed
# (NULL before its first use). Batches under a sequential plan run in this
# process, each from a stream of its own; the caller's state is put back
# afterwards, the generators too when there was no .Random.seed to hold
# them.
random_state <- function() {
  seed <- if (exists(".Random.seed", envir = globalenv(), inherits = FALSE)) {
    get(".Random.seed", envir = globalenv())
  }
  list(kind = RNGkind(), seed = seed)
}

set_random_state <- function(state) {
  if (!is.null(state$seed)) {
    assign(".Random.seed", state$seed, envir = globalenv())
  } else {
    do.call(RNGkind, as.list(state$kind))
    rm(".Random.seed", envir = globalenv())
  }
}

# One L'Ecuyer-CMRG stream per point, from `seed`.
point_streams <- function(seed, n) {
  state <- random_state()
  on.exit(set_random_state(state))
  set.seed(seed, kind = "L'Ecuyer-CMRG", normal.kind = "Inversion",
           sample.kind = "Rejection")
  stream <- get(".Random.seed", envir = globalenv())
  streams <- vector("list", n)
  for (i in seq_len(n)) {
    stream <- parallel::nextRNGStream(stream)
    streams[[i]] <- stream
  }
  streams
}

# Batch b of a point: substream b - 1 of its stream.
batch_stream <- function(stream, b) {
  for (i in seq_len(b - 1)) stream <- parallel::nextRNGSubStream(stream)
  stream
}

# How many more batches each point gets in the next round: enough for
# its errors by the rate so far (twice as many as so far while it has
# none), within its budget, and at least a share of the workers.
plan_round <- function(points, min_errors, max_batches) {
  active <- !vapply(points, `[[`, NA, "done")
  share <- ceiling(future::nbrOfWorkers() / sum(active))
  vapply(seq_along(points), function(i) {
    p <- points[[i]]
    if (!active[[i]]) return(0)
    need <- if (p$errors > 0) {
      ceiling(1.1 * (min_errors - p$errors) * p$batches / p$errors)
    } else {
      max(1, p$batches)
    }
    min(max(need, share, 1), max_batches - p$computed)
  }, 0)
}

# Adds each point's new batches, in order, up to the first at which it
# has min_errors errors or max_batches batches.
take_counts <- function(points, tasks, counts, min_errors, max_batches) {
  for (t in seq_along(tasks)) {
    i <- tasks[[t]][[1]]
    p <- points[[i]]
    p$computed <- p$computed + 1
    if (!p$done) {
      p$errors <- p$errors + counts[[t]][[1]]
      p$symbol_errors <- p$symbol_errors + counts[[t]][[2]]
      p$symbols <- p$symbols + counts[[t]][[3]]
      p$batches <- p$batches + 1
      p$done <- p$errors >= min_errors || p$batches >= max_batches
    }
    points[[i]] <- p
  }
  points
}

# Batch task[[2]] of point task[[1]], in a worker, from the stream the
# future was given.
ber_task <- function(task, link, ebn0_db, progress) {
  counted <- ber_batch(link, ebn0_db[[task[[1]]]])
  progress(sprintf("Eb/N0 %g dB", ebn0_db[[task[[1]]]]))
  counted
}

# The bit and symbol errors of one batch of the link, and the symbols
# counted, drawn from the random-number generator as it stands.
ber_batch <- function(link, ebn0_db) {
  cs <- link$constellation
  labels <- sample.int(cs$M, link$n_symbols, replace = TRUE) - 1L
  symbols <- .Call(tolmaven_map_labels, labels, cs$points)
  signal <- if (is.null(link$taps)) symbols else upfirdn(symbols, link$taps, up = link$sps)
  if (!is.null(link$channel)) signal <- through_channel(signal, link$channel)
  noisy <- add_noise(signal, ebn0_db = ebn0_db, bits_per_symbol = cs$bits_per_symbol,
                     sps = link$sps)
  rx <- link$receiver
  if (is.null(rx)) {
    received <- if (is.null(link$taps)) noisy else {
      matched_filter(noisy, link$taps, link$sps, n_symbols = link$n_symbols)
    }
  } else {
    received <- receive_batch(rx, noisy, symbols, cs, link$taps, link$sps)
    counted <- seq_along(received) > rx$acquisition
    received <- received[counted]
    labels <- labels[seq_along(counted)][counted]
  }
  decided <- decide_labels(received, cs)
  c(.Call(tolmaven_bit_errors, labels, decided, cs$bits_per_symbol),
    sum(decided != labels, is.na(decided), na.rm = TRUE), length(labels))
}

ber_table <- function(points, constellation) {
  column <- function(name) vapply(points, `[[`, 0, name)
  bits <- column("symbols") * constellation$bits_per_symbol
  errors <- column("errors")
  ebn0_db <- column("ebn0_db")
  out <- data.frame(
    ebn0_db = ebn0_db, bits = bits, errors = errors, ber = errors / bits,
    lower = ifelse(errors == 0, 0, stats::qbeta(0.025, errors, bits - errors + 1)),
    upper = ifelse(errors == bits, 1, stats::qbeta(0.975, errors + 1, bits - errors)),
    symbol_errors = column("symbol_errors"),
    ser = column("symbol_errors") / column("symbols"),
    theory = theory_ber(constellation, ebn0_db))
  attr(out, "constellation") <- constellation
  class(out) <- c("tolmaven_ber", "data.frame")
  out
}

#' Plot bit error rates
#'
#' Draws one or more error-rate curves from [simulate_ber()] against Eb/N0
#' on a logarithmic axis (base graphics), as bertool overlays them: each
#' simulated curve's rates as points with their 95 % intervals, and the
#' theoretical curve of its constellation ([theory_ber()]) as a line in
#' the same colour, lighter (once for each constellation).
#'
#' Points without errors have no rate to draw on a logarithmic axis and
#' are left out; their intervals' upper ends still set the axis.
#'
#' @param x A `"tolmaven_ber"` table from [simulate_ber()].
#' @param y Further tables to overlay: `NULL`, one table, or a list of them.
#' @param ... Further arguments to [graphics::plot()] for the axes, such as
#'   `xlim` or `ylim`.
#' @param labels Legend labels for `x` and the tables of `y`; by default
#'   the constellations' names.
#' @param col Colours of the curves, recycled.
#' @param theory `FALSE` to leave out the theoretical curves.
#' @param main,xlab,ylab Titles; `main` by default names the constellation
#'   of a single curve.
#' @return `x`, invisibly.
#' @seealso [simulate_ber()], [theory_ber()].
#' @export
#' @examples
#' set.seed(1)
#' qpsk <- simulate_ber(psk(4, pi / 4), 0:6, min_errors = 100, batch_symbols = 5000)
#' qam16 <- simulate_ber(qam(16), 0:10, min_errors = 100, batch_symbols = 5000)
#' plot(qpsk, qam16)
plot.tolmaven_ber <- function(x, y = NULL, ..., labels = NULL, col = curve_colours,
                              theory = TRUE, main = NULL, xlab = "Eb/N0 (dB)",
                              ylab = "bit error rate") {
  curves <- c(list(x), if (inherits(y, "tolmaven_ber")) list(y) else y)
  names <- vapply(curves, function(r) attr(r, "constellation")$name, "")
  if (is.null(labels)) labels <- names
  if (is.null(main)) {
    main <- if (length(curves) == 1L) paste(names, "bit error rate") else "Bit error rate"
  }
  col <- rep_len(col, length(curves))
  with_theory <- theory & !duplicated(names)
  lines <- lapply(seq_along(curves), function(i) {
    if (!with_theory[[i]]) return(NULL)
    r <- curves[[i]]
    grid <- seq(min(r$ebn0_db), max(r$ebn0_db), length.out = 100)
    list(x = grid, y = theory_ber(attr(r, "constellation"), grid))
  })
  shown <- lapply(curves, function(r) r$errors > 0)
  values <- c(unlist(Map(function(r, s) c(r$lower[s], r$upper), curves, shown)),
              unlist(lapply(lines, `[[`, "y")))
  values <- values[values > 0]
  graphics::plot(range(unlist(lapply(curves, `[[`, "ebn0_db"))), range(values),
                 type = "n", log = "y", main = main, xlab = xlab, ylab = ylab, ...)
  for (i in seq_along(curves)) {
    if (!is.null(lines[[i]])) {
      graphics::lines(lines[[i]], col = grDevices::adjustcolor(col[[i]], 0.5), lwd = 2)
    }
    r <- curves[[i]][shown[[i]], ]
    graphics::arrows(r$ebn0_db, r$lower, r$ebn0_db, r$upper, angle = 90, code = 3,
                     length = 0.03, col = col[[i]])
    graphics::points(r$ebn0_db, r$ber, pch = 19, col = col[[i]])
  }
  graphics::legend("bottomleft",
                   c(labels, if (any(with_theory)) "theory (lines)"),
                   col = c(col, if (any(with_theory)) "grey50"),
                   pch = c(rep(19, length(curves)), if (any(with_theory)) NA),
                   lty = c(rep(NA, length(curves)), if (any(with_theory)) 1),
                   lwd = c(rep(NA, length(curves)), if (any(with_theory)) 2),
                   bty = "n")
  invisible(x)
}
