# Plots of spectra: frequency responses, power spectral densities and
# spectrograms in dB, several curves on one set of axes.

#' Plot frequency responses
#'
#' Draws the magnitude of one or more frequency responses in dB against
#' frequency (base graphics), and on request their phase below it, with the
#' ideal response dashed behind them.
#'
#' The magnitude axis runs from 3 dB above the largest value down to the
#' smallest, but no further than 150 dB below the top (`ylim` overrides
#' it); exact zeros of the response, `-Inf` dB, fall off the bottom. The
#' phase is unwrapped along the frequencies (jumps of more than \eqn{\pi}
#' between neighbours taken as whole turns), in radians.
#'
#' @param x A `"tolmaven_response"` from [freq_response()].
#' @param y Further responses to overlay: `NULL`, one response, or a list
#'   of them.
#' @param ... Further arguments to [graphics::plot()] for the axes, such as
#'   `xlim`.
#' @param ideal `NULL`, or a function of frequency (in the units of the
#'   responses) giving the ideal response, real or complex, such as
#'   `function(f) pulse_spectrum(f, alpha, sps) / sps`; drawn dashed.
#' @param phase `TRUE` to draw the phase in a second panel below.
#' @param labels Legend labels for `x` and the responses of `y`; `NULL` for
#'   no legend when there is one response and the number of taps otherwise.
#'   Where the responses' sampling rates differ, each label gets its own.
#' @param col Colours of the curves, recycled.
#' @param ylim The magnitude axis, in dB.
#' @param unit The unit of frequency: by default cycles per sample where
#'   every `fs` is 1 and hertz otherwise; name it where `fs` counts
#'   something else, such as `"cycles per symbol"` for `fs = sps`.
#' @param main,xlab,ylab Titles; `xlab` names `unit` by default.
#' @return `x`, invisibly. With `phase = TRUE` the two panels are set with
#'   [par()] and the layout is restored afterwards.
#' @seealso [freq_response()].
#' @export
#' @examples
#' sps <- 8
#' responses <- lapply(c(4, 8, 16), function(span) {
#'   freq_response(pulse_taps(0.25, span, sps, "normal", "passband"), 2048)
#' })
#' plot(responses[[1]], responses[-1], labels = c("4 symbols", "8", "16"),
#'      ideal = function(f) pulse_spectrum(f, 0.25, sps, "normal") / sps)
plot.tolmaven_response <- function(x, y = NULL, ..., ideal = NULL, phase = FALSE,
                                   labels = NULL, col = curve_colours,
                                   ylim = NULL, unit = NULL,
                                   main = "Frequency response",
                                   xlab = NULL, ylab = "magnitude (dB)") {
  curves <- c(list(x), if (inherits(y, "tolmaven_response")) list(y) else y)
  if (is.null(labels) && length(curves) > 1L) {
    labels <- vapply(curves, function(r) paste(length(r$taps), "taps"), "")
  }
  fs <- vapply(curves, `[[`, 0, "fs")
  units <- axis_units(fs, unit)
  labels <- with_rates(labels, fs, units)
  if (is.null(xlab)) xlab <- units$frequency
  db <- lapply(curves, function(r) 20 * log10(Mod(r$response)))
  if (phase) {
    op <- graphics::par(mfrow = c(2, 1))
    on.exit(graphics::par(op))
  }
  draw_curves(lapply(curves, `[[`, "f"), db, col, labels, ylim, main, xlab,
              ylab, ideal = ideal, ...)
  if (phase) {
    angles <- lapply(curves, function(r) unwrap(Arg(r$response)))
    draw_curves(lapply(curves, `[[`, "f"), angles, col, NULL, NULL,
                "Phase", xlab, "phase (radians)", ...)
  }
  invisible(x)
}

