#' Multipath propagation: delays, powers and fading of the paths
#'
#' `multipath()` describes the paths of a multipath channel for
#' [channel()]: each path delays the signal by its delay (in samples,
#' fractions of a sample included) and scales it by its gain. The gains
#' either fade at random, Rayleigh or Rician, static or time-varying with
#' a Doppler spread of Jakes' spectrum, or are fixed numbers given in
#' `gains`.
#'
#' Path \eqn{p} has the mean power \eqn{P_p}{P[p]} = `10^(powers_db / 10)`,
#' scaled by default so that the powers add up to 1 (the channel then
#' keeps the signal's mean power). Its gain is the sum of a scattered part
#' of power \eqn{P_p / (K_p + 1)}{P[p] / (K[p] + 1)} and, for a K-factor
#' \eqn{K_p > 0}{K[p] > 0} (Rician fading), a line of sight of power
#' \eqn{P_p K_p / (K_p + 1)}{P[p] K[p] / (K[p] + 1)}, a sinusoid of
#' frequency `los_doppler` and phase `los_phase` at sample 0. With `doppler
#' = 0` the scattered part is one complex Gaussian number per path; with a
#' maximum Doppler shift \eqn{f_D}{fD} = `doppler` it is a sum of
#' \eqn{N = 31} sinusoids of equal amplitude,
#' \deqn{s(n) = \sqrt{\frac{P_p}{(K_p + 1) N}} \sum_{i=0}^{N-1} e^{i (2 \pi f_D \cos(\alpha_i) n + \phi_i)}, \qquad \alpha_i = \frac{2 \pi (i + u)}{N},}{s(n) = sqrt(P[p] / ((K[p] + 1) N)) sum_i exp(i (2 pi fD cos(alpha[i]) n + phi[i])), alpha[i] = 2 pi (i + u) / N,}
#' the paths of scattered waves arriving from the angles \eqn{\alpha_i}{alpha[i]}
#' spread evenly around the receiver, with random phases
#' \eqn{\phi_i}{phi[i]} and a random offset \eqn{u}{u} of the angles (drawn
#' at least 1/16 away from the multiples of 1/4, where two sinusoids would
#' share a frequency or have opposite ones). The Doppler frequencies
#' \eqn{f_D \cos \alpha_i}{fD cos(alpha[i])} follow Jakes' spectrum, so the
#' gain's autocorrelation over a long run is
#' \eqn{\frac{1}{N}\sum_i \cos(2 \pi f_D \tau \cos \alpha_i)}{(1 / N) sum_i
#' cos(2 pi fD tau cos(alpha[i]))}, Jakes' \eqn{J_0(2 \pi f_D \tau)}{J0(2
#' pi fD tau)} within 1e-10 for lags \eqn{\tau}{tau} up to
#' \eqn{1 / f_D}{1 / fD} (the sum is the trapezoidal rule of J0's integral,
#' exact but for terms in \eqn{J_N}{J_N}), and the time average of
#' \eqn{|s|^2}{|s|^2} is the path's scattered power. Each path draws its own
#' phases and offset, so the paths fade independently.
#'
#' A fractional path delay is a fractional-delay filter
#' ([fractional_delay_taps()]) at the accuracy of the channel's
#' `bandwidth` and `attenuation`; a whole one an exact shift.
#'
#' @param delays The paths' delays in samples: a numeric vector of finite
#'   numbers, 0 or more.
#' @param powers_db The paths' mean powers in dB, one per path or one for
#'   all.
#' @param doppler The maximum Doppler shift \eqn{f_D}{fD}, in cycles per
#'   sample (at `sps` samples per symbol, \eqn{f_D T}{fD T} = `doppler *
#'   sps`): a single number from 0 to 1/2.
#' @param k_factor The Rician K-factor, the power of the line of sight over
#'   that of the scattered waves (not in dB): one number for the first path
#'   (the others Rayleigh), or one per path; 0 for Rayleigh fading.
#' @param los_doppler,los_phase The line of sight's Doppler shift in cycles
#'   per sample and its phase at sample 0 in radians: one number for the
#'   first path, or one per path.
#' @param gains `NULL` for fading paths, or the paths' fixed gains: a
#'   numeric or complex vector of one finite gain per path, used as given
#'   (neither `powers_db`, `doppler`, `k_factor`, `los_doppler` nor
#'   `los_phase` may then be given). Real gains keep a real signal real.
#' @param normalize `TRUE` to scale the mean powers to add up to 1.
#' @return An object of class `tolmaven_multipath`, a list of the paths'
#'   parameters, for [channel()].
#' @section Errors:
#' Each bad argument stops with a message that names it and what was
#' given.
#' @seealso [channel()], [channel_gains()].
#' @export
#' @examples
#' # Three paths, the second and third weaker and later, fading at a
#' # Doppler spread of 0.001 cycles per sample; the first one Rician.
#' multipath(delays = c(0, 1.5, 4), powers_db = c(0, -3, -8), doppler = 0.001,
#'           k_factor = 4)
#' # A static channel of fixed real gains.
#' multipath(delays = c(0, 1, 2), gains = c(1, 0.4, -0.2))
multipath <- function(delays = 0, powers_db = 0, doppler = 0, k_factor = 0,
                      los_doppler = 0, los_phase = 0, gains = NULL, normalize = TRUE) {
  call <- sys.call()
  must_be <- c(
    delays = "a numeric vector of at least one finite delay, 0 or more",
    powers_db = "a numeric vector of finite numbers of dB, one per path or one for all",
    doppler = "a single number of cycles per sample from 0 to 1/2",
    k_factor = "a numeric vector of finite numbers, 0 or more, one for the first path or one per path",
    los_doppler = "a numeric vector of numbers of cycles per sample from -1/2 to 1/2, one for the first path or one per path",
    los_phase = "a numeric vector of finite numbers of radians, one for the first path or one per path",
    gains = "NULL or a numeric or complex vector of one finite gain per path"
  )
  check_path_values(delays, "delays", must_be, function(v) v >= 0, call)
  n <- length(delays)
  if (!is.null(gains)) {
    env <- environment()
    fading <- c("powers_db", "doppler", "k_factor", "los_doppler", "los_phase")
    given <- fading[!vapply(fading, function(a) eval(call("missing", as.name(a)), env), NA)]
    if (length(given) > 0L) {
      stop_argument(c("gains", given), sprintf(
        "Give either `gains` or the fading of the paths (%s), not both.",
        paste0("`", given, "`", collapse = ", ")), call)
    }
    check_arguments(c(gains = "vector"), environment(), call, must_be = must_be)
    if (is.logical(gains) || is.integer(gains)) storage.mode(gains) <- "double"
    if (length(gains) != n || !all(is.finite(gains))) {
      stop_bad_argument("gains", must_be[["gains"]], gains,
                        codes$problem[[if (length(gains) != n) "length" else "value"]],
                        call)
    }
    return(structure(list(delays = as.double(delays), gains = as.vector(gains)),
                     class = "tolmaven_multipath"))
  }
  check_number(doppler, "doppler", must_be[["doppler"]],
               function(v) v >= 0 && v <= 0.5, call)
  check_flag(normalize, "normalize", call)
  powers <- 10^(per_path(powers_db, "powers_db", must_be, n, NULL, function(v) TRUE, call) / 10)
  if (normalize) powers <- powers / sum(powers)
  structure(list(
    delays = as.double(delays), powers = powers, doppler = as.double(doppler),
    k_factor = per_path(k_factor, "k_factor", must_be, n, 0, function(v) v >= 0, call),
    los_doppler = per_path(los_doppler, "los_doppler", must_be, n, 0, function(v) abs(v) <= 0.5, call),
    los_phase = per_path(los_phase, "los_phase", must_be, n, 0, function(v) TRUE, call)),
    class = "tolmaven_multipath")
}

