#' Error vector magnitude and modulation error ratio
#'
#' Measures how far received symbols lie from the points they stand for:
#' the error vector magnitude (EVM, rms and peak, in % and dB), the
#' modulation error ratio (MER) and the signal-to-noise ratio they
#' estimate. The references are the symbols sent (data-aided), or, given a
#' constellation, the nearest point of each received symbol (decisions, as
#' [demodulate()] makes them).
#'
#' With the received symbols \eqn{x_k}{x[k]}, their references
#' \eqn{s_k}{s[k]} and the error vectors \eqn{e_k = x_k - s_k}{e[k] = x[k]
#' - s[k]}, \eqn{k = 1, \ldots, n}{k = 1, ..., n}:
#' \deqn{\mathrm{EVM}_{rms} = \sqrt{\frac{\frac{1}{n}\sum_k |e_k|^2}{P}}, \qquad \mathrm{EVM}_{peak} = \frac{\max_k |e_k|}{\sqrt{P}}, \qquad \mathrm{MER} = 10 \log_{10} \frac{\sum_k |s_k|^2}{\sum_k |e_k|^2}\ \mathrm{dB},}{EVM_rms = sqrt(mean(|e|^2) / P), EVM_peak = max(|e|) / sqrt(P), MER = 10 log10(sum(|s|^2) / sum(|e|^2)) dB,}
#' where \eqn{P}{P} is the mean power of the references, \eqn{\frac{1}{n}
#' \sum_k |s_k|^2}{mean(|s|^2)} (`normalize = "average"`, as 3GPP and IEEE
#' 802.11 define EVM), or their peak power, \eqn{\max_k |s_k|^2}{max(|s|^2)}
#' (`normalize = "peak"`). EVM in dB is \eqn{20 \log_{10}}{20 log10} of
#' the rms EVM; with average normalisation it is minus the MER. The
#' symbols are taken as they are: scale and rotate them first where the
#' receiver leaves a gain or a phase.
#'
#' The SNR estimate is the MER: the ratio of the mean symbol energy to the
#' mean energy of the error. For symbols from a unit-energy matched
#' filter ([matched_filter()]) over white Gaussian noise it estimates
#' Es/N0, whatever else (interference, a channel's residue) adds to the
#' error. Decisions make a good reference only where they are nearly all
#' right: where noise carries symbols past the decision boundaries, each
#' such error is measured to the wrong point, shorter, and the SNR
#' estimate comes out high.
#'
#' @param x The received symbols: a numeric or complex vector of finite
#'   values, one per symbol.
#' @param reference The symbols sent: a numeric or complex vector as long as
#'   `x`; or a constellation from [psk()] or [qam()], whose nearest points
#'   to `x` are then the references.
#' @param normalize `"average"` or `"peak"`: the power the EVM is relative
#'   to.
#' @return An object of class `tolmaven_evm`, a list: `rms` (a fraction),
#'   `percent`, `db`, `peak_percent`, `mer_db`, `snr_db`, `symbols`,
#'   `reference` (`"symbols"` or `"decisions"`), `normalize`, and, for
#'   its `plot()` method, which draws the received symbols over the
#'   reference points (as a density where there are many, see
#'   [plot.tolmaven_constellation()]), `samples`, `points` and
#'   `constellation` (`NULL` for data-aided references).
#' @section Errors:
#' A missing or non-finite `x`, a `reference` that is neither a
#' constellation nor a vector as long as `x`, or a reference of no power,
#' stops with a message naming the argument.
#' @seealso [channel()], [add_noise()], [plot.tolmaven_constellation()].
#' @export
#' @examples
#' set.seed(1)
#' qam16 <- qam(16)
#' sent <- modulate(rbinom(4e4, 1, 0.5), qam16)
#' received <- add_noise(sent, esn0_db = 25)
#' m <- evm(received, sent)
#' m
#' # Against decisions instead of the symbols sent: nearly the same here.
#' round(evm(received, qam16)$mer_db, 1)
#' plot(m)
evm <- function(x, reference, normalize = c("average", "peak")) {
  call <- sys.call()
  stop_missing(call)
  must_be <- c(
    x = "a numeric or complex vector of finite values",
    reference = "a constellation, or a numeric or complex vector of finite values as long as `x`"
  )
  x <- received_samples(x, call)
  if (!all(is.finite(x))) {
    stop_bad_argument("x", must_be[["x"]], x[!is.finite(x)][[1]],
                      codes$problem[["value"]], call)
  }
  normalize <- check_choice(normalize, c("average", "peak"), "normalize", call)
  constellation <- NULL
  if (inherits(reference, "tolmaven_constellation")) {
    constellation <- reference
    reference <- constellation$points[decide_labels(x, constellation) + 1L]
    points <- constellation$points
  } else {
    check_arguments(c(reference = "vector"), environment(), call, must_be = must_be)
    if (length(reference) != length(x) || !all(is.finite(reference))) {
      stop_bad_argument("reference", must_be[["reference"]], reference,
                        codes$problem[[if (length(reference) != length(x)) "length" else "value"]],
                        call)
    }
    reference <- received_samples(reference, call)
    points <- unique(as.complex(reference))
  }
  power <- Re(reference)^2 + Im(reference)^2
  if (length(x) == 0L || sum(power) == 0) {
    stop_argument("reference", "`reference` must have some power: symbols not all 0.", call)
  }
  error <- Re(x - reference)^2 + Im(x - reference)^2
  scale <- if (normalize == "average") mean(power) else max(power)
  rms <- sqrt(mean(error) / scale)
  mer_db <- 10 * log10(sum(power) / sum(error))
  structure(list(rms = rms, percent = 100 * rms, db = 20 * log10(rms),
                 peak_percent = 100 * sqrt(max(error) / scale), mer_db = mer_db,
                 snr_db = mer_db, symbols = length(x),
                 reference = if (is.null(constellation)) "symbols" else "decisions",
                 normalize = normalize, samples = x, points = points,
                 constellation = constellation),
            class = "tolmaven_evm")
}

