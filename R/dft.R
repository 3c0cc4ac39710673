# Discrete Fourier transforms of filter taps on grids and at given
# frequencies. Helpers of freq_response() and fractional_delay_taps()'s
# check; not exported.

# The DTFT of the taps h (double or complex) at the frequencies k / size
# (cycles per sample), k = 0, ..., count - 1: the taps folded onto the
# circle of `size` points and transformed by FFTW, exact for taps longer
# than the grid too; the grid's size comes from freq_response()'s `n`.
dtft_grid <- function(h, size, count = size, call = NULL) {
  out <- .Call(tolmaven_taps_dft, h, size, count)
  if (is.null(out)) stop_transform_failed("n", size, call)
  out
}

# The DTFT of h at k / size for every k = 0, ..., size - 1.
dtft_circle <- function(h, size) dtft_grid(h, size)

# The DTFT of the taps h (real or complex) at the frequencies f (cycles per
# sample), summed directly. The angle of each product is reduced to a
# fraction of a turn before sin and cos, so long filters lose no digits to
# large arguments. Frequencies go in blocks that keep each matrix of
# angles near a million elements.
dtft_at <- function(h, f) {
  if (length(f) == 0L) return(complex(0))
  k <- seq_along(h) - 1
  block <- max(1L, 1e6 %/% length(h))
  out <- complex(length(f))
  for (first in seq(1L, length(f), by = block)) {
    i <- first:min(length(f), first + block - 1L)
    turns <- outer(k, f[i])
    angle <- 2 * pi * (turns - round(turns))
    out[i] <- drop(h %*% (cos(angle) - 1i * sin(angle)))
  }
  out
}