# Stops unless `value` is a numeric vector of at least one element, each
# finite and `ok`; `must_be` words what each argument must be.
check_path_values <- function(value, arg, must_be, ok, call) {
  problem <- .Call(tolmaven_check_argument, value, codes$kind[["numeric_vector"]])
  fine <- codes$problem[["fine"]]
  if (problem == fine && length(value) == 0L) problem <- codes$problem[["length"]]
  if (problem == fine && !all(is.finite(value) & ok(as.double(value)))) {
    problem <- codes$problem[["value"]]
    value <- value[!(is.finite(value) & ok(as.double(value)))][[1]]
  }
  if (problem != fine) stop_bad_argument(arg, must_be[[arg]], value, problem, call)
}

# `value` for each of n paths: as given for one value per path; a single
# value for all paths where `others` is NULL, else for the first path
# with `others` for the rest.
per_path <- function(value, arg, must_be, n, others, ok, call) {
  check_path_values(value, arg, must_be, ok, call)
  value <- as.double(value)
  if (length(value) == n) return(value)
  if (length(value) != 1L) {
    stop_bad_argument(arg, must_be[[arg]], value, codes$problem[["length"]], call)
  }
  if (is.null(others)) rep(value, n) else c(value, rep(others, n - 1))
}

#' @export
print.tolmaven_multipath <- function(x, ...) {
  cat(sprintf("<tolmaven_multipath> %d path%s, %s\n", length(x$delays),
              if (length(x$delays) == 1L) "" else "s", describe_fading(x)))
  table <- data.frame(delay = x$delays)
  if (is.null(x$gains)) {
    table$power_db <- round(10 * log10(x$powers), 2)
    if (any(x$k_factor > 0)) {
      table$k_factor <- x$k_factor
      table$los_doppler <- x$los_doppler
      table$los_phase <- x$los_phase
    }
  } else {
    table$gain <- x$gains
  }
  print(table, row.names = FALSE)
  invisible(x)
}