#' Plot power spectral densities
#'
#' Draws one or more Welch spectra from [welch()] in dB,
#' \eqn{10 \log_{10}}{10 log10} of the density (or of the power, for
#' `scaling = "spectrum"`), against frequency (base graphics); each
#' channel of a spectrum of several is a curve of its own.
#'
#' @param x A `"tolmaven_psd"` from [welch()].
#' @param y Further spectra to overlay, of the `scaling` of `x` (one axis
#'   of dB cannot hold densities and powers in bins both): `NULL`, one
#'   spectrum, or a list of them.
#' @param ... Further arguments to [graphics::plot()], such as `xlim`.
#' @param labels Legend labels for the curves (the channels of `x`, then
#'   those of the spectra of `y`), or `NULL`: the channels' names (or
#'   numbers) where some spectrum has several channels, a spectrum of one
#'   channel among them named by its place ("spectrum 2"), and none
#'   otherwise. Where the spectra's sampling rates differ, each label gets
#'   its own (the rates alone label curves that have no label).
#' @param col Colours of the curves, recycled.
#' @param ylim The axis of the density, in dB; by default from the smallest
#'   value (but no more than 150 dB below the largest) to 3 dB above the
#'   largest.
#' @param unit The unit of frequency: by default cycles per sample where
#'   every `fs` is 1 and hertz otherwise; name it where `fs` counts
#'   something else, such as `"cycles per symbol"` for `fs = sps`. The
#'   density's axis is in dB per that unit.
#' @param main,xlab,ylab Titles; by default the title says what `x` holds
#'   ("Power spectral density", or "Power spectrum" for `scaling =
#'   "spectrum"`) and the axes name their units.
#' @return `x`, invisibly.
#' @seealso [welch()].
#' @export
#' @examples
#' set.seed(1)
#' taps <- lowpass(0.2, 0.05)
#' coloured <- upfirdn(rnorm(1e5), taps)
#' plot(welch(coloured, 512), welch(rnorm(1e5), 512),
#'      labels = c("low-pass noise", "white noise"))
#' # The same sound at two rates, each curve labelled with its own:
#' tone <- function(fs) cos(2 * pi * 1000 * (0:(2 * fs - 1)) / fs) + rnorm(2 * fs, sd = 0.01)
#' plot(welch(tone(8000), 256, fs = 8000), welch(tone(48000), 1536, fs = 48000),
#'      labels = c("8 kHz", "48 kHz"))
plot.tolmaven_psd <- function(x, y = NULL, ..., labels = NULL, col = curve_colours,
                              ylim = NULL, unit = NULL,
                              main = NULL, xlab = NULL, ylab = NULL) {
  given <- x
  spectra <- lapply(c(list(x), if (inherits(y, "tolmaven_psd")) list(y) else y), psd_fields)
  x <- spectra[[1L]]
  # Densities and powers in bins differ by the bins' width: one axis of dB
  # cannot hold both.
  other <- setdiff(vapply(spectra, `[[`, "", "scaling"), x$scaling)
  if (length(other)) {
    stop_argument("y", sprintf('`y` must hold spectra of the scaling of `x`, "%s", not "%s".',
                               x$scaling, other[1]), sys.call())
  }
  curves <- psd_curves(spectra)
  units <- axis_units(curves$fs, unit)
  labels <- with_rates(if (is.null(labels)) curves$labels else labels, curves$fs, units)
  density <- x$scaling == "density"
  if (is.null(main)) main <- if (density) "Power spectral density" else "Power spectrum"
  if (is.null(xlab)) xlab <- units$frequency
  if (is.null(ylab)) ylab <- if (density) sprintf("density (%s)", units$density) else "power (dB)"
  draw_curves(curves$f, curves$db, col, labels, ylim, main, xlab, ylab, ...)
  invisible(given)
}

# One curve for each channel of each spectrum: its frequencies, its values
# in dB and its rate, and labels where there are several curves and some
# spectrum has several channels (their names, or numbers; a spectrum of
# one channel among them is named by its place, "spectrum 2").
psd_curves <- function(spectra) {
  channels <- lapply(spectra, function(p) as.matrix(p$psd))
  counts <- vapply(channels, ncol, 0L)
  names <- unlist(lapply(seq_along(channels), function(i) {
    m <- channels[[i]]
    if (ncol(m) == 1L) return(paste("spectrum", i))
    if (is.null(colnames(m))) paste("channel", seq_len(ncol(m))) else colnames(m)
  }))
  columns <- unlist(lapply(channels, function(m) lapply(seq_len(ncol(m)), function(c) m[, c])),
                    recursive = FALSE)
  list(f = rep(lapply(spectra, `[[`, "f"), counts),
       db = lapply(columns, function(v) 10 * log10(v)),
       fs = rep(vapply(spectra, `[[`, 0, "fs"), counts),
       labels = if (any(counts > 1L)) names)
}

