#' Upsample, filter and downsample
#'
#' Multirate FIR filtering: `x` is upsampled by `up` (`up - 1` zeros after
#' each sample), filtered with the taps `h` and downsampled by `down`
#' (every `down`-th output, starting with the first). The result is
#' computed polyphase: only the outputs kept, and only the products with
#' samples of `x`, never with the zeros put in between.
#'
#' Output \eqn{k} (from 0) is
#' \deqn{y_k = \sum_j h_j \, x_{(k \cdot \mathrm{down} - j) / \mathrm{up}},}{y[k] = sum over j of h[j] * x[(k * down - j) / up],}
#' over the \eqn{j} (from 0) for which the index is a whole number inside
#' `x`, summed from `+0` in ascending \eqn{j}, each product rounded before
#' it is added, exactly as the loop `s <- 0; for (j in ...) s <- s + h[j] *
#' x[i]` written in R. The result has
#' `ceiling(((length(x) - 1) * up + length(h)) / down)` elements, none for
#' an empty `x`. With `up = 1` and `down = 1` it is the full linear
#' convolution of `x` and `h`, the same bits as the package's native
#' `conv()`.
#'
#' Against the same sum over the zero-stuffed signal (`conv()` of `x` with
#' `up - 1` zeros after each sample, then every `down`-th element), the
#' result differs only where a skipped zero would have met an infinite or
#' `NaN` tap: `0 * Inf` is `NaN`, which that sum carries and this one never
#' makes. Elsewhere the products with the zeros are zeros, which leave a
#' sum as it is, but for the sign of a zero sum: `+0 + -0` is `+0`. As both
#' sums start from `+0`, neither ever ends in `-0`, so their zeros agree
#' too. `NA` and `NaN` propagate; where both meet in one output, the output
#' holds the first of them in the order of the sum, as R's own `+` does.
#'
#' Complex signals and taps are filtered as pairs of real sums. A complex
#' `x` with real `h` filters the real and imaginary parts alike. Complex
#' taps \eqn{h = a + bi} take four real sums of the kind above, each from
#' `+0` in ascending \eqn{j}, and then one subtraction and one addition:
#' `Re(y) = sum(a * Re(x)) - sum(b * Im(x))` and
#' `Im(y) = sum(a * Im(x)) + sum(b * Re(x))`; a real `x` with complex `h`
#' gives `sum(a * x)` and `sum(b * x)`. Such a call also needs a stack
#' buffer of a thousand outputs, never one of the result's size.
#'
#' A matrix `x` is filtered column by column into a matrix with the
#' columns' names. Long calls check for an interrupt about every
#' millisecond.
#'
#' @section Long filters through FFTs:
#' `method = "fft"` computes the same outputs through fast Fourier
#' transforms (FFTW, overlap-save): each of the `up` branches of the taps
#' (`h[p]`, `h[p + up]`, ...) is convolved with `x` in blocks of a power of
#' two samples, chosen for the least transform work per output, and with
#' `down` above 1 every `down`-th output of the full rate is kept. Its work
#' per output grows with the logarithm of the taps instead of with the
#' taps, so long filters run many times faster (see the package's
#' benchmarks), but the outputs are not the exact sums above. Their error
#' is bounded as an FFT's is, by the norms of the signal and the taps: for
#' every output,
#' \deqn{|\hat y_k - y_k| \le 8 \epsilon \log_2 N \sum_j |h_j|
#' \sqrt{\textstyle\sum_i |x_i|^2} + 2^{-1074},}{|error| <= 8 * eps * log2(N) *
#' sum(abs(h)) * sqrt(sum(abs(x)^2)) + 2^-1074,}
#' with \eqn{\epsilon}{eps} machine epsilon, \eqn{N}{N} the block length
#' (at most \eqn{2^{17}}{2^17} for branches of up to \eqn{2^{16}}{2^16}
#' taps) and the sum over the \eqn{x_i}{x[i]} of the output's block (the
#' samples of `x` within \eqn{N}{N} of those its products take), or over
#' all of `x`. The bound holds for values of any size: each block of
#' samples and each branch of taps is transformed scaled by the power of
#' two that brings its largest value below 1 (which changes no bit where
#' nothing underflows or overflows), and each output is scaled back with
#' one rounding, which for an output below \eqn{2^{-1022}}{2^-1022} (tiny
#' samples and taps, near `1e-160`, say) is a rounding to the subnormal
#' doubles: the absolute term \eqn{2^{-1074}}{2^-1074}, the smallest
#' double, covers it, where the first term alone may be smaller than any
#' double. Where the products of an
#' output are about as large as those around it, as in the interior of a
#' random signal, that is a small multiple of \eqn{\epsilon \log_2 N}{eps
#' * log2(N)} times the sum of the absolute values of its products. It is
#' not relative to the output itself: an output much smaller than its
#' block's samples and taps, an exact zero among them, comes out as a tiny
#' number instead, and a non-finite value in `x` or `h` makes `NaN` of every
#' output of the blocks it meets.
#'
#' `method = "auto"` takes the FFTs only where they are expected to be
#' faster and every value of `x` and `h` is finite, and the direct sums
#' otherwise. The choice compares the products per output of the direct
#' sum, about `length(h) / up` (twice that with one of `x` and `h`
#' complex, four times with both), with the transform work per output,
#' `down * log2(N) * N / (N - length(h) / up + 1)`, real or complex alike,
#' in the ratio of their measured costs: at `up = down = 1` and a million
#' samples the FFTs overtook the direct sum between 100 and 200 taps for
#' a real signal and near 50 for a complex one on the machine where it was
#' measured (the package's benchmarks show the crossovers).
#'
#' @section Errors:
#' Each bad argument stops with a message that names it and what was
#' given: `x` or `h` missing or not numeric, logical or complex (factors,
#' dates, times, time differences and `integer64` numbers are refused:
#' their stored numbers are not their values); a matrix `h`, or an `x`
#' of more than two dimensions; `h` with no taps; `up` or
#' `down` not a single finite whole number of at least 1; `method` not
#' one of its choices; and a result longer than R's longest vector.
#'
#' @param x The signal: a numeric, logical or complex vector, or a matrix
#'   of signals in its columns. Logical and integer values are converted
#'   to double.
#' @param h The filter's taps: a numeric, logical or complex vector of at
#'   least one tap.
#' @param up The upsampling factor: a single whole number, at least 1.
#' @param down The downsampling factor: a single whole number, at least 1.
#' @param method `"direct"` (the default): the exact sums; `"fft"`: through
#'   FFTs, within the error bound stated below; `"auto"`: through FFTs
#'   only where they are expected to be faster and the values are finite.
#' @return A double vector, or a complex one when `x` or `h` is complex,
#'   without attributes; a matrix with one column per column of `x` (and
#'   `x`'s column names) for a matrix `x`.
#' @seealso [pulse_taps()] for the taps of a pulse-shaping filter.
#' @export
#' @examples
#' # Interpolation by 2 with a linear interpolator:
#' upfirdn(c(1, 2, 3), c(0.5, 1, 0.5), up = 2)
#' #> [1] 0.5 1.0 1.5 2.0 2.5 3.0 1.5
#'
#' # up = down = 1 is the full convolution:
#' upfirdn(c(1, 2, 3), c(1, 1))
#' #> [1] 1 3 5 3
#'
#' # Every second output of a 3-tap moving sum:
#' upfirdn(1:10, c(1, 1, 1), down = 2)
#' #> [1]  1  6 12 18 24 19
#'
#' # Symbols shaped by a square-root raised-cosine filter, 4 samples each:
#' taps <- pulse_taps(0.35, span = 6, sps = 4)
#' shaped <- upfirdn(c(1, -1, -1, 1), taps, up = 4)
#' length(shaped)
#' #> [1] 37
#'
#' # A complex signal, and complex taps:
#' upfirdn(c(1+1i, 2-1i), c(1, 0.5))
#' #> [1] 1.0+1.0i 2.5-0.5i 1.0-0.5i
#' upfirdn(c(1, 2), 1i)
#' #> [1] 0+1i 0+2i
#'
#' # A long filter through FFTs, within its error bound of the exact sums:
#' x <- sin(seq_len(1e4) / 10)
#' h <- rep(1 / 2048, 2048)
#' bound <- 8 * .Machine$double.eps * 17 * sum(abs(h)) * sqrt(sum(x^2)) + 2^-1074
#' max(abs(upfirdn(x, h, method = "fft") - upfirdn(x, h))) <= bound
#' #> [1] TRUE
upfirdn <- function(x, h, up = 1, down = 1,
                    method = c("direct", "fft", "auto")) {
  if (missing(x) || missing(h)) stop_missing(sys.call())
  check_upfirdn_shapes(x, h, sys.call())
  method <- check_choice(method, names(codes$method), "method", sys.call())
  value <- .Call(tolmaven_upfirdn_checked, x, h, up, down, codes$method[[method]])
  if (is.integer(value)) stop_upfirdn_refused(value, environment(), sys.call())
  value
}