describe_fading <- function(paths) {
  if (!is.null(paths$gains)) return("fixed gains")
  kind <- if (any(paths$k_factor > 0)) "Rician" else "Rayleigh"
  if (paths$doppler == 0) {
    sprintf("%s fading, static", kind)
  } else {
    sprintf("%s fading, Doppler spread %s cycles per sample (Jakes)", kind,
            format(paths$doppler))
  }
}

#' A channel of multipath, delay, sample-rate and carrier offsets
#'
#' `channel()` makes a channel: what a transmitted signal goes through
#' before the receiver sees it, in this order: the paths of a multipath
#' channel ([multipath()]); a delay, of any fraction of a sample; the
#' receiver's sample clock, off by `ppm` parts per million; and its
#' carrier, off by `frequency` cycles per sample with the phase `phase`.
#' `apply_channel()` passes a whole signal through it; `channel_block()`
#' and `channel_flush()` pass a signal that arrives in blocks, as
#' [upfirdn_filter()] does, the outputs joined being the same bits as
#' `apply_channel()` of the whole signal, however it was cut.
#' `channel_gains()` gives the paths' gains.
#'
#' The channel's output \eqn{y}{y} of an input \eqn{x}{x} of \eqn{N}{N}
#' samples (from 0, the input taken as 0 outside them):
#' * the paths: \eqn{v(n) = \sum_p g_p(n) \, x(n - \tau_p)}{v(n) = sum_p
#'   g[p](n) x(n - tau[p])}, with the path gains \eqn{g_p}{g[p]} and delays
#'   \eqn{\tau_p}{tau[p]}, for \eqn{n = 0, \ldots, N - 1}{n = 0, ..., N -
#'   1};
#' * the delay \eqn{d}{d} and the sample clock: the receiver takes its
#'   sample \eqn{m}{m} at the time \eqn{t_m = m / (1 + \epsilon) - d}{t[m] =
#'   m / (1 + eps) - d} of the signal, \eqn{\epsilon}{eps} = `ppm * 1e-6`,
#'   for every \eqn{m}{m} with \eqn{m / (1 + \epsilon) < N}{m / (1 + eps) <
#'   N}: so a delay keeps the length (the last samples of the signal fall
#'   off the end) and a clock offset makes it about \eqn{N (1 +
#'   \epsilon)}{N (1 + eps)};
#' * the carrier: \eqn{y(m) = w(m) \, e^{i (2 \pi f m + \theta)}}{y(m) =
#'   w(m) exp(i (2 pi f m + theta))} with \eqn{f}{f} = `frequency` and
#'   \eqn{\theta}{theta} = `phase`.
#'
#' Where a time falls between samples, the value there is interpolated
#' with a stated accuracy: for a signal whose spectrum lies within
#' \eqn{|f| \le}{|f| <=} `bandwidth` cycles per sample, every complex
#' sinusoid of it comes through within \eqn{\delta = 10^{-A/20}}{delta =
#' 10^(-A / 20)} of its amplitude (\eqn{A}{A} = `attenuation`), so the
#' error's rms is at most \eqn{\delta}{delta} times the signal's rms, away
#' from the signal's ends. A fixed delay and a fractional path delay use
#' [fractional_delay_taps()] for their fraction; a sample-rate offset a
#' bank of \eqn{L + 1}{L + 1} such interpolators at the fractions
#' \eqn{0, 1/L, \ldots, 1}{0, 1/L, ..., 1}, designed for
#' \eqn{\delta / 2}{delta / 2}, between which each output is interpolated
#' linearly (an error of at most \eqn{(2 \pi B / L)^2 / 8}{(2 pi B / L)^2
#' / 8} for the bandwidth \eqn{B}{B}, which \eqn{L}{L} keeps within
#' \eqn{\delta / 2}{delta / 2}). Whole delays are exact shifts. The
#' carrier's phase is computed exactly every 1024 samples and carried
#' between by complex multiplications, within 1e-12 of the exact rotation.
#' A real signal stays real through real fixed gains, delays and clock
#' offsets, and becomes complex through fading paths, complex gains or a
#' carrier offset.
#'
#' The random parts of the paths are drawn from R's random-number
#' generator when the channel is made, so that [set.seed()] makes a
#' channel reproducible; the channel then holds them, and every pass of a
#' signal through it meets the same fading. (In [simulate_ber()] each
#' batch draws the channel afresh from its own stream.) The channel is a
#' plain R value, a list of plain vectors: it copies by assignment,
#' resumes from [saveRDS()], and each call returns its new state with the
#' outputs, leaving the channel passed in as it was. A block returns the
#' outputs that the samples so far complete, as many as a whole signal
#' ending there would have; the flush returns the rest, and the channel
#' ready for a new signal from sample 0, with the same fading. The first
#' block that holds samples fixes whether the signal is real or complex; a
#' complex block after real ones is an error, a real one after complex
#' ones is taken as complex.
#'
#' @param paths `NULL` (a single path of gain 1), or the paths from
#'   [multipath()].
#' @param delay The delay in samples: a single number, 0 or more.
#' @param ppm The receiver's sample-clock offset in parts per million,
#'   positive for a fast clock (more samples): a single number from -1e5 to
#'   1e5.
#' @param frequency The carrier offset in cycles per sample: a single
#'   number from -1/2 to 1/2.
#' @param phase The carrier's phase at the first sample, in radians.
#' @param bandwidth,attenuation The interpolation's accuracy: the band of
#'   the signal, in cycles per sample (between 0 and 1/2), and the error
#'   \eqn{-20 \log_{10} \delta}{-20 log10 delta} in dB (from 20 to 120),
#'   as for [fractional_delay_taps()].
#' @param x A signal: a numeric, logical or complex vector.
#' @param channel A channel made by `channel()` (or returned by one of these
#'   functions).
#' @param n,from The number of samples and the first one (from 0) whose
#'   gains `channel_gains()` gives.
#' @return `channel()`: an object of class `tolmaven_channel`.
#'   `apply_channel()`: the channel's output, a double or complex vector.
#'   `channel_block()` and `channel_flush()`: a list of `y`, the outputs,
#'   and `channel`, the channel's new state. `channel_gains()`: a complex
#'   matrix of `n` rows, one column per path (or a double one for real
#'   fixed gains).
#' @section Errors:
#' Each bad argument stops with a message that names it and what was
#' given.
#' @seealso [multipath()], [fractional_delay_taps()], [simulate_ber()],
#'   [evm()].
#' @export
#' @examples
#' set.seed(1)
#' qpsk <- psk(4, pi / 4)
#' taps <- pulse_taps(0.35, span = 8, sps = 4)
#' signal <- shape_symbols(modulate(rbinom(2000, 1, 0.5), qpsk), taps, sps = 4)
#' # A quarter of a sample late, and a phase of 0.2 radians:
#' ch <- channel(delay = 0.25, phase = 0.2)
#' received <- apply_channel(signal, ch)
#' ch
#'
#' # In blocks, as from a receiver's buffers: the same bits as one call.
#' fading <- channel(multipath(c(0, 2.5), c(0, -6), doppler = 0.002), ppm = 50)
#' state <- fading
#' pieces <- list()
#' for (block in split(signal, cut(seq_along(signal), 4, labels = FALSE))) {
#'   step <- channel_block(state, block)
#'   pieces <- c(pieces, list(step$y))
#'   state <- step$channel
#' }
#' joined <- c(unlist(pieces), channel_flush(state)$y)
#' identical(joined, apply_channel(signal, fading))
#' #> [1] TRUE
#' # The first path's gain in dB over the first 2000 samples:
#' gains <- channel_gains(fading, 2000)
#' plot_traces(list(`path 1 (dB)` = 20 * log10(Mod(gains[, 1]))),
#'             main = "Fading gain", xlab = "sample")
channel <- function(paths = NULL, delay = 0, ppm = 0, frequency = 0, phase = 0,
                    bandwidth = 0.4, attenuation = 80) {
  call <- sys.call()
  if (!is.null(paths) && !inherits(paths, "tolmaven_multipath")) {
    stop_bad_argument("paths", "NULL or paths from multipath()", paths,
                      codes$problem[["type"]], call)
  }
  check_number(delay, "delay", "a single finite number of samples, 0 or more",
               function(v) v >= 0, call)
  check_number(ppm, "ppm", "a single number of parts per million from -1e5 to 1e5",
               function(v) abs(v) <= 1e5, call)
  check_number(frequency, "frequency", "a single number of cycles per sample from -1/2 to 1/2",
               function(v) abs(v) <= 0.5, call)
  check_arguments(c(phase = "number"), environment(), call)
  check_delay_accuracy(bandwidth, attenuation, call)
  filtered <- as.double(c(paths$delays, if (ppm == 0) delay))
  design <- if (any(filtered != floor(filtered))) {
    delay_design(bandwidth, attenuation, call)
  }
  timing <- if (ppm != 0) {
    drifting_stage(delay, ppm, interpolator_bank(bandwidth, attenuation, call))
  } else if (delay != 0) {
    filter <- path_filter(delay, design)
    taps_stage(list(filter$taps), filter$lead)
  }
  carrier <- if (frequency != 0 || phase != 0) {
    list(kind = "rotation", emitted = 0,
         sinusoids = list(amplitude = 1, frequency = as.double(frequency),
                          phase = as.double(phase), starts = c(0L, 1L)))
  }
  filters <- if (!is.null(paths)) lapply(paths$delays, path_filter, design)
  ch <- structure(list(paths = paths, delay = as.double(delay), ppm = as.double(ppm),
                       frequency = as.double(frequency), phase = as.double(phase),
                       bandwidth = as.double(bandwidth),
                       attenuation = as.double(attenuation), filters = filters,
                       stages = list(paths = NULL, timing = timing, carrier = carrier),
                       type = NULL),
                  class = "tolmaven_channel")
  draw_channel(ch)
}

