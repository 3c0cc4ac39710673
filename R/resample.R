#' Change a signal's sampling rate by a rational factor
#'
#' Resamples the real or complex signal `x` (a matrix column by column) to
#' `up / down` times its rate: upsampled by `up`, low-pass filtered and
#' downsampled by `down`, in one polyphase [upfirdn()] call, with the
#' filter's delay taken out so that the result lines up with `x`: output
#' \eqn{k}{k} (from 0) is the signal at the time \eqn{k \cdot
#' \mathrm{down} / \mathrm{up}}{k down / up}, in samples of `x`.
#'
#' The factors are first divided by their greatest common divisor (3/2 and
#' 6/4 resample alike). The result has `ceiling(length(x) * up / down)`
#' samples (per column), for the reduced factors and for the given ones
#' alike. With `h = NULL`, equal factors return `x` as [upfirdn()] with
#' the single tap 1 returns it: its values, as double or complex.
#'
#' The filter: with `h = NULL`, a Kaiser-window low-pass as [lowpass()]
#' makes it, at the upsampled rate, with its cutoff at the lower of the two Nyquist rates,
#' \eqn{f_c = 1 / (2 \max(\mathrm{up}, \mathrm{down}))}{fc = 1 / (2
#' max(up, down))} cycles per sample there, a transition band of
#' \eqn{f_c / 5}{fc / 5} centred on it and Kaiser's length and window for
#' `attenuation + 2` dB (which give at least `attenuation` dB whatever the
#' factors), and scales it by `up` (the zeros put in between the samples
#' would otherwise leave `1 / up` of the signal's amplitude). With the
#' default 80 dB, a component of `x` below 0.9 times the lower Nyquist
#' rate then comes through within 1e-4 of its amplitude (the filter's
#' passband ripple, `10^(-80 / 20)`), and a component above 1.1 times it,
#' which would alias, is attenuated by at least 80 dB; between the two the
#' filter rolls off. A lower `attenuation` gives a shorter filter, so a
#' faster call, for a larger ripple and less attenuation: the filter's
#' length is about proportional to `attenuation - 6`. The first and last
#' \eqn{(m - 1) / (2 \cdot \mathrm{up})}{(m - 1) / (2 up)} samples' worth
#' of the result (for `m` taps) see the signal's ends: the signal is taken
#' as zero outside `x`.
#'
#' Given taps `h` are used as they are: give them the gain `up` and a
#' cutoff at the upsampled rate. Their delay is taken to be
#' `(length(h) - 1) %/% 2` samples at the upsampled rate, the delay of
#' symmetric (linear-phase) taps of odd length; taps of even length delay
#' by half a sample more, which the result keeps. To remove the delay, the
#' taps are preceded by the fewest zeros that make the delay a whole
#' multiple of `down`, so that the kept outputs fall on the signal's
#' times, and that many outputs are dropped from the start.
#'
#' `method` is [upfirdn()]'s: the exact sums by default, or FFTs, within
#' the error bound that `?upfirdn` states (`"fft"`, or `"auto"` where they
#' are expected to be faster), for long filters.
#'
#' With the exact sums, the result is the same bits however the signal is
#' held: [resample_sigmf()] gives them for a recording on file, in ranges
#' over the workers of a future plan, and [resample_stream()] for a signal
#' that arrives in blocks, cut anywhere. For a ratio that is not a ratio
#' of small whole numbers (44100 / 48000.3, or a clock off by some ppm),
#' see [resample_ratio()].
#'
#' @param x The signal: a numeric, logical or complex vector, or a matrix
#'   of signals in its columns.
#' @param up,down The factors: single whole numbers, at least 1; the rate
#'   becomes `up / down` times the rate of `x`.
#' @param h `NULL` to design the filter, or the filter's taps at the
#'   upsampled rate: a numeric, logical or complex vector of at least one
#'   tap.
#' @param method As [upfirdn()]'s: `"direct"` (the default), the exact
#'   sums; `"fft"`, through FFTs within the error bound that `?upfirdn`
#'   states; `"auto"`, through FFTs where they are expected to be faster
#'   and the values are finite.
#' @param attenuation The least stopband attenuation of the designed
#'   filter, in dB: a single number from 20 to 110, 80 by default. Only
#'   with `h = NULL`.
#' @return A double vector, or a complex one for a complex `x` or `h`, of
#'   `ceiling(length(x) * up / down)` samples; a matrix of that many rows
#'   for a matrix `x`, with its column names.
#' @section Errors:
#' Each bad argument stops with a message that names it and what was
#' given: `x` missing or not numeric, logical or complex; `up` or `down`
#' missing or not a single whole number of at least 1; `h` neither `NULL`
#' nor a vector of taps; `method` not one of its choices; `attenuation`
#' not a number from 20 to 110, or given with `h`.
#' @seealso [upfirdn()], [lowpass()]; [resample_sigmf()] and
#'   [resample_stream()] for long signals; [resample_ratio()] for any ratio.
#' @export
#' @examples
#' # A sinusoid at 0.05 cycles per sample, taken to 3/2 times the rate:
#' x <- cos(2 * pi * 0.05 * (0:199))
#' y <- resample(x, 3, 2)
#' length(y)
#' #> [1] 300
#' # Away from the ends it is the sinusoid at the new sample times:
#' t <- (0:299) * 2 / 3
#' max(abs(y - cos(2 * pi * 0.05 * t))[60:240]) < 1e-4
#' #> [1] TRUE
resample <- function(x, up, down, h = NULL, method = c("direct", "fft", "auto"),
                     attenuation = 80) {
  call <- sys.call()
  stop_missing(call)
  check_arguments(c(x = "signal"), environment(), call)
  plan <- resampling_plan(up, down, h, attenuation, !missing(attenuation), call)
  method <- check_choice(method, names(codes$method), "method", call)
  rows <- NROW(x)
  length_out <- resampled_length(rows, plan)
  # Only the outputs kept are computed: those after the delay, as far as
  # the filter's output reaches; rows beyond it are zeros.
  reached <- upfirdn_length(rows, length(plan$h), plan$up, plan$down) - plan$skip
  count <- max(0, min(length_out, reached))
  y <- .Call(tolmaven_upfirdn_range, as_values(x), plan$h, plan$up, plan$down,
             if (count > 0) plan$skip else 0, count, codes$method[[method]])
  if (is.integer(y)) stop_fft_memory(call)
  with_zero_rows(y, length_out - count)
}

