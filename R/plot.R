# Plots of spectra: frequency responses and power spectral densities in
# dB, several curves on one set of axes.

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
#' @param col Colours of the curves, recycled.
#' @param ylim The magnitude axis, in dB.
#' @param main,xlab,ylab Titles.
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
                                   labels = NULL,
                                   col = c("steelblue", "firebrick", "darkorange",
                                           "forestgreen", "purple"),
                                   ylim = NULL, main = "Frequency response",
                                   xlab = NULL, ylab = "magnitude (dB)") {
  curves <- c(list(x), if (inherits(y, "tolmaven_response")) list(y) else y)
  if (is.null(labels) && length(curves) > 1L) {
    labels <- vapply(curves, function(r) paste(length(r$taps), "taps"), "")
  }
  if (is.null(xlab)) xlab <- paste("frequency", frequency_unit(x$fs))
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
#' \eqn{10 \log_{10}}{10 log10} of the density, against frequency (base
#' graphics).
#'
#' @param x A `"tolmaven_psd"` from [welch()].
#' @param y Further spectra to overlay: `NULL`, one spectrum, or a list of
#'   them.
#' @param ... Further arguments to [graphics::plot()], such as `xlim`.
#' @param labels Legend labels for `x` and the spectra of `y`, or `NULL`
#'   for no legend.
#' @param col Colours of the curves, recycled.
#' @param ylim The axis of the density, in dB; by default from the smallest
#'   value (but no more than 150 dB below the largest) to 3 dB above the
#'   largest.
#' @param main,xlab,ylab Titles.
#' @return `x`, invisibly.
#' @seealso [welch()].
#' @export
#' @examples
#' set.seed(1)
#' taps <- lowpass(0.2, 0.05)
#' coloured <- upfirdn(rnorm(1e5), taps)
#' plot(welch(coloured, 512), welch(rnorm(1e5), 512),
#'      labels = c("low-pass noise", "white noise"))
plot.tolmaven_psd <- function(x, y = NULL, ..., labels = NULL,
                              col = c("steelblue", "firebrick", "darkorange",
                                      "forestgreen", "purple"),
                              ylim = NULL, main = "Power spectral density",
                              xlab = NULL, ylab = "density (dB)") {
  curves <- c(list(x), if (inherits(y, "tolmaven_psd")) list(y) else y)
  if (is.null(xlab)) xlab <- paste("frequency", frequency_unit(x$fs))
  draw_curves(lapply(curves, `[[`, "f"), lapply(curves, function(p) 10 * log10(p$psd)),
              col, labels, ylim, main, xlab, ylab, ...)
  invisible(x)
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
