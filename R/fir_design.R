#' Equiripple FIR filters by the Parks-McClellan algorithm
#'
#' The linear-phase filter of `n` taps whose largest weighted error over
#' the bands is the least possible: the Parks-McClellan design, by the
#' Remez exchange, for low-, high-, band-pass and multiband filters,
#' differentiators and Hilbert transformers.
#'
#' The taps are symmetric for `type = "bandpass"` and antisymmetric for
#' `"differentiator"` and `"hilbert"`; with their parity that gives the
#' four kinds of linear-phase filter, each with an amplitude \eqn{A(f)}
#' that is real (the response is \eqn{A(f)} times \eqn{e^{-i \pi f (n -
#' 1)}}{exp(-i pi f (n - 1))}, and times \eqn{i} for the antisymmetric
#' ones, in cycles per sample). An even `n` forces \eqn{A(1/2) = 0} for
#' symmetric taps, so a high-pass or band-stop filter needs an odd `n`;
#' antisymmetric taps have \eqn{A(0) = 0}, and also \eqn{A(1/2) = 0} for
#' an odd `n`.
#'
#' The design minimises \eqn{\max |W(f) (D(f) - A(f))|}{max |W(f) (D(f) -
#' A(f))|} over the bands, where the desired amplitude \eqn{D} is
#' `desired` (one value per band, or one per band edge, linear between
#' them) and \eqn{W} the band's `weight`. For a differentiator, \eqn{D(f)}
#' is the band's `desired` value times \eqn{f / f_s}{f / fs} and, in bands
#' where that value is not 0, the weight is divided by \eqn{f / f_s}{f /
#' fs}, so that the error is relative to the slope. The exchange works on a
#' grid of `grid_density` points per extremum of the error (its spacing
#' \eqn{0.5 / (\mathrm{grid\_density} \cdot r)}{0.5 / (grid_density r)} in
#' cycles per sample, with \eqn{r} the number of cosines of the amplitude,
#' about `n / 2`; each band from its lower edge in those steps, the last
#' step on its upper edge, points where the response must be 0 left out)
#' and stops when its reference of extrema stays the same: the taps are
#' then the best on the grid, and the ripple is the largest weighted error
#' there, which a finer grid changes little. This is the design of
#' scipy's `signal.remez()` and MATLAB's `firpm()`, with the same grid.
#'
#' @param n The number of taps: a single whole number, at least 1 (2 for
#'   the antisymmetric types).
#' @param bands The band edges, in the units of `fs`: an even number of
#'   increasing values from 0 to `fs / 2`, each pair a band; bands may not
#'   touch.
#' @param desired The desired amplitude: one value per band, or one per
#'   band edge (linear across the band). For `"differentiator"`, the slope
#'   in each band (gain per unit of `f / fs`).
#' @param weight The weight of each band: positive numbers, one per band;
#'   `NULL` (the default) weighs every band alike.
#' @param fs The sampling rate: `bands` are in its units. 1 by default, for
#'   edges in cycles per sample (from 0 to 1/2).
#' @param type `"bandpass"` (symmetric taps, the default),
#'   `"differentiator"` or `"hilbert"` (antisymmetric taps); a unique
#'   abbreviation will do.
#' @param grid_density Grid points per extremum: a whole number, at least
#'   1; 16 by default.
#' @param max_iterations The exchanges allowed: a whole number, at least 1;
#'   40 by default.
#' @return The `n` taps, a double vector, with the attribute `"ripple"`:
#'   the largest weighted error on the grid, \eqn{\delta}{delta} (a band of
#'   weight \eqn{w} stays within \eqn{\delta / w}{delta / w} of its desired
#'   amplitude).
#' @section Errors:
#' Each bad argument stops with a message that names it and what was
#' given. A design that does not converge stops with an error of class
#' `tolmaven_error_design` (and `tolmaven_error`) saying why: the
#' iterations ran out (its fields `iterations` and `ripple` say where the
#' exchange was, and `outcome` is `"iterations"`), or the error had too
#' few alternations (`"alternation"`: the ripple of a design with many
#' taps and wide transition bands falls below what doubles resolve, as
#' scipy's `remez()` also fails there), or the bands have too few grid
#' points for the taps (`"grid"`).
#' @seealso [firls()] for least-squares taps on the same bands; [lowpass()]
#'   and the other Kaiser-window designs; [freq_response()] to see the
#'   response.
#' @export
#' @examples
#' # A low-pass filter: passband to 0.2, stopband from 0.25 cycles per sample.
#' h <- remez(41, c(0, 0.2, 0.25, 0.5), c(1, 0))
#' round(attr(h, "ripple"), 4)
#' #> [1] 0.0103
#'
#' # The same edges in hertz at 8 kHz, the stopband weighted 10 times: its
#' # ripple is a tenth of the passband's, in dB:
#' h <- remez(41, c(0, 1600, 2000, 4000), c(1, 0), weight = c(1, 10), fs = 8000)
#' round(20 * log10(attr(h, "ripple") / 10), 1)
#' #> [1] -50.8
#'
#' # A Hilbert transformer and a differentiator.
#' hilbert <- remez(31, c(0.05, 0.45), 1, type = "hilbert")
#' derivative <- remez(20, c(0, 0.45), 2 * pi, type = "differentiator")
remez <- function(n, bands, desired, weight = NULL, fs = 1,
                  type = c("bandpass", "differentiator", "hilbert"),
                  grid_density = 16, max_iterations = 40) {
  call <- sys.call()
  type <- fir_type(environment(), call)
  check_arguments(c(grid_density = "count", max_iterations = "count"), environment(), call)
  band_table <- design_bands(bands, desired, weight, fs, call, touching = FALSE)
  design <- .Call(tolmaven_remez, as.double(n), band_table, codes$fir_response[[type]],
                  as.double(grid_density), as.integer(max_iterations))
  if (design$outcome != codes$remez_outcome[["converged"]]) {
    remez_failure(design, max_iterations, call)
  }
  structure(design$taps, ripple = design$ripple)
}