# What upfirdn()'s arguments must be, in the order of its routine's checks.
upfirdn_kinds <- c(x = "signal", h = "taps", up = "count", down = "count")

# The taps are a vector and the signals a vector or a matrix: a matrix h,
# or an x of three or more dimensions, would otherwise be read as one long
# vector.
check_upfirdn_shapes <- function(x, h, call) {
  for (arg in c("x", "h")) {
    d <- dim(get(arg))
    if (length(d) > if (arg == "x") 2L else 1L) {
      stop_argument(arg, sprintf("`%s` must be %s, not %s.", arg,
                                 argument_phrases[[upfirdn_kinds[[arg]]]], describe_dim(d)),
                    call)
    }
  }
}

# For a routine's report c(position, problem) on upfirdn()'s arguments
# (env the frame that holds them): a bad argument, or a result too long.
stop_upfirdn_refused <- function(code, env, call) {
  if (code[[2L]] == codes$problem[["too_long"]]) stop_too_long(code, call)
  if (code[[2L]] == codes$problem[["no_memory"]]) stop_fft_memory(call)
  stop_reported(code, upfirdn_kinds, env, call)
}

# The routine refuses a result longer than R's longest vector (or a
# matrix of more rows than R's matrices hold), and a (length(x) - 1) * up +
# length(h) that is too large to index in 64-bit integers: its report
# names the limit, and its attribute `value` holds the span, the rows or
# the elements that pass it.
stop_too_long <- function(code, call) {
  limits <- codes$limit
  value <- format(attr(code, "value"), digits = 15)
  message <- switch(names(limits)[match(code[[3L]], limits)],
    span = sprintf("`(length(x) - 1) * up + length(h)` must be at most 2^62, not %s.",
                   value),
    rows = sprintf(paste("The result would have %s rows, more than R holds in a",
                         "matrix (2^31 - 1)."), value),
    elements = sprintf(paste("The result would have %s elements, more than R holds in",
                             "one vector (2^52)."), value))
  stop_tolmaven("size", message, call)
}

# For a routine's report that the FFT path found no memory for its
# buffers.
stop_fft_memory <- function(call) {
  stop_tolmaven("size", "upfirdn: not enough memory for the FFT's buffers", call)
}

# The number of outputs of upfirdn() of n samples with m taps, from the
# core's one rule of the length: ceiling(((n - 1) * up + m) / down) in
# exact arithmetic, none for none; NA where upfirdn() refuses the sizes
# ((n - 1) * up + m above 2^62, or more than 2^52 outputs).
upfirdn_length <- function(n, m, up, down) {
  .Call(tolmaven_upfirdn_length, as.double(n), as.double(m), as.double(up),
        as.double(down))
}

# Logical and integer values as doubles, keeping the shape; converted by
# the routine, which an interrupt stops however long the signal.
as_values <- function(x) {
  if (is.logical(x) || is.integer(x)) .Call(tolmaven_as_doubles, x) else x
}