#' @export
print.tolmaven_evm <- function(x, ...) {
  against <- if (x$reference == "symbols") "the symbols sent" else {
    sprintf("decisions for %s", x$constellation$name)
  }
  cat(sprintf("<EVM of %s symbols against %s>\n", format(x$symbols, big.mark = ","), against))
  cat(sprintf("  rms %.4g %% (%.2f dB), peak %.4g %%, of the %s power of the references\n",
              x$percent, x$db, x$peak_percent, x$normalize))
  cat(sprintf("  MER %.2f dB: an SNR (Es/N0) of %.2f dB\n", x$mer_db, x$snr_db))
  invisible(x)
}

#' @export
plot.tolmaven_evm <- function(x, main = NULL, density = NULL, ...) {
  if (is.null(main)) main <- sprintf("EVM %.3g %%, MER %.1f dB", x$percent, x$mer_db)
  if (!is.null(x$constellation)) {
    graphics::plot(x$constellation, x$samples, main = main, density = density, ...)
  } else {
    draw_received(x$samples, x$points, main, density, ...)
  }
  invisible(x)
}

# Received samples are drawn as points up to this many, as a density of
# their counts in square bins beyond.
density_above <- 5000

# Received samples on axes of equal scale, with the points they stand for
# on top; the axes reach the farthest point or all but the farthest 0.1 %
# of the samples, whichever lies further out.
draw_received <- function(samples, points, main, density = NULL, ...) {
  samples <- as.complex(samples)
  samples <- samples[is.finite(samples)]
  if (is.null(density)) density <- length(samples) > density_above
  reach <- max(Mod(points), if (length(samples)) stats::quantile(Mod(samples), 0.999))
  limit <- 1.1 * max(reach, .Machine$double.xmin)
  graphics::plot(NA, xlim = c(-limit, limit), ylim = c(-limit, limit), asp = 1,
                 main = main, xlab = "in phase", ylab = "quadrature", ...)
  if (density) {
    draw_density(samples, limit)
  } else {
    graphics::points(Re(samples), Im(samples), pch = 16, cex = 0.5,
                     col = grDevices::adjustcolor("steelblue", alpha.f = 0.5))
  }
  graphics::abline(h = 0, v = 0, col = "grey70")
  graphics::points(Re(points), Im(points), pch = 3, cex = 1.3, lwd = 2, col = "firebrick")
}