# The types of remez() and firls(), in the order of their formals.
fir_types <- c("bandpass", "differentiator", "hilbert")

# The checks remez() and firls() share, in the frame `env` of either: n,
# bands and desired given, the type, and enough taps for it. Returns the
# type.
fir_type <- function(env, call) {
  stop_missing(call, env, sys.function(sys.parent()))
  type <- check_choice(env$type, fir_types, "type", call)
  least <- if (type == "bandpass") 1 else 2
  check_number(env$n, "n", sprintf("a single whole number, at least %d", least),
               function(v) is_whole_count(v) && v >= least, call)
  type
}

# Why the exchange stopped short, as a classed error.
remez_failure <- function(design, max_iterations, call) {
  outcome <- names(codes$remez_outcome)[match(design$outcome, codes$remez_outcome)]
  why <- switch(outcome,
    iterations = sprintf(paste(
      "did not converge in %d iterations (the largest error on the grid, %s,",
      "still exceeds the reference's ripple): allow more iterations, or try",
      "fewer taps or narrower transition bands"),
      max_iterations, format(design$ripple, digits = 4)),
    alternation = paste(
      "found fewer alternations of the error than the design needs, as it does",
      "where the ripple falls below what doubles resolve: try fewer taps or",
      "narrower transition bands"),
    grid = paste(
      "has too few grid points in the bands for the taps, or points that",
      "coincide in doubles: try wider bands or a larger `grid_density`"))
  stop_tolmaven("design", sprintf("The Remez exchange %s.", why), call,
                iterations = design$iterations, ripple = design$ripple,
                outcome = outcome)
}

# The bands of a design as a matrix of one column per band: lower and
# upper edge in cycles per sample, the desired amplitude at each, and the
# weight. `touching` allows a band to start where the one before ends.
design_bands <- function(bands, desired, weight, fs, call, touching) {
  check_positive(fs, "fs", call)
  nyquist <- fs / 2
  order <- if (touching) "nondecreasing" else "increasing"
  check_numbers(bands, "bands",
                sprintf("%s band edges from 0 to fs / 2 = %s, in pairs", order,
                        describe_value(nyquist)),
                function(v) {
                  steps <- diff(v)
                  length(v) %% 2 == 0 && v[[1]] >= 0 && v[[length(v)]] <= nyquist &&
                    all(steps[c(TRUE, FALSE)] > 0) &&
                    all(if (touching) steps >= 0 else steps > 0)
                }, call)
  count <- length(bands) / 2
  check_numbers(desired, "desired",
                sprintf("finite numbers, one per band (%d) or one per band edge (%d)",
                        count, 2 * count),
                function(v) length(v) %in% c(count, 2 * count), call)
  if (is.null(weight)) weight <- rep(1, count)
  check_numbers(weight, "weight", sprintf("%d positive numbers, one per band", count),
                function(v) length(v) == count && all(v > 0), call)
  edges <- matrix(as.double(bands) / fs, nrow = 2)
  at_edges <- matrix(rep(as.double(desired), length.out = 2 * count,
                         each = if (length(desired) == count) 2 else 1), nrow = 2)
  rbind(edges, at_edges, as.double(weight))
}