#' @rdname channel
#' @export
apply_channel <- function(x, channel) {
  call <- sys.call()
  stop_missing(call)
  check_channel(channel, call)
  x <- signal_block(x, call)
  # Blocks bound the memory of the paths' signals to that of a block.
  blocks <- max(1, ceiling(length(x) / apply_block))
  pieces <- vector("list", blocks + 1)
  for (i in seq_len(blocks)) {
    first <- (i - 1) * apply_block
    step <- pass_block(channel, x[seq.int(first + 1, length.out = min(apply_block, length(x) - first))],
                       call)
    pieces[[i]] <- step$y
    channel <- step$channel
  }
  pieces[[blocks + 1]] <- channel_flush(channel)$y
  unlist(pieces)
}

# The samples apply_channel() passes at a time.
apply_block <- 2^16

#' @rdname channel
#' @export
channel_block <- function(channel, x) {
  call <- sys.call()
  # Called per block: the cheap test first (see stop_missing()).
  if (missing(channel) || missing(x)) stop_missing(call)
  check_channel(channel, call)
  pass_block(channel, signal_block(x, call), call)
}

#' @rdname channel
#' @export
channel_flush <- function(channel) {
  call <- sys.call()
  stop_missing(call)
  check_channel(channel, call)
  y <- vector(if (is.null(channel$type)) "double" else channel$type, 0)
  for (name in names(channel$stages)) {
    stage <- channel$stages[[name]]
    if (is.null(stage)) next
    before <- stage_block(stage, y)
    after <- stage_flush(before$stage)
    y <- c(before$y, after$y)
    channel$stages[[name]] <- after$stage
  }
  channel["type"] <- list(NULL)
  list(y = y, channel = channel)
}