#' Plot a spectrogram
#'
#' Draws a spectrogram from [spectrogram()] as an image (base graphics):
#' time across, frequency up, each cell coloured by \eqn{10 \log_{10}}{10
#' log10} of its density (or power, for `scaling = "spectrum"`), with a
#' key of the colours in the right margin.
#'
#' @param x A `"tolmaven_spectrogram"` from [spectrogram()].
#' @param ... Further arguments to [graphics::image()], such as `ylim` or
#'   `useRaster`.
#' @param zlim The range of dB the colours span; by default from the
#'   largest value down by 100 dB, or to the smallest where that is
#'   nearer. Values below it take the first colour.
#' @param col The colours, from the lowest level to the highest.
#' @param unit The unit of frequency, as for [plot.tolmaven_psd()]; the
#'   time axis follows it (seconds for hertz, samples for cycles per
#'   sample).
#' @param key `FALSE` to leave out the key.
#' @param main,xlab,ylab Titles; by default the axes name their units.
#' @return `x`, invisibly. The right margin is widened for the key while
#'   it is drawn and restored afterwards.
#' @seealso [spectrogram()].
#' @export
#' @examples
#' set.seed(1)
#' t <- 0:19999
#' chirp <- cos(2 * pi * (0.05 * t + 0.2 * t^2 / 20000)) + rnorm(20000, sd = 0.1)
#' plot(spectrogram(chirp, segment = 256, fs = 8000))
plot.tolmaven_spectrogram <- function(x, ..., zlim = NULL,
                                      col = grDevices::hcl.colors(64, "viridis"),
                                      unit = NULL, key = TRUE,
                                      main = "Spectrogram", xlab = NULL,
                                      ylab = NULL) {
  units <- axis_units(x$fs, unit)
  if (is.null(xlab)) xlab <- units$time
  if (is.null(ylab)) ylab <- units$frequency
  db <- 10 * log10(t(x$psd))
  if (is.null(zlim)) zlim <- image_range(db[is.finite(db)])
  db[!is.nan(db) & db < zlim[1]] <- zlim[1]
  db[db > zlim[2]] <- zlim[2]
  if (key) {
    mar <- graphics::par("mar")
    op <- graphics::par(mar = c(mar[1:3], max(mar[4], 5.1)))
    on.exit(graphics::par(op))
  }
  raster <- identical(grDevices::dev.capabilities("rasterImage")$rasterImage, "yes")
  args <- utils::modifyList(list(x = x$t, y = x$f, z = db, zlim = zlim, col = col,
                                 main = main, xlab = xlab, ylab = ylab,
                                 useRaster = raster && length(x$t) > 1L),
                            list(...))
  do.call(graphics::image, args)
  if (key) {
    colour_key(zlim, col, if (x$scaling == "density") units$density else "dB")
  }
  invisible(x)
}

# The dB that an image's colours span: from the largest finite value down
# by 100 dB, or to the smallest where that is nearer; 1 dB below 0 where
# there is no span.
image_range <- function(finite) {
  if (length(finite) == 0L) return(c(-1, 0))
  top <- max(finite)
  bottom <- max(min(finite), top - 100)
  if (bottom < top) c(bottom, top) else top + c(-1, 0)
}