#' Least-squares FIR filters
#'
#' The linear-phase filter of `n` taps whose weighted squared error,
#' integrated over the bands, is the least possible: for the same bands,
#' desired amplitudes and weights as [remez()], the taps that minimise
#' \deqn{\sum_b w_b \int_{\mathrm{band}\ b} \left(A(f) - D(f)\right)^2 df}{sum over the bands b of w_b * integral over band b of (A(f) - D(f))^2 df}
#' rather than the largest error.
#'
#' The amplitude \eqn{A(f) = \sum_m c_m \phi_m(f)}{A(f) = sum_m c_m phi_m(f)}
#' is a sum of cosines for symmetric taps (`type = "bandpass"`) and of sines
#' for antisymmetric ones (`"differentiator"`, `"hilbert"`), as in
#' [remez()]. The error is a quadratic in the coefficients \eqn{c}{c}, so
#' they solve the normal equations \eqn{G c = v}{G c = v}, with
#' \eqn{G_{mk} = \sum_b w_b \int \phi_m \phi_k}{G[m, k] = sum_b w_b
#' integral(phi_m phi_k)} and \eqn{v_m = \sum_b w_b \int D \phi_m}{v[m] =
#' sum_b w_b integral(D phi_m)}; every integral is in closed form (a
#' product of cosines is a sum of cosines, and \eqn{D}{D} is linear in each
#' band), written so that no digits cancel for narrow bands. Where the
#' bands leave the coefficients undetermined (the matrix singular), the
#' least-norm solution is taken. For a differentiator, \eqn{D(f)}{D(f)} is
#' the band's `desired` value times \eqn{f / f_s}{f / fs}, weighted as
#' given.
#'
#' scipy's `signal.firls()` makes the same design for odd `n` and symmetric
#' taps (its frequencies by default in units of the Nyquist rate, `fs = 2`).
#'
#' @inheritParams remez
#' @param bands The band edges, in the units of `fs`: an even number of
#'   nondecreasing values from 0 to `fs / 2`, each pair a band of positive
#'   width; a band may start where the one before ends.
#' @return The `n` taps, a double vector.
#' @section Errors:
#' Each bad argument stops with a message that names it and what was
#' given.
#' @seealso [remez()] for the equiripple design on the same bands.
#' @export
#' @examples
#' h <- firls(41, c(0, 0.2, 0.25, 0.5), c(1, 1, 0, 0))
#' r <- freq_response(h, f = c(0, 0.1, 0.3, 0.4))
#' round(as.data.frame(r)$db, 1)
#' #> [1]   0.0   0.0 -49.2 -53.4
firls <- function(n, bands, desired, weight = NULL, fs = 1,
                  type = c("bandpass", "differentiator", "hilbert")) {
  call <- sys.call()
  type <- fir_type(environment(), call)
  band_table <- design_bands(bands, desired, weight, fs, call, touching = TRUE)
  least_squares_taps(n, band_table, type)
}

# The taps of firls() for the bands of design_bands().
least_squares_taps <- function(n, band_table, type) {
  antisymmetric <- type != "bandpass"
  odd <- n %% 2 == 1
  # phi_m(f) = cos or sin of pi * nu_m * f, nu_m whole: 2m for odd n
  # (m from 0 symmetric, from 1 antisymmetric), 2m - 1 for even n.
  nu <- if (odd) 2 * (if (antisymmetric) seq_len((n - 1) / 2) else seq_len((n + 1) / 2) - 1) else 2 * seq_len(n / 2) - 1
  diff_index <- abs(outer(nu, nu, `-`))
  sum_index <- outer(nu, nu, `+`)
  # J(k) = sum_b w_b integral over band b of cos(pi k f), k = 0 .. max.
  k <- 0:max(sum_index)
  lower <- band_table[1, ]
  upper <- band_table[2, ]
  mid <- (lower + upper) / 2
  half <- (upper - lower) / 2
  w <- band_table[5, ]
  omega <- pi * outer(k, rep(1, ncol(band_table)))
  J <- drop(band_cos_integrals(omega, mid, half) %*% w)
  sign <- if (antisymmetric) -1 else 1
  gram <- (J[diff_index + 1] + sign * J[sum_index + 1]) / 2
  dim(gram) <- dim(diff_index)
  # v_m = sum_b w_b integral of D phi_m, D = D(mid) + slope * (f - mid).
  slope <- ifelse(upper > lower, (band_table[4, ] - band_table[3, ]) / (upper - lower), 0)
  at_mid <- (band_table[3, ] + band_table[4, ]) / 2
  # D = a0 + a1 u + a2 u^2, u = f - mid, in each band.
  if (type == "differentiator") {
    # D(f) = d(f) f, with d linear across the band.
    a0 <- at_mid * mid
    a1 <- at_mid + slope * mid
    a2 <- slope
  } else {
    a0 <- at_mid
    a1 <- slope
    a2 <- 0
  }
  v <- drop(band_moment_integrals(pi * outer(nu, rep(1, ncol(band_table))), mid, half,
                                  a0, a1, a2, antisymmetric) %*% w)
  taps_from_amplitude(solve_normal_equations(gram, v), odd, antisymmetric)
}