#' @rdname channel
#' @export
channel_gains <- function(channel, n, from = 0) {
  call <- sys.call()
  stop_missing(call)
  check_channel(channel, call)
  check_number(n, "n", argument_phrases[["whole_count"]],
               function(v) is_whole_count(v) && v < .Machine$integer.max, call)
  check_number(from, "from", argument_phrases[["whole_count"]],
               function(v) is_whole_count(v) && v + n <= 2^53, call)
  stage <- channel$stages$paths
  if (is.null(stage)) {
    stop_argument("channel", "`channel` has no paths: make it with `paths = multipath(...)`.",
                  call)
  }
  if (is.null(stage$sinusoids)) {
    return(matrix(rep(stage$gains, each = n), nrow = n, ncol = length(stage$gains)))
  }
  .Call(tolmaven_path_gains, stage$sinusoids, as.double(from), as.double(n))
}

#' @export
print.tolmaven_channel <- function(x, ...) {
  parts <- c(
    if (!is.null(x$paths)) {
      sprintf("%d path%s, %s", length(x$paths$delays),
              if (length(x$paths$delays) == 1L) "" else "s", describe_fading(x$paths))
    },
    if (x$delay != 0) sprintf("delay %s samples", format(x$delay)),
    if (x$ppm != 0) sprintf("sample clock %+g ppm", x$ppm),
    if (x$frequency != 0) sprintf("carrier offset %s cycles per sample", format(x$frequency)),
    if (x$phase != 0) sprintf("phase %s rad", format(x$phase)))
  cat(sprintf("<tolmaven_channel> %s\n",
              if (length(parts)) paste(parts, collapse = "; ") else "no impairment"))
  delays <- c(x$delay, x$paths$delays)
  if (x$ppm != 0 || any(delays != floor(delays))) {
    cat(sprintf("  interpolated within %g of the amplitude up to %s cycles per sample\n",
                10^(-x$attenuation / 20), format(x$bandwidth)))
  }
  stages <- Filter(Negate(is.null), x$stages)
  if (length(stages) && stage_seen(stages[[1L]]) > 0) {
    cat(sprintf("  %s samples in, %s out\n", format(stage_seen(stages[[1L]]), big.mark = ","),
                format(stages[[length(stages)]]$emitted, big.mark = ",")))
  }
  invisible(x)
}