# The samples within the square of half-width `limit` counted in 200 x 200
# bins, drawn by the square root of their counts (empty bins left blank).
draw_density <- function(samples, limit, bins = 200) {
  inside <- abs(Re(samples)) < limit & abs(Im(samples)) < limit
  breaks <- seq(-limit, limit, length.out = bins + 1)
  i <- findInterval(Re(samples[inside]), breaks, all.inside = TRUE)
  j <- findInterval(Im(samples[inside]), breaks, all.inside = TRUE)
  counts <- matrix(tabulate(i + (j - 1L) * bins, bins * bins), bins)
  counts[counts == 0] <- NA
  middles <- (breaks[-1] + breaks[-(bins + 1)]) / 2
  graphics::image(middles, middles, sqrt(counts), add = TRUE,
                  col = grDevices::hcl.colors(64, "Blues 3", rev = TRUE))
}

#' Plot traces of a loop, one panel each
#'
#' Draws each numeric trace of `traces` (a timing estimate, a phase, an
#' error, a tap) against its index in a panel of its own, one above the
#' other with a shared title (base graphics): the plot a synchroniser's or
#' an equaliser's trace per symbol calls for, and a channel's gains.
#'
#' @param traces The traces: a data frame, or a list of numeric vectors
#'   (which may differ in length), each named; `NA` values leave gaps.
#' @param main The title above the panels, or `NULL` for none.
#' @param xlab The label of the shared horizontal axis.
#' @param col The colour of the traces, recycled over them.
#' @param ... Further arguments to [graphics::plot()] for every panel, such
#'   as `type` or `lwd`.
#' @return `traces`, invisibly. The panels are set with [par()], which is
#'   restored afterwards.
#' @seealso [channel_gains()], [evm()].
#' @export
#' @examples
#' k <- 0:999
#' plot_traces(list(phase = 0.3 * exp(-k / 150) * cos(k / 20),
#'                  error = 0.1 * exp(-k / 100)),
#'             main = "A loop settling")
plot_traces <- function(traces, main = NULL, xlab = "symbol", col = "steelblue", ...) {
  call <- sys.call()
  stop_missing(call)
  named <- !is.null(names(traces)) && all(nzchar(names(traces)))
  plain <- is.list(traces) && length(traces) > 0L &&
    all(vapply(traces, function(t) is.numeric(t) && !is.object(t), NA))
  if (!(plain && named)) {
    stop_argument("traces", sprintf(
      "`traces` must be a data frame or a list of named numeric vectors, not %s.",
      if (is.list(traces) && !named && plain) "one with unnamed traces" else describe_type(traces)),
      call)
  }
  col <- rep_len(col, length(traces))
  op <- graphics::par(mfrow = c(length(traces), 1), mar = c(2.5, 4.5, 0.8, 1),
                      oma = c(1.5, 0, if (is.null(main)) 0.5 else 2.5, 0))
  on.exit(graphics::par(op))
  for (i in seq_along(traces)) {
    values <- as.double(traces[[i]])
    finite <- values[is.finite(values)]
    ylim <- if (length(finite)) range(finite) else c(-1, 1)
    graphics::plot(seq_along(values), values, type = "l", col = col[[i]], ylim = ylim,
                   xlab = "", ylab = names(traces)[[i]], ...)
    graphics::grid(col = "grey90", lty = 1)
  }
  graphics::mtext(xlab, side = 1, outer = TRUE, line = 0.3)
  if (!is.null(main)) graphics::mtext(main, side = 3, outer = TRUE, line = 0.8, font = 2)
  invisible(traces)
}

# Traces with their title, for a loop's result: `plot()` draws them with
# plot_traces().
new_traces <- function(traces, title) {
  structure(traces, class = c("tolmaven_traces", class(traces)), title = title)
}

#' @export
plot.tolmaven_traces <- function(x, main = attr(x, "title"), ...) {
  traces <- x
  class(traces) <- setdiff(class(x), "tolmaven_traces")
  attr(traces, "title") <- NULL
  plot_traces(traces, main = main, ...)
  invisible(x)
}
