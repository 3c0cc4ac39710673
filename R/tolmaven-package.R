#' tolmaven: pulse shaping, multirate filtering and link simulation
#'
#' Signal processing for digital communication, computed in C++ inside R's
#' process: the raised-cosine and square-root raised-cosine pulses and
#' filter taps from them, multirate filtering of real and complex signals
#' (exact sums or FFTs, in one call, a block at a time or over a recording
#' on file), spectra, FIR design and resampling, and a whole link from
#' bits to bit errors, simulated on the caller's future plan. Times and
#' symbol periods are counted in samples, not seconds. Other packages'
#' C++ code reaches the kernels through a C++ API (below).
#'
#' @section Pulses and taps:
#' * [pulse()]: either pulse, right at every time (within 1e-12 of its
#'   exact value, near the singular times included), for filter design.
#' * [pulse_taps()]: the taps of a pulse-shaping FIR filter built from
#'   either pulse, scaled to unit energy, unit DC gain or unit peak, with an
#'   optional fractional delay.
#' * [rcosine()] and [sqrtrcosine()]: the reference formulas, computed
#'   exactly as written, with fixed rules at the special times.
#' * [sinc()]: the unnormalised sinc function \eqn{\sin(x) / x}{sin(x) / x}.
#' * [eye_diagram()]: the eye of a shaped signal (both parts of a complex
#'   one), around the symbols' sampling instants, its traces interpolated
#'   smooth, with print and plot methods.
#'
#' @section Multirate filtering:
#' * [upfirdn()]: upsample, filter and downsample, computed polyphase, for
#'   numeric or complex signals and taps, a matrix column by column; by the
#'   exact sums, or through FFTs (FFTW, overlap-save) with a stated error
#'   bound.
#' * [upfirdn_filter()], [filter_block()], [filter_flush()] and
#'   [filter_reset()]: the same a block at a time, the state a plain R
#'   value that copies and saves.
#' * [upfirdn_split()]: the same over the workers of the caller's future
#'   plan, with the same bits.
#'
#' @section Spectra, design and resampling:
#' * [pulse_spectrum()]: the pulses' spectra in closed form;
#'   [freq_response()]: the response of filter taps, with dB, phase, group
#'   delay and a plot method; [welch()]: the power spectral density or
#'   power spectrum of a signal or of channels, detrended, padded, their
#'   mean or median; [spectrogram()]: the same spectra over time, with a
#'   plot in dB.
#' * [lowpass()], [highpass()], [bandpass()], [bandstop()] and
#'   [kaiser_window()]: Kaiser-window designs; [remez()]: equiripple
#'   designs by the Parks-McClellan algorithm; [firls()]: least-squares
#'   designs.
#' * [resample()]: rate change by a rational factor, aligned with the
#'   signal; [resample_sigmf()] the same bits for a recording on file,
#'   [resample_stream()] for a signal in blocks; [resample_ratio()] and
#'   [ratio_stream()]: rate change by any ratio (a clock's offset in ppm,
#'   say), within a stated accuracy.
#'
#' @section A link, from bits to bit errors:
#' * [psk()] and [qam()]: constellations with their bit labels.
#' * [modulate()], [demodulate()] and [llr()]: bits to symbols, and hard
#'   and soft decisions back.
#' * [add_noise()] and [noise_variance()]: noise at a stated Eb/N0, Es/N0
#'   or SNR.
#' * [shape_symbols()] and [matched_filter()]: shaping, and the receiver's
#'   filter sampled once per symbol with the delays removed.
#' * [theory_ber()], [theory_ser()] and [count_errors()]: error rates in
#'   theory and counted.
#' * [simulate_ber()]: error-rate curves in batches on the caller's future
#'   plan, from one core to a cluster, with progress through progressr.
#'
#' @section Recordings and file jobs:
#' * [read_sigmf()], [read_sigmf_meta()] and [write_sigmf()]: SigMF
#'   recordings, ranges of samples read without reading the rest.
#' * [upfirdn_sigmf()]: filters a recording of any size into a new one in
#'   bounded memory, over the caller's future plan, leaving nothing behind
#'   when it fails or is interrupted.
#'
#' @section Channels and measurement:
#' * [channel()] and [multipath()]: multipath with Rayleigh or Rician
#'   fading (static, or with Jakes' Doppler spectrum), a fractional delay,
#'   a sample-rate offset and a carrier offset, within a stated accuracy;
#'   [apply_channel()] for a whole signal, [channel_block()] and
#'   [channel_flush()] for one in blocks, [channel_gains()] for the paths'
#'   gains.
#' * [fractional_delay_taps()]: fractional-delay filters within a stated
#'   accuracy over a band.
#' * [evm()]: EVM, MER and the SNR they estimate; `plot()` of received
#'   samples over a constellation ([plot.tolmaven_constellation()]);
#'   [plot_traces()] for a loop's traces.
#'
#' @section A receiver for an impaired signal:
#' * [timing_sync()] and [timing_block()]: symbol timing recovery through
#'   a polyphase bank of matched filters, with maximum-likelihood, Gardner
#'   or Mueller-Muller detectors.
#' * [coarse_frequency()], [carrier_sync()] and [carrier_block()]: the
#'   carrier's frequency from the spectrum of the M-th power, then a
#'   Costas or decision-directed loop, its M-fold lock fixed by a preamble
#'   or by differential bits (`modulate(differential = TRUE)`).
#' * [equalizer()] and [equalize_block()]: LMS, normalised LMS and CMA
#'   equalisers, symbol- or fractionally spaced, trained then decision
#'   directed.
#' * [receiver()]: the loops together after the channel, for the error
#'   rates of [simulate_ber()] through an impaired link.
#'
#' Each is a stream whose state is a plain R value: blocks of any lengths
#' give the same bits as the whole signal at once.
#'
#' The vignette `vignette("pulse-shaping", package = "tolmaven")` shows the
#' pulses, their spectra, a square-root pulse convolved with itself and an
#' eye diagram, with a table of the values at the singular times and the
#' zero crossings; `vignette("bits-to-bit-errors", package = "tolmaven")`
#' takes them to a whole QPSK link, noise and bit error rates included.
#' `demo("pulses", package = "tolmaven")` prints values and taps and
#' writes figures.
#'
#' The R functions check their arguments in C++ and stop with a message
#' that names a bad one and says what was given. Every error the package
#' raises is a condition of class `tolmaven_error` and of one class for its
#' kind, so that a caller can catch a kind with [tryCatch()]:
#' `tolmaven_error_argument` for a bad or missing argument (its field
#' `arg` names it), `tolmaven_error_file` for a SigMF recording that cannot
#' be read or written as asked (`file` names the file),
#' `tolmaven_error_design` for a design that cannot be made,
#' `tolmaven_error_size` for a result too large for R or for its memory, and
#' `tolmaven_error_build` for a library built with flags that change its
#' arithmetic. R's own errors (an interrupt, an argument left blank) are
#' R's. They keep the names, dim
#' and dimnames of their main argument, draw no random numbers (but for
#' [add_noise()], [simulate_ber()] and [channel()]) and leave `.Random.seed`
#' alone,
#' and let R interrupt a long call about every millisecond. The kernels'
#' own `.Call` routines `tolmaven_rcosine`, `tolmaven_sqrtrcosine`
#' (arguments `t, alpha, T`) and `tolmaven_sinc`
#' (argument `x`) check less and enter Rcpp's random-number scope, as every
#' routine exported with Rcpp attributes does: see the Errors section of
#' [rcosine()].
#'
#' Reproducibility: every kernel computes in double precision, one rounding
#' per operation in a fixed order, with no fused multiply-add (the sources
#' turn contraction off themselves, so no compiler flag can change that,
#' and a build with `-ffast-math` is refused). Its values are the same bits
#' as the same arithmetic written in R on the same machine, and the same
#' from the AVX-512, AVX2 and baseline code paths. `sin()` and `cos()` are the C
#' library's, as R's own are; on another kind of processor the C library
#' may select other variants of them, and values may then differ in their
#' last bits (near a singular time of the reference formulas, in more).
#'
#' @section C++ API:
#' The headers in `system.file("include", package = "tolmaven")` offer
#' the kernels to other packages' C++ code, in two layers:
#' `tolmaven/buffers.h` has the functions on caller-owned buffers, plain
#' C++ types, and needs no Rcpp (it may come before `RcppArmadillo.h`);
#' `tolmaven.h` adds the functions on Rcpp vectors on top. Only C types
#' (pointers, sizes, `SEXP`) cross between tolmaven's library and the
#' caller's. Two ways in:
#'
#' *Through R's registered routines*, on every platform R supports: declare
#' `LinkingTo: Rcpp, tolmaven` and `Imports: tolmaven` in `DESCRIPTION` (or
#' `// [[Rcpp::depends(tolmaven)]]` for [Rcpp::sourceCpp()]), include the
#' header and call the functions of namespace `tolmaven`:
#' ```
#' Rcpp::NumericVector tolmaven::rcosine(Rcpp::NumericVector t,
#'                                       Rcpp::NumericVector alpha,
#'                                       Rcpp::NumericVector T);
#' Rcpp::NumericVector tolmaven::sqrtrcosine(t, alpha, T);
#' Rcpp::NumericVector tolmaven::sinc(Rcpp::NumericVector x);
#' Rcpp::NumericVector tolmaven::conv(Rcpp::NumericVector x,
#'                                    Rcpp::NumericVector h);
#' Rcpp::NumericVector tolmaven::upfirdn(Rcpp::NumericVector x,
#'                                       Rcpp::NumericVector h,
#'                                       int up, int down);
#' Rcpp::List tolmaven::rcpp_hello();  // the demonstration list
#' Rcpp::NumericVector tolmaven::pulse(Rcpp::NumericVector t, double alpha,
#'                                     double sps, PulseShape shape);
#' Rcpp::NumericVector tolmaven::pulse_taps(double alpha, int span, int sps,
#'                                          PulseShape shape, TapScale scale,
#'                                          double offset);
#' Rcpp::ComplexVector tolmaven::upfirdn_complex(x, h, int up, int down);
#' ```
#' and, on caller-owned buffers (`tolmaven/buffers.h`),
#' ```
#' bool tolmaven::rcosine(const double* t, std::size_t n, double alpha,
#'                        double T, double* out);
#' bool tolmaven::sqrtrcosine(const double* t, std::size_t n, double alpha,
#'                            double T, double* out);
#' void tolmaven::sinc(const double* x, std::size_t n, double* out);
#' void tolmaven::conv(const double* x, std::size_t n, const double* h,
#'                     std::size_t m, std::size_t first, std::size_t count,
#'                     double* out);
#' bool tolmaven::upfirdn(const double* x, std::size_t n, const double* h,
#'                        std::size_t m, std::size_t up, std::size_t down,
#'                        std::size_t first, std::size_t count, double* out);
#' std::size_t tolmaven::conv_length(std::size_t n, std::size_t m);
#' std::size_t tolmaven::upfirdn_length(std::size_t n, std::size_t m,
#'                                      std::size_t up, std::size_t down);
#' bool tolmaven::pulse(const double* t, std::size_t n, double alpha,
#'                      double sps, PulseShape shape, double* out);
#' std::size_t tolmaven::pulse_taps_length(std::size_t span, std::size_t sps);
#' TapsOutcome tolmaven::pulse_taps(double alpha, std::size_t span,
#'                                  std::size_t sps, PulseShape shape,
#'                                  TapScale scale, double offset,
#'                                  double* out);
#' bool tolmaven::upfirdn(const std::complex<double>* x, std::size_t n,
#'                        const double* h, std::size_t m, ...,
#'                        std::complex<double>* out);  // and the other mixes
#' class tolmaven::UpfirdnFilter;  // the stateful filter
#' ```
#' and the receiver's loops on caller-owned buffers
#' (`tolmaven/receiver.h`, which `tolmaven.h` includes):
#' ```
#' class tolmaven::TimingSync;   // timing_sync()
#' class tolmaven::CarrierSync;  // carrier_sync()
#' class tolmaven::Equalizer;    // equalizer()
#' ```
#' Each wrapper fetches its routine with `R_GetCCallable()` once, loading
#' tolmaven's namespace if it is not loaded yet (or failing with R's error
#' if tolmaven cannot be found); nothing is linked.
#'
#' *By linking* (GNU ld and the like): the Rcpp functions are also exported
#' at global scope by tolmaven's shared library, as `rcosine()`, `sinc()`
#' and so on, declared by `tolmaven/linked.h` (not by `tolmaven.h`, so
#' that `using namespace tolmaven;` leaves no call ambiguous); link against `system.file("libs", package = "tolmaven")`, for
#' example with `PKG_LIBS = -L$(TOLMAVEN_LIBS) -l:tolmaven.so
#' -Wl,-rpath,$(TOLMAVEN_LIBS)` in `src/Makevars`.
#'
#' What each does: `rcosine` and `sqrtrcosine` are the kernels of the R
#' functions of the same names; the Rcpp forms return a fresh vector `0`
#' of length 1 (the rejection result) when `alpha` or `T` does not hold one
#' element, `alpha` lies outside \[0, 1\] or `T <= 0`, and the buffer forms
#' return `false` and write nothing. `T` is truncated toward zero in double
#' precision. `conv(x, h)` is the full linear convolution by direct
#' summation, of length `length(x) + length(h) - 1` (empty when both are
#' empty): element `i` is the sum of `h[j] * x[i - j]` over ascending `j`,
#' from `+0`, left to right; the buffer form computes the elements `first`
#' to `first + count - 1` into `out`, so threads can share the work.
#' `upfirdn` is the kernel of [upfirdn()] for real signals and taps: the
#' Rcpp form raises `Rcpp::exception` for `up` or `down` below 1, no taps
#' or a result too long for R, and ignores `x`'s attributes; the buffer
#' form computes the elements `first` to `first + count - 1` of the
#' `upfirdn_length(n, m, up, down)` (that is
#' `ceiling(((n - 1) * up + m) / down)`, 0 for `n = 0`), and returns `false`
#' and writes nothing when `up` or `down` is 0 or the result would be
#' longer than R's longest vector; `upfirdn_length()` then gives
#' `std::size_t(-1)`. `conv_length()` and `upfirdn_length()` are the
#' kernels' own rules, through their routines.
#' `pulse()` and `pulse_taps()` are [pulse()] and [pulse_taps()], the
#' same bits, with `shape` `tolmaven::PulseShape::sqrt` or `normal` and
#' `scale` `tolmaven::TapScale::energy`, `passband`, `peak` or `none`; the
#' Rcpp forms raise `Rcpp::exception` for a design R refuses, and the
#' buffer forms return `false` or a `TapsOutcome` other than `taps`.
#' `upfirdn_complex()` and the `std::complex<double>` overloads of the
#' buffer `upfirdn()` are [upfirdn()] of a complex signal or complex taps.
#' `UpfirdnFilter` is [upfirdn_filter()] on caller-owned buffers, for one
#' real or complex signal: `outputs(n)` says how many outputs `block(x, n,
#' out)` completes, `tail()` how many `flush(out)` returns; it copies (an
#' independent continuation) and resets, calls no R API and throws
#' nothing, and reports a failure as `false` (see the comments of
#' `tolmaven/buffers.h`). `TimingSync`, `CarrierSync` and `Equalizer` are
#' [timing_sync()], [carrier_sync()] and [equalizer()] on caller-owned
#' buffers of `std::complex<double>`, the same bits: each takes blocks of
#' any lengths (`most_symbols(n)` and `outputs(n)` say how many outputs a
#' block may give), copies as an independent continuation, calls no R API,
#' throws nothing and stops for no interrupt, and one that cannot be made
#' is not `valid()` (see the comments of `tolmaven/receiver.h`).
#' `rcpp_hello()` is a demonstration, not part of the pulse-shaping API: it
#' returns the unnamed list `list(c("foo", "bar"), c(0, 1))`, which shows
#' a client that it reaches tolmaven.
#'
#' Threads: the buffer functions allocate nothing, call no R API and throw
#' nothing, so any thread may call them, many at once, once their addresses
#' have been fetched: call `tolmaven::connect()` (or any function of the
#' header) on R's main thread first. Every other function allocates through
#' R and must be called on R's main thread, inside an Rcpp frame:
#' `BEGIN_RCPP`/`END_RCPP` around a `.Call` routine, or a function exported
#' with Rcpp attributes. A failed allocation, a user interrupt (long calls
#' let R check for one about every millisecond) and a failure to load
#' tolmaven reach the caller as `Rcpp::LongjumpException`, which `END_RCPP`
#' turns back into R's own error or interrupt once the C++ stack has been
#' unwound.
#'
#' @examples
#' \donttest{
#' # A C++ client through the registered routines: no link flags.
#' Rcpp::sourceCpp(code = '
#'   // [[Rcpp::depends(tolmaven)]]
#'   #include <tolmaven.h>
#'
#'   // [[Rcpp::export]]
#'   Rcpp::NumericVector shape(Rcpp::NumericVector impulses,
#'                             Rcpp::NumericVector taps) {
#'     return tolmaven::conv(impulses, taps);
#'   }')
#' taps <- pulse_taps(0.35, span = 4, sps = 4, shape = "normal", normalize = "none")
#' round(shape(c(1, 0, 0, 0, -1), taps), 3)
#' }
#'
#' @useDynLib tolmaven, .registration = TRUE
#' @importFrom Rcpp evalCpp
"_PACKAGE"

# A shared library linked with -ffast-math (in LDFLAGS, say) sets the
# processor to flush subnormal numbers to zero as it loads, for the whole
# R process: R's own arithmetic then changes, and so do the kernels'
# results. configure refuses such a build; this catches one made past it.
# Then the codes shared with C++ are fetched (codes.R).
.onLoad <- function(libname, pkgname) {
  smallest_normal <- 2.2250738585072014e-308
  if (smallest_normal / 4 == 0) {
    stop_tolmaven("build", paste0(
      "R's arithmetic flushes subnormal numbers to zero now that tolmaven's ",
      "library is loaded: it (or another library in this R process) was ",
      "linked with flags such as -ffast-math. Reinstall tolmaven without them."))
  }
  load_codes()
}