check_channel <- function(channel, call) {
  if (!inherits(channel, "tolmaven_channel")) {
    stop_bad_argument("channel", "a channel made by channel()", channel,
                      codes$problem[["type"]], call)
  }
}

# A block of a signal, checked, as a plain double or complex vector.
signal_block <- function(x, call) {
  check_arguments(c(x = "vector"), environment(), call)
  if (is.matrix(x)) {
    stop_argument("x", "`x` must be a vector, one signal, not a matrix.", call)
  }
  as.vector(as_values(x))
}

# The block x through the channel's stages: their outputs, and the
# channel's new state.
pass_block <- function(channel, x, call) {
  if (length(x) > 0L) {
    if (is.null(channel$type)) {
      channel$type <- typeof(x)
    } else if (is.complex(x) && channel$type == "double") {
      stop_argument("x", paste(
        "`x` is complex but the earlier blocks were real; start the channel",
        "with a complex block (`x + 0i`) to pass a complex signal."), call)
    } else if (channel$type == "complex") {
      x <- as.complex(x)
    }
  }
  for (name in names(channel$stages)) {
    stage <- channel$stages[[name]]
    if (is.null(stage)) next
    step <- stage_block(stage, x)
    x <- step$y
    channel$stages[[name]] <- step$stage
  }
  list(y = x, channel = channel)
}

# The number of sinusoids of a fading path's scattered waves.
fading_sinusoids <- 31L

