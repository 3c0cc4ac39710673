#' Constellations: M-PSK and square M-QAM
#'
#' The points of a digital modulation and the bits each carries, scaled to
#' unit average symbol energy: `mean(Mod(points)^2)` is 1.
#'
#' `psk(M)` puts its points on the unit circle at the angles
#' \eqn{\phi + 2 \pi p / M}{phase + 2 pi p / M}, \eqn{p = 0, \ldots, M - 1}.
#' Point \eqn{p} carries the label \eqn{p \oplus \lfloor p / 2 \rfloor}{p
#' xor floor(p / 2)} (the reflected binary Gray code) with `labels =
#' "gray"`, or \eqn{p} itself with `labels = "natural"`. `psk(2)` is BPSK
#' (bit 0 on +1), `psk(4, pi / 4)` QPSK on the diagonals.
#'
#' `qam(M)` is the square grid of \eqn{L = \sqrt{M}}{L = sqrt(M)} levels
#' \eqn{(2 i - L + 1) d}{(2 i - L + 1) d}, \eqn{i = 0, \ldots, L - 1}, on
#' each axis, with \eqn{d = \sqrt{3 / (2 (M - 1))}}{d = sqrt(3 / (2 (M -
#' 1)))}. With Gray labels, the first half of a symbol's bits is the Gray
#' code of its in-phase level and the second half that of its quadrature
#' level, so horizontal and vertical neighbours differ in one bit and each
#' axis is an independent Gray-coded \eqn{L}-level amplitude modulation.
#' Natural labels number the points \eqn{i L + q}{i L + q}. The cross
#' shapes of 8-, 32- and 128-QAM are not offered.
#'
#' A label is the integer whose binary digits, most significant first, are
#' the bits of one symbol: [modulate()] takes the bits in that order.
#'
#' @param M The number of points: 2, 4, 8, 16, 32 or 64 for `psk()`; 4,
#'   16, 64, 256 or 1024 for `qam()`.
#' @param phase The angle of the first point, in radians.
#' @param labels `"gray"` (the default) or `"natural"`.
#' @return An object of class `tolmaven_constellation`: a list with `name`
#'   (such as `"16-QAM"`), `family` (`"psk"` or `"qam"`), `M`,
#'   `bits_per_symbol`, `labels`, and `points`, the complex points indexed
#'   by label (`points[label + 1]`), with further fields that the
#'   decisions use. It prints as a summary and plots its points with
#'   their bits.
#' @seealso [modulate()], [demodulate()], [llr()], [theory_ber()].
#' @export
#' @examples
#' qpsk <- psk(4, phase = pi / 4)
#' qpsk
#' qam(16)$points[1:4]
#' plot(qam(16))
psk <- function(M, phase = 0, labels = c("gray", "natural")) {
  call <- sys.call()
  stop_missing(call)
  check_size(M, 2^(1:6), call)
  check_arguments(c(phase = "number"), environment(), call)
  labels <- check_choice(labels, c("gray", "natural"), "labels", call)
  position <- seq_len(M) - 1L
  label_at <- if (labels == "gray") gray_code(position) else position
  # Half turns, so that cospi() and sinpi() give the points on the axes
  # exactly.
  at <- complex(real = cospi(2 * position / M), imaginary = sinpi(2 * position / M))
  if (phase != 0) at <- at * complex(modulus = 1, argument = phase)
  name <- if (M == 2) "BPSK" else if (M == 4) "QPSK" else sprintf("%d-PSK", M)
  new_constellation(name,
                    "psk", at, label_at, labels, phase = as.double(phase))
}

#' @rdname psk
#' @export
qam <- function(M, labels = c("gray", "natural")) {
  call <- sys.call()
  stop_missing(call)
  check_size(M, 4^(1:5), call)
  labels <- check_choice(labels, c("gray", "natural"), "labels", call)
  L <- as.integer(round(sqrt(M)))
  d <- sqrt(3 / (2 * (M - 1)))
  level <- seq_len(L) - 1L
  i <- rep(level, each = L)
  q <- rep(level, times = L)
  label_at <- if (labels == "gray") {
    gray_code(i) * L + gray_code(q)
  } else {
    i * L + q
  }
  at <- complex(real = (2 * i - L + 1) * d, imaginary = (2 * q - L + 1) * d)
  new_constellation(sprintf("%d-QAM", M), "qam", at, label_at, labels,
                    levels = L, spacing = d)
}

gray_code <- function(p) bitwXor(p, p %/% 2L)

check_size <- function(M, sizes, call) {
  if (!(is.numeric(M) && length(M) == 1L && !is.na(M) && M %in% sizes)) {
    given <- if (is.numeric(M) && length(M) == 1L) describe_value(M) else describe_type(M)
    stop_argument("M", sprintf("`M` must be one of %s, not %s.",
                               paste(sizes, collapse = ", "), given), call)
  }
}

# The points `at` by position with their labels `label_at`, stored by
# label.
new_constellation <- function(name, family, at, label_at, labels, ...) {
  M <- length(at)
  points <- complex(M)
  points[label_at + 1L] <- at
  structure(list(name = name, family = family, M = M,
                 bits_per_symbol = as.integer(round(log2(M))), labels = labels,
                 points = points, label_at = as.integer(label_at), ...),
            class = "tolmaven_constellation")
}