# integral_0^1 t^p cos(x t) dt for p = 0 and 2, and integral_0^1 t sin(x t)
# dt for p = 1, elementwise: by their series where |x| <= 1 (there the
# closed forms would cancel), sum_j (-1)^j q_j / (2j + p + 1) with
# q_j = x^(2j) / (2j)! for the cosines and sum_j (-1)^j q_j / (2j + 3)
# with q_j = x^(2j+1) / (2j+1)! for the sine; the closed forms beyond.
unit_moments <- function(x, p) {
  out <- x
  small <- abs(x) <= 1
  xs <- x[small]
  sine <- p == 1
  q <- if (sine) xs else rep(1, length(xs))
  total <- 0
  for (j in 0:11) {
    total <- total + (-1)^j * q / (2 * j + p + 1 + sine)
    q <- q * xs * xs / ((2 * j + 1 + sine) * (2 * j + 2 + sine))
  }
  out[small] <- total
  xl <- x[!small]
  out[!small] <- switch(p + 1,
    sin(xl) / xl,
    (sin(xl) - xl * cos(xl)) / (xl * xl),
    ((xl * xl - 2) * sin(xl) + 2 * xl * cos(xl)) / (xl * xl * xl))
  out
}

# integral over each band [mid - half, mid + half] of cos(omega f), with
# omega a matrix of one column per band.
band_cos_integrals <- function(omega, mid, half) {
  m <- rep(mid, each = nrow(omega))
  h <- rep(half, each = nrow(omega))
  2 * h * cos(omega * m) * unit_moments(omega * h, 0)
}

# integral over each band of (a0 + a1 u + a2 u^2) phi(f), u = f - mid,
# phi = cos(omega f), or sin(omega f) where `antisymmetric`; omega a matrix
# of one column per band. With f = mid + u, the integrals over u in
# [-half, half] of u^p cos(omega u) (p even) and u^p sin(omega u) (p odd)
# are the unit moments scaled; the others vanish.
band_moment_integrals <- function(omega, mid, half, a0, a1, a2, antisymmetric) {
  each <- function(v) rep(v, each = nrow(omega))
  m <- each(mid)
  h <- each(half)
  x <- omega * h
  even <- each(a0) * 2 * h * unit_moments(x, 0) + each(a2) * 2 * h^3 * unit_moments(x, 2)
  odd <- each(a1) * 2 * h^2 * unit_moments(x, 1)
  c <- cos(omega * m)
  s <- sin(omega * m)
  if (antisymmetric) s * even + c * odd else c * even - s * odd
}

# The solution of the symmetric positive semi-definite system G c = v: by
# Cholesky, or, where G is singular to working precision, the least-norm
# solution from its eigenvalues.
solve_normal_equations <- function(gram, v) {
  factor <- tryCatch(chol(gram), error = function(e) NULL)
  if (!is.null(factor)) {
    return(backsolve(factor, forwardsolve(t(factor), v)))
  }
  e <- eigen(gram, symmetric = TRUE)
  keep <- e$values > max(e$values) * length(v) * .Machine$double.eps
  drop(e$vectors[, keep, drop = FALSE] %*%
         (crossprod(e$vectors[, keep, drop = FALSE], v) / e$values[keep]))
}

# The taps whose amplitude has the coefficients c on the functions of
# least_squares_taps(): half of each coefficient either side of the
# middle, with the sign of the side for antisymmetric taps, and the whole
# constant term in the middle of odd symmetric taps.
taps_from_amplitude <- function(c, odd, antisymmetric) {
  if (!antisymmetric) {
    if (odd) return(c(rev(c[-1] / 2), c[[1]], c[-1] / 2))
    return(c(rev(c / 2), c / 2))
  }
  if (odd) c(rev(c / 2), 0, -c / 2) else c(rev(c / 2), -c / 2)
}