# The channel with its paths drawn afresh from the random-number
# generator, every stage back at sample 0. Paths are drawn in order, each
# with a fixed number of draws: for a time-varying path one uniform for
# its angles' offset and one per sinusoid for the phases, for a static one
# two normals.
draw_channel <- function(channel) {
  channel$stages <- lapply(channel$stages, function(s) if (!is.null(s)) reset_stage(s))
  channel["type"] <- list(NULL)
  paths <- channel$paths
  if (is.null(paths)) return(channel)
  filters <- channel$filters
  if (!is.null(paths$gains)) {
    channel$stages["paths"] <- list(static_paths_stage(filters, paths$gains))
    return(channel)
  }
  sinusoids <- lapply(seq_along(paths$delays), function(p) path_sinusoids(paths, p))
  if (all(unlist(lapply(sinusoids, `[[`, "frequency")) == 0)) {
    gains <- vapply(sinusoids, function(s) {
      sum(s$amplitude * complex(modulus = 1, argument = s$phase))
    }, 0i)
    channel$stages["paths"] <- list(static_paths_stage(filters, gains))
    return(channel)
  }
  stage <- taps_stage(lapply(filters, `[[`, "taps"), vapply(filters, `[[`, 0, "lead"))
  counts <- vapply(sinusoids, function(s) length(s$amplitude), 0L)
  stage$sinusoids <- list(
    amplitude = unlist(lapply(sinusoids, `[[`, "amplitude")),
    frequency = unlist(lapply(sinusoids, `[[`, "frequency")),
    phase = unlist(lapply(sinusoids, `[[`, "phase")),
    starts = c(0L, cumsum(counts)))
  channel$stages["paths"] <- list(stage)
  channel
}

# Path p's sinusoids: the scattered waves (one static complex Gaussian
# gain without a Doppler spread) and the line of sight.
path_sinusoids <- function(paths, p) {
  k <- paths$k_factor[[p]]
  scattered <- paths$powers[[p]] / (k + 1)
  s <- if (paths$doppler > 0) {
    v <- 4 * stats::runif(1)
    u <- (floor(v) + 0.25 + (v - floor(v)) / 2) / 4
    n <- fading_sinusoids
    list(amplitude = rep(sqrt(scattered / n), n),
         frequency = paths$doppler * cos(2 * pi * (seq_len(n) - 1 + u) / n),
         phase = 2 * pi * stats::runif(n))
  } else {
    z <- complex(real = stats::rnorm(1), imaginary = stats::rnorm(1)) * sqrt(scattered / 2)
    list(amplitude = Mod(z), frequency = 0, phase = Arg(z))
  }
  if (k > 0) {
    s <- list(amplitude = c(s$amplitude, sqrt(paths$powers[[p]] * k / (k + 1))),
              frequency = c(s$frequency, paths$los_doppler[[p]]),
              phase = c(s$phase, paths$los_phase[[p]]))
  }
  s
}

# The taps that delay by `delay` samples as one filter of an FIR stage:
# its fraction's fractional-delay taps (one tap of 1 for a whole delay),
# their zeros at either end trimmed, and their lead (see taps_stage()).
path_filter <- function(delay, design) {
  whole <- floor(delay)
  if (delay == whole) return(list(taps = 1, lead = -whole))
  h <- delay_taps(delay - whole, design)
  kept <- range(which(h != 0))
  list(taps = h[kept[[1]]:kept[[2]]], lead = design$half - kept[[1]] - whole)
}

# The stage of fixed gains: one filter, the paths' filters weighted by
# their gains and added, aligned on the latest lead.
static_paths_stage <- function(filters, gains) {
  leads <- vapply(filters, `[[`, 0, "lead")
  lead <- max(leads)
  shifts <- lead - leads
  size <- max(shifts + vapply(filters, function(f) length(f$taps), 0L))
  h <- vector(typeof(gains), size)
  for (p in seq_along(filters)) {
    at <- shifts[[p]] + seq_along(filters[[p]]$taps)
    h[at] <- h[at] + gains[[p]] * filters[[p]]$taps
  }
  stage <- taps_stage(list(h), lead)
  stage$gains <- gains
  stage
}

# Stages: plain lists with their state, the samples held (`history`, from
# sample `origin`), the samples taken (`seen`) and the outputs returned
# (`emitted`). An FIR stage ("taps") gives output n of each filter as
# output n + lead of its full convolution with the input, n = 0, ..., N -
# 1, and with `sinusoids` the sum of its filters' outputs each times its
# path's gain; a "drift" stage interpolates at drifting times (the core's
# rate_offset_interpolation.h); a "rotation" stage multiplies by a
# sinusoid.
taps_stage <- function(taps, leads) {
  list(kind = "taps", taps = taps, leads = as.double(leads), sinusoids = NULL,
       history = NULL, origin = 0, seen = 0, emitted = 0)
}

