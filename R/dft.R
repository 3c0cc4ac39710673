# Discrete Fourier transforms on grids and at given frequencies, over base
# R's fft(). Helpers of freq_response() and welch(); not exported.

# Lengths whose only prime factors are these take base R's fast path; a
# larger prime factor p costs fft() time proportional to p per element.
fast_factors <- c(2, 3, 5, 7)

is_fast_length <- function(n) stats::nextn(n, fast_factors) == n

# The DFT of z, sum_j z[j] exp(-2i pi j k / n) for k = 0, ..., n - 1, as
# fft(z) computes it. A length with a large prime factor is computed as a
# chirp-z transform (Bluestein): with jk = (j^2 + k^2 - (k - j)^2) / 2 the
# DFT is a convolution with a chirp, done by fft() at a fast length.
dft <- function(z) {
  n <- length(z)
  if (is_fast_length(n)) return(stats::fft(z))
  # The chirp's angle pi j^2 / n, with j^2 reduced modulo 2n in exact
  # integer arithmetic, so that it stays accurate for large j.
  j <- seq_len(n) - 1
  chirp <- exp(-1i * pi * ((j * j) %% (2 * n)) / n)
  size <- stats::nextn(2 * n - 1, fast_factors)
  a <- c(z * chirp, complex(size - n))
  b <- c(Conj(chirp), complex(size - 2 * n + 1), Conj(rev(chirp[-1])))
  conv <- stats::fft(stats::fft(a) * stats::fft(b), inverse = TRUE) / size
  chirp * conv[seq_len(n)]
}

# x folded onto n points: element j (from 0) goes to j mod n. The DFT of
# the folded vector at k / n equals the DTFT of x there, however long x is.
fold <- function(x, n) {
  if (length(x) == n) return(x)
  if (length(x) < n) return(c(x, vector(typeof(x), n - length(x))))
  padded <- c(x, vector(typeof(x), -length(x) %% n))
  rowSums(matrix(padded, nrow = n))
}

# The DTFT of the taps h at the frequencies k / size, k = 0, ..., size - 1
# (cycles per sample).
dtft_circle <- function(h, size) dft(as.complex(fold(h, size)))

# The same at k = 0, ..., size / 2 - 1 for real taps and an even size, from
# a transform of half the length: the folded taps' even points as the real
# parts and odd ones as the imaginary parts of size / 2 complex values,
# transformed, then unpacked into the bins of the real sequence.
dtft_half_circle <- function(h, size) {
  pairs <- .Call(tolmaven_fold_in_pairs, h, size)
  .Call(tolmaven_unpack_real_dft, dft(pairs), size)
}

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