# How a signal is resampled by up / down, for resample() and the file and
# stream that give its bits: the factors divided by their greatest common
# divisor (up and down, doubles), the taps (designed for `attenuation` dB
# where h is NULL) preceded by the zeros that make their delay a whole
# number of outputs, and `skip`, that number, the outputs dropped from the
# start. The arguments up, down, h and attenuation are checked here;
# `attenuation_given` says whether the caller's was given.
resampling_plan <- function(up, down, h, attenuation, attenuation_given, call) {
  check_arguments(c(up = "count", down = "count"), environment(), call)
  check_arguments(c(h = "taps"), environment(), call, or_null = TRUE)
  if (!is.null(h) && attenuation_given) {
    stop_argument(c("h", "attenuation"),
                  "Give either `h` or `attenuation` (for the filter designed), not both.", call)
  }
  check_number(attenuation, "attenuation", "a single number of dB from 20 to 110",
               function(v) v >= 20 && v <= 110, call)
  divisor <- gcd(up, down)
  up <- as.double(up / divisor)
  down <- as.double(down / divisor)
  if (is.null(h)) h <- up * resampling_filter(up, down, attenuation)
  delay <- (length(h) - 1) %/% 2
  lead <- -delay %% down
  list(up = up, down = down, h = as_values(c(numeric(lead), h)), taps = length(h),
       skip = (delay + lead) / down)
}

# The length of a signal of n samples resampled by the plan's factors:
# ceiling(n * up / down), the outputs whose times fall before the end.
resampled_length <- function(n, plan) ceiling(n * plan$up / plan$down)