# The colours' levels as a bar in the right margin of the plot just drawn,
# from 0.1 to 0.25 inches beyond its edge, its levels beside it and its
# unit along it.
colour_key <- function(zlim, col, label) {
  usr <- graphics::par("usr")
  per_inch <- diff(usr[1:2]) / graphics::par("pin")[1]
  x0 <- usr[2] + 0.1 * per_inch
  x1 <- usr[2] + 0.25 * per_inch
  height <- function(level) usr[3] + (level - zlim[1]) / diff(zlim) * diff(usr[3:4])
  levels <- seq(zlim[1], zlim[2], length.out = length(col) + 1)
  graphics::rect(x0, height(levels[-length(levels)]), x1, height(levels[-1]),
                 col = col, border = NA, xpd = TRUE)
  ticks <- pretty(zlim)
  ticks <- ticks[ticks >= zlim[1] & ticks <= zlim[2]]
  graphics::text(x1 + 0.05 * per_inch, height(ticks), format(ticks), adj = 0,
                 cex = 0.7, xpd = TRUE)
  graphics::text(usr[2] + 0.75 * per_inch, mean(usr[3:4]), label, srt = 90,
                 cex = 0.8, xpd = TRUE)
}

curve_colours <- c("steelblue", "firebrick", "darkorange", "forestgreen", "purple")

# The names of the axes' units for curves of the rates fs: frequency in
# `unit`, by default cycles per sample where every rate is 1 and hertz
# otherwise; the density in dB per that unit; time in seconds for hertz,
# in samples (symbols, ...) for cycles per sample (per symbol, ...).
axis_units <- function(fs, unit = NULL) {
  if (is.null(unit)) unit <- if (all(fs == 1)) "cycles per sample" else "Hz"
  cycles <- grepl("^cycles per ", unit)
  time <- if (unit == "Hz") "s" else if (cycles) paste0(sub("^cycles per ", "", unit), "s")
  list(unit = unit, frequency = sprintf("frequency (%s)", unit),
       density = if (unit == "Hz") "dB/Hz" else paste("dB per", sub("^cycles", "cycle", unit)),
       time = if (is.null(time)) "time" else sprintf("time (%s)", time))
}

# Legend labels with each curve's rate where the rates differ (the rates
# alone where there are no labels).
with_rates <- function(labels, fs, units) {
  if (length(unique(fs)) < 2L) return(labels)
  rates <- paste0("fs = ", vapply(fs, format, ""), if (units$unit == "Hz") " Hz" else "")
  if (is.null(labels)) rates else paste0(labels, ", ", rates)
}

# The curves (f[[i]], value[[i]]) on one set of axes, the ideal function
# dashed behind them, and a legend when there are labels.
draw_curves <- function(f, value, col, labels, ylim, main, xlab, ylab,
                        ideal = NULL, ...) {
  col <- rep_len(col, length(value))
  finite <- unlist(value)[is.finite(unlist(value))]
  if (is.null(ylim)) {
    top <- if (length(finite)) max(finite) + 3 else 1
    ylim <- c(if (length(finite)) max(min(finite), top - 150) else -1, top)
  }
  range_f <- range(unlist(f), finite = TRUE)
  graphics::plot(range_f, ylim, type = "n", main = main, xlab = xlab, ylab = ylab,
                 ylim = ylim, ...)
  graphics::grid(col = "grey90", lty = 1)
  if (!is.null(ideal)) {
    grid_f <- seq(range_f[1], range_f[2], length.out = 2001)
    graphics::lines(grid_f, 20 * log10(Mod(ideal(grid_f))), col = "grey40",
                    lty = 2, lwd = 1.5)
  }
  for (i in seq_along(value)) {
    order <- order(f[[i]])
    graphics::lines(f[[i]][order], value[[i]][order], col = col[[i]])
  }
  if (!is.null(labels)) {
    graphics::legend("topright", legend = c(labels, if (!is.null(ideal)) "ideal"),
                     col = c(col, if (!is.null(ideal)) "grey40"),
                     lty = c(rep(1, length(value)), if (!is.null(ideal)) 2),
                     bty = "n", cex = 0.8)
  }
}

# The phase along its frequencies without jumps of whole turns.
unwrap <- function(angle) {
  if (length(angle) < 2L) return(angle)
  angle - 2 * pi * cumsum(c(0, round(diff(angle) / (2 * pi))))
}