# The tables of differential encoding (core/differential_labels.h): the
# constellation's points in classes of rotation (M for PSK, whose points
# turn into each other by 2 pi / M; 4 quarter turns for square QAM), each
# point rotation r of a representative q. A label's first s bits are the
# rotation's increment, as the constellation labels positions (Gray or
# natural), and the rest the representative: none for PSK; for QAM the
# in-phase and the quadrature label of the representative in the first
# quadrant, each without its first bit (which is 1 there).
differential_tables <- function(constellation) {
  k <- constellation$bits_per_symbol
  M <- constellation$M
  label <- seq_len(M) - 1L
  if (constellation$family == "psk") {
    s <- k
    position <- integer(M)
    position[constellation$label_at + 1L] <- label
    rotation_of <- position
    representative_of <- integer(M)
    label_at <- constellation$label_at
  } else {
    s <- 2L
    L <- constellation$levels
    half <- L %/% 2L
    # Level indices (i, q) of each label's point; a quarter turn takes
    # (i, q) to (L - 1 - q, i), so quadrant r (counted from i, q >= L / 2)
    # turns back r times into the first.
    cell <- integer(M)
    cell[constellation$label_at + 1L] <- label
    i <- cell %/% L
    q <- cell %% L
    rotation_of <- ifelse(q >= half, ifelse(i >= half, 0L, 1L), ifelse(i < half, 2L, 3L))
    for (turn in 1:3) {
      back <- rotation_of >= turn
      turned <- i[back]
      i[back] <- q[back]
      q[back] <- L - 1L - turned
    }
    first <- constellation$label_at[i * L + q + 1L]
    representative_of <- (first %/% L %% half) * half + first %% L %% half
    # Each representative's point in the first quadrant, turned r times.
    R <- M %/% 4L
    label_at <- integer(4L * R)
    for (r in 0:3) {
      ii <- i[rotation_of == 0L]
      qq <- q[rotation_of == 0L]
      reps <- representative_of[rotation_of == 0L]
      for (turn in seq_len(r)) {
        turned <- qq
        qq <- ii
        ii <- L - 1L - turned
      }
      label_at[r * R + reps + 1L] <- constellation$label_at[ii * L + qq + 1L]
    }
  }
  increment <- seq_len(2L^s) - 1L
  code_of <- if (constellation$labels == "gray") gray_code(increment) else increment
  increment_of <- integer(2L^s)
  increment_of[code_of + 1L] <- increment
  list(k = k, s = s, increment_of = increment_of, code_of = as.integer(code_of),
       label_at = as.integer(label_at), rotation_of = as.integer(rotation_of),
       representative_of = as.integer(representative_of))
}

# The bits of the labels, one row per label, most significant first.
label_bits <- function(label, k) {
  matrix(.Call(tolmaven_labels_to_bits, as.integer(label), k), ncol = k, byrow = TRUE)
}

#' @export
print.tolmaven_constellation <- function(x, ...) {
  cat(sprintf("<%s constellation: %d points, %d bits per symbol, %s labels, unit average energy>\n",
              x$name, x$M, x$bits_per_symbol,
              if (x$labels == "gray") "Gray" else "natural"))
  if (x$M <= 16) {
    bits <- apply(label_bits(seq_len(x$M) - 1L, x$bits_per_symbol), 1, paste, collapse = "")
    print(data.frame(bits = bits, point = signif(x$points, 4)), row.names = FALSE)
  }
  invisible(x)
}

#' Plot a constellation, and received samples over it
#'
#' Draws the constellation's points with their bits (base graphics); with
#' received samples `y`, draws the samples and the points over them: the
#' samples as points, or, where there are more than 5000 of them, as their
#' density (the square roots of their counts in 200 x 200 bins, empty bins
#' blank), so that a cloud of a million samples shows its shape. The axes
#' then reach all but the farthest 0.1 % of the samples.
#'
#' @param x A constellation from [psk()] or [qam()].
#' @param y `NULL`, or received samples: a numeric or complex vector.
#' @param main The title.
#' @param cex The size of the bits' labels (drawn over samples for up to 16
#'   points).
#' @param density With `y`: `TRUE` for the density, `FALSE` for points,
#'   `NULL` to choose by their number.
#' @param ... Further arguments to [graphics::plot()].
#' @return `x`, invisibly.
#' @seealso [evm()], whose result plots itself this way.
#' @export
#' @examples
#' set.seed(1)
#' qpsk <- psk(4, pi / 4)
#' received <- add_noise(modulate(rbinom(2e5, 1, 0.5), qpsk), esn0_db = 12)
#' plot(qpsk, received)
plot.tolmaven_constellation <- function(x, y = NULL, main = x$name, cex = NULL,
                                        density = NULL, ...) {
  bits <- apply(label_bits(seq_len(x$M) - 1L, x$bits_per_symbol), 1, paste, collapse = "")
  if (is.null(cex)) cex <- if (x$M <= 16) 0.9 else if (x$M <= 64) 0.6 else 0.35
  if (!is.null(y)) {
    draw_received(received_samples(y, sys.call()), x$points, main, density, ...)
    if (x$M <= 16) graphics::text(Re(x$points), Im(x$points), bits, pos = 3, cex = cex)
    return(invisible(x))
  }
  limit <- max(Mod(x$points)) * 1.15
  graphics::plot(Re(x$points), Im(x$points), asp = 1, pch = 19, main = main,
                 xlab = "in phase", ylab = "quadrature",
                 xlim = c(-limit, limit), ylim = c(-limit, limit), ...)
  graphics::abline(h = 0, v = 0, col = "grey80")
  graphics::text(Re(x$points), Im(x$points), bits, pos = 3, cex = cex)
  invisible(x)
}

check_constellation <- function(constellation, call) {
  if (!inherits(constellation, "tolmaven_constellation")) {
    stop_argument("constellation", sprintf(
      "`constellation` must be a constellation from psk() or qam(), not %s.",
      describe_type(constellation)), call)
  }
}