drifting_stage <- function(delay, ppm, bank) {
  epsilon <- ppm * 1e-6
  list(kind = "drift", bank = bank$taps,
       times = c(drift = -epsilon / (1 + epsilon), delay = as.double(delay),
                 half = bank$half, phases = bank$phases),
       history = NULL, origin = 0, seen = 0, emitted = 0)
}

reset_stage <- function(stage) {
  stage[c("origin", "seen", "emitted")] <- list(0, 0, 0)
  if (stage$kind != "rotation") stage["history"] <- list(NULL)
  stage
}

stage_seen <- function(stage) if (stage$kind == "rotation") stage$emitted else stage$seen

stage_block <- function(stage, x) {
  if (stage$kind == "rotation") {
    y <- .Call(tolmaven_faded_sum, list(x), stage$sinusoids, stage$emitted)
    stage$emitted <- stage$emitted + length(x)
    return(list(y = y, stage = stage))
  }
  if (length(x) > 0L) {
    stage["history"] <- list(c(stage$history, x))
    stage$seen <- stage$seen + length(x)
  }
  stage_outputs(stage, stage_counts(stage)[["ready"]])
}

stage_flush <- function(stage) {
  if (stage$kind == "rotation") return(list(y = complex(), stage = reset_stage(stage)))
  out <- stage_outputs(stage, stage_counts(stage)[["all"]])
  list(y = out$y, stage = reset_stage(out$stage))
}

# c(ready, all, needed): the outputs the samples so far complete, the
# outputs of a signal that ends here, and the first sample that output
# `emitted` takes.
stage_counts <- function(stage) {
  if (stage$kind == "drift") {
    counts <- .Call(tolmaven_interpolation_counts, stage$times, stage$seen, stage$emitted)
    return(stats::setNames(counts, c("ready", "all", "needed")))
  }
  lengths <- vapply(stage$taps, length, 0L)
  c(ready = max(0, min(stage$seen, stage$seen - max(stage$leads))), all = stage$seen,
    needed = stage$emitted + min(stage$leads - lengths + 1))
}

# Outputs emitted, ..., end - 1, and the stage without the samples that
# later outputs no longer take.
stage_outputs <- function(stage, end) {
  y <- stage_values(stage, stage$emitted, end)
  stage$emitted <- end
  held <- stage$history
  keep <- min(max(0, stage_counts(stage)[["needed"]]), stage$seen)
  drop <- min(keep - stage$origin, length(held))
  if (drop > 0) {
    stage["history"] <- list(held[-seq_len(drop)])
    stage$origin <- stage$origin + drop
  }
  list(y = y, stage = stage)
}

stage_values <- function(stage, from, to) {
  window <- stage$history
  if (is.null(window)) window <- numeric()
  if (stage$kind == "drift") {
    return(.Call(tolmaven_interpolate_range, window, stage$origin, stage$bank,
                 stage$times, from, max(0, to - from)))
  }
  z <- lapply(seq_along(stage$taps), function(p) {
    filter_range(window, stage$origin, stage$taps[[p]], stage$leads[[p]], from, to)
  })
  if (is.null(stage$sinusoids)) z[[1L]] else .Call(tolmaven_faded_sum, z, stage$sinusoids, from)
}

# Outputs from, ..., to - 1 of a filter of lead `lead`: outputs n + lead
# of the full convolution of the signal with h, from its samples held in
# `window` (from sample `origin`), which are all the samples those outputs
# take; outputs beyond the convolution's ends are 0.
filter_range <- function(window, origin, h, lead, from, to) {
  type <- if (is.complex(window) || is.complex(h)) "complex" else "double"
  count <- to - from
  if (count <= 0) return(vector(type, 0))
  first <- from + lead - origin
  size <- upfirdn_length(length(window), length(h), 1, 1)
  lo <- max(first, 0)
  hi <- min(first + count, size)
  if (hi <= lo) return(vector(type, count))
  y <- .Call(tolmaven_upfirdn_range, window, h, 1, 1, lo, hi - lo, codes$method[["direct"]])
  c(vector(type, lo - first), y, vector(type, first + count - hi))
}

# The signal through a fresh draw of the channel, as many samples as were
# sent: a receiver records for as long as the transmitter sends (for
# simulate_ber()).
through_channel <- function(signal, channel) {
  y <- apply_channel(signal, draw_channel(channel))
  n <- length(signal)
  if (length(y) >= n) y[seq_len(n)] else c(y, vector(typeof(y), n - length(y)))
}