#' Resample a SigMF recording by a rational factor
#'
#' `resample_sigmf()` is [resample()] for a recording on file: it writes a
#' new recording of `ceiling(samples * up / down)` samples, the filter's
#' delay taken out, whose every sample has the bits of `resample()` of the
#' whole recording held in memory (read as doubles), for any block size,
#' any number of ranges and any [future][future::plan] plan. It runs as
#' [upfirdn_sigmf()] does, with the same guarantees: its memory is
#' bounded by `block` whatever the recording's size, its ranges run on the
#' workers of the caller's plan, each from the window of the recording it
#' needs alone, the data are written to a temporary file in the output's
#' folder that is renamed into place only once every range has returned,
#' no partial file is left behind on an error or an interrupt, and long
#' runs report progress through [progressr][progressr::progressor].
#'
#' The filter, the factors' reduction, `method` and `attenuation` are
#' `resample()`'s. Written as a 32-bit float type, the samples are those
#' doubles rounded once to single precision. The metadata is the input's
#' as `upfirdn_sigmf()` makes it: the sample rate multiplied by `up /
#' down`, every sample index moved to the new rate, the description saying
#' what was done.
#'
#' @inheritParams resample
#' @inheritParams upfirdn_sigmf
#' @return The output's meta file name, invisibly.
#' @section Errors:
#' As [resample()]'s for `up`, `down`, `h`, `method` and `attenuation`, and
#' [upfirdn_sigmf()]'s for the recordings, `datatype`, `block`, `ranges`,
#' `scale` and `overwrite`.
#' @seealso [resample()]; [upfirdn_sigmf()], the file job it runs;
#'   [resample_stream()] for a signal that arrives in blocks.
#' @export
#' @examples
#' input <- tempfile("tone")
#' output <- tempfile("tone-44k1")
#' x <- cos(2 * pi * 0.01 * (0:999))
#' write_sigmf(x, input, datatype = "rf64_le", sample_rate = 48000)
#' resample_sigmf(input, output, 147, 160, ranges = 2)
#' y <- read_sigmf(output)
#' identical(y, resample(x, 147, 160))
#' #> [1] TRUE
#' read_sigmf_meta(output)$global[["core:sample_rate"]]
#' #> [1] 44100
resample_sigmf <- function(input, output, up, down, h = NULL, datatype = NULL,
                           block = 2^20, ranges = future::nbrOfWorkers(),
                           method = c("direct", "fft", "auto"), attenuation = 80,
                           scale = NULL, overwrite = FALSE) {
  call <- sys.call()
  stop_missing(call)
  plan <- resampling_plan(up, down, h, attenuation, !missing(attenuation), call)
  check_arguments(c(block = "count", ranges = "count"), environment(), call)
  rate <- rate_of(plan$h, plan$up, plan$down, method, call)
  done <- sprintf("resampled by tolmaven::resample_sigmf() by %s/%s with %d %s taps",
                  format(plan$up), format(plan$down), plan$taps,
                  if (is.complex(plan$h)) "complex" else "real")
  filter_recording(input, output, rate, datatype, block, ranges, done, call,
                   total = function(n) resampled_length(n, plan), skip = plan$skip,
                   scale = scale, overwrite = overwrite)
}

# The greatest common divisor of two whole numbers (doubles), by Euclid.
gcd <- function(a, b) if (b == 0) a else gcd(b, a %% b)

# The anti-aliasing low-pass at the upsampled rate, unit gain: Kaiser's
# design for 2 dB more than `attenuation`, which gives at least
# `attenuation` at every pair of factors (checked in the tests) without
# lowpass()'s check of its response, which would cost a tenth of a long
# call. Equal factors need no filter.
resampling_filter <- function(up, down, attenuation = 80) {
  if (up == down) return(1)
  cutoff <- 0.5 / max(up, down)
  transition <- cutoff / 5
  design <- attenuation + 2
  windowed_sinc(kaiser_length(design, transition), cutoff, kaiser_beta(design))
}

# y with `short` rows of zeros after its own (elements, for a vector).
with_zero_rows <- function(y, short) {
  if (short <= 0) return(y)
  if (is.matrix(y)) {
    rbind(y, matrix(vector(typeof(y), short * ncol(y)), short))
  } else {
    c(y, vector(typeof(y), short))
  }
}
