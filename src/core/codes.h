// Every code that R and C++ share, once. Each table lists its rows as
// X(enumerator, code, name in R); TOLMAVEN_CODE_TABLES lists the tables as
// T(name in R, enum type, rows). The core's enums below are made from the
// tables, the binding hands every table to R when the package is loaded
// (tolmaven_codes(), read by R/codes.R into `codes`, each table a named
// integer vector: codes$method[["fft"]]), and the public header's enums are
// held to these by static_asserts (registered_routines.cpp). Adding a code
// is adding a row; adding a table is adding it to TOLMAVEN_CODE_TABLES.
// Standard C++ only: no R.
#ifndef TOLMAVEN_CORE_CODES_H
#define TOLMAVEN_CORE_CODES_H

// What an argument of a checked routine must be (argument_checks.h).
#define TOLMAVEN_ARGUMENT_KINDS(X)                                      \
  X(kNumericVector, 1, "numeric_vector") /* double or integer */       \
  X(kRolloff, 2, "rolloff")              /* one number from 0 to 1 */  \
  X(kCount, 3, "count")        /* one finite whole number, >= 1 */     \
  X(kNumber, 4, "number")      /* one finite number */                 \
  X(kSignal, 5, "signal")      /* double, integer, logical, complex */ \
  X(kTapVector, 6, "taps")     /* as kSignal, at least one element */  \
  X(kStreamFactor, 7, "stream_factor") /* whole, 1 .. kMaxStreamFactor */

// How an argument fails, as a routine reports it: c(position, problem).
#define TOLMAVEN_PROBLEMS(X)                                           \
  X(kFine, 0, "fine")                                                  \
  X(kType, 1, "type")                                                  \
  X(kLength, 2, "length")                                              \
  X(kValue, 3, "value")                                                \
  X(kTooLong, 4, "too_long") /* a result too long for R */             \
  X(kShape, 5, "shape")      /* a block unlike a stream's earlier ones */ \
  X(kComplexAfterReal, 6, "complex_after_real")                        \
  X(kState, 7, "state")      /* a filter state the package did not make */ \
  X(kNoMemory, 8, "no_memory") /* no memory for the FFT path's buffers */

// Which limit a result too long for R passes: (n - 1) * up + m above
// 2^62, more rows than an R matrix holds, more elements than a vector.
#define TOLMAVEN_LENGTH_LIMITS(X) \
  X(kSpanLimit, 1, "span")        \
  X(kRowLimit, 2, "rows")         \
  X(kElementLimit, 3, "elements")

// How upfirdn's outputs are computed: the exact direct sums, FFTs, or FFTs
// only where they are expected to be faster and every value is finite.
#define TOLMAVEN_METHODS(X) \
  X(kDirect, 0, "direct")   \
  X(kFft, 1, "fft")         \
  X(kAuto, 2, "auto")

// Which pulse: the square root of the raised cosine, or the raised cosine.
#define TOLMAVEN_PULSE_SHAPES(X) \
  X(kSqrtShape, 0, "sqrt")       \
  X(kNormalShape, 1, "normal")

// How pulse taps are scaled: unit energy, unit gain at DC, a largest
// magnitude of 1, or not at all.
#define TOLMAVEN_TAP_SCALES(X) \
  X(kEnergy, 0, "energy")      \
  X(kPassband, 1, "passband")  \
  X(kPeak, 2, "peak")          \
  X(kUnscaled, 3, "none")

// What a design gave (core/pulse_design.h): taps; parameters refused; taps
// all 0 before scaling; taps that sum to 0, for kPassband.
#define TOLMAVEN_TAPS_OUTCOMES(X) \
  X(kTaps, 0, "taps")             \
  X(kRefused, 1, "refused")       \
  X(kAllZero, 2, "all_zero")      \
  X(kZeroSum, 3, "zero_sum")

// The values of a SigMF datatype (core/sample_formats.h), by the letter
// of its name: IEEE floats, signed or unsigned integers.
#define TOLMAVEN_SAMPLE_KINDS(X) \
  X(kFloatSamples, 0, "f")       \
  X(kSignedSamples, 1, "i")      \
  X(kUnsignedSamples, 2, "u")

// Why a value cannot be stored as a datatype's value: outside the
// integer type's range (NA and NaN too), or not a whole number where
// integer values are not rounded.
#define TOLMAVEN_SAMPLE_PROBLEMS(X)  \
  X(kSampleOutOfRange, 1, "range")   \
  X(kSampleNotWhole, 2, "not_whole")

// A data file's sample type as the file job takes it, a vector of these
// fields: the kind, the bytes of a value, big-endian or not, complex or
// not, the channels, the scale the stored values are of the samples, and
// whether integer values are rounded (else they must be whole).
#define TOLMAVEN_LAYOUT_FIELDS(X) \
  X(kLayoutKind, 0, "kind")       \
  X(kLayoutSize, 1, "size")       \
  X(kLayoutBig, 2, "big")         \
  X(kLayoutComplex, 3, "complex") \
  X(kLayoutChannels, 4, "channels") \
  X(kLayoutScale, 5, "scale")     \
  X(kLayoutRounds, 6, "rounds")

// What a path names, as the recordings look at it before opening one: no
// file, a regular file, a folder, or something else (a FIFO, a device, a
// socket), whose opening could block or never end.
#define TOLMAVEN_FILE_KINDS(X)     \
  X(kNoFile, 0, "missing")         \
  X(kRegularFile, 1, "regular")    \
  X(kFolder, 2, "folder")          \
  X(kSpecialFile, 3, "special")

// The columns of the file job's plan, a row a step: its first output and
// count of outputs, whether progress is reported after it, and the sample
// of the output file its first output is written to.
#define TOLMAVEN_PLAN_COLUMNS(X) \
  X(kPlanFirst, 0, "first")      \
  X(kPlanCount, 1, "count")      \
  X(kPlanReport, 2, "report")    \
  X(kPlanAt, 3, "at")

// What went wrong with a data file of the file job: it could not be
// opened, it ended before the samples to read, or it could not be written
// (a write, a flush or its closing failed).
#define TOLMAVEN_FILE_PROBLEMS(X)    \
  X(kFileNotOpened, 1, "not_opened") \
  X(kFileEnded, 2, "ended")          \
  X(kFileNotWritten, 3, "not_written")

// How a constellation's samples are decided: by angle (PSK) or by axis
// (square QAM).
#define TOLMAVEN_DECISION_FAMILIES(X) \
  X(kPskFamily, 1, "psk")             \
  X(kQamFamily, 2, "qam")

// The detectors of the receiver's timing loop (timing_recovery.h).
#define TOLMAVEN_TIMING_DETECTORS(X) \
  X(kMaximumLikelihood, 0, "ml")     \
  X(kGardner, 1, "gardner")          \
  X(kMuellerMuller, 2, "mm")

// The adaptive equalisers' algorithms (adaptive_equalizer.h).
#define TOLMAVEN_EQUALIZER_ALGORITHMS(X) \
  X(kLms, 0, "lms")                      \
  X(kNormalisedLms, 1, "nlms")           \
  X(kConstantModulus, 2, "cma")

// The response of an equiripple or least-squares design, by its type in
// R: symmetric taps, antisymmetric taps (a Hilbert transformer), or
// antisymmetric taps for a differentiator (core/remez_exchange.h).
#define TOLMAVEN_FIR_RESPONSES(X)          \
  X(kSymmetricTaps, 0, "bandpass")         \
  X(kAntisymmetricTaps, 1, "hilbert")      \
  X(kDifferentiatorTaps, 2, "differentiator")

// How the Remez exchange ended (core/remez_exchange.h): converged, out of
// iterations, too few alternations of the error, too few grid points (or
// points that coincide in doubles).
#define TOLMAVEN_REMEZ_OUTCOMES(X)        \
  X(kRemezConverged, 0, "converged")      \
  X(kRemezIterations, 1, "iterations")    \
  X(kRemezAlternation, 2, "alternation")  \
  X(kRemezGrid, 3, "grid")

// What each segment of a spectrum loses before it is windowed: nothing,
// its mean, or its straight line fitted by least squares.
#define TOLMAVEN_DETRENDS(X)      \
  X(kNoDetrend, 0, "none")        \
  X(kConstantDetrend, 1, "constant") \
  X(kLinearDetrend, 2, "linear")

// The fields of R's stateful filter, in the order of the lists that
// upfirdn_filter() makes (src/stream_routines.cpp): the taps, the rates,
// the samples held, the place in the signal (core::StreamPosition) and a
// check of all of them.
#define TOLMAVEN_STATE_FIELDS(X) \
  X(kStateTaps, 0, "h")          \
  X(kStateUp, 1, "up")           \
  X(kStateDown, 2, "down")       \
  X(kStateHistory, 3, "history") \
  X(kStateOrigin, 4, "origin")   \
  X(kStateSeen, 5, "seen")       \
  X(kStateEmitted, 6, "emitted") \
  X(kStateCheck, 7, "check")

// What is wrong with a filter state that the package did not make,
// reported as c(1, kState, fault, field, problem): a field missing; a
// field of another type, length or value; a NULL history after samples
// were taken; outputs returned, a window's start or samples held other
// than blocks leave (core/stream_filter.h); or fields changed since the
// package made them, which their check shows.
#define TOLMAVEN_STATE_FAULTS(X)    \
  X(kPlaceReached, 0, "none")       \
  X(kFieldMissing, 1, "missing")    \
  X(kFieldRefused, 2, "refused")    \
  X(kNoHistory, 3, "no_history")    \
  X(kEmittedElsewhere, 4, "emitted") \
  X(kOriginElsewhere, 5, "origin")  \
  X(kHeldElsewhere, 6, "held")      \
  X(kStateChanged, 7, "changed")

#define TOLMAVEN_CODE_TABLES(T)                   \
  T(kind, ArgumentKind, TOLMAVEN_ARGUMENT_KINDS)  \
  T(problem, Problem, TOLMAVEN_PROBLEMS)          \
  T(limit, LengthLimit, TOLMAVEN_LENGTH_LIMITS)   \
  T(method, Method, TOLMAVEN_METHODS)             \
  T(shape, PulseShape, TOLMAVEN_PULSE_SHAPES)     \
  T(scale, TapScale, TOLMAVEN_TAP_SCALES)         \
  T(outcome, TapsOutcome, TOLMAVEN_TAPS_OUTCOMES) \
  T(sample_kind, SampleKind, TOLMAVEN_SAMPLE_KINDS) \
  T(sample_problem, SampleProblem, TOLMAVEN_SAMPLE_PROBLEMS) \
  T(file_kind, FileKind, TOLMAVEN_FILE_KINDS) \
  T(layout_field, LayoutField, TOLMAVEN_LAYOUT_FIELDS) \
  T(plan_column, PlanColumn, TOLMAVEN_PLAN_COLUMNS) \
  T(file_problem, FileProblem, TOLMAVEN_FILE_PROBLEMS) \
  T(family, DecisionFamily, TOLMAVEN_DECISION_FAMILIES) \
  T(detector, TimingDetector, TOLMAVEN_TIMING_DETECTORS) \
  T(algorithm, EqualizerAlgorithm, TOLMAVEN_EQUALIZER_ALGORITHMS) \
  T(fir_response, FirResponse, TOLMAVEN_FIR_RESPONSES) \
  T(remez_outcome, RemezOutcome, TOLMAVEN_REMEZ_OUTCOMES) \
  T(state_field, StateField, TOLMAVEN_STATE_FIELDS) \
  T(state_fault, StateFault, TOLMAVEN_STATE_FAULTS) \
  T(detrend, Detrend, TOLMAVEN_DETRENDS)

namespace tolmaven {
namespace core {

// Counts a table's rows: 0 ROWS(TOLMAVEN_COUNT_CODE).
#define TOLMAVEN_COUNT_CODE(name, code, r_name) +1

// Each table as an enum, and is_<table>(value): whether value is one of
// its codes.
#define TOLMAVEN_CODE_ENUMERATOR(name, code, r_name) name = code,
#define TOLMAVEN_CODE_MATCH(name, code, r_name) || value == code
#define TOLMAVEN_CODE_ENUM(table, type, rows)                        \
  enum type { rows(TOLMAVEN_CODE_ENUMERATOR) };                      \
  constexpr bool is_##table(int value) {                             \
    return false rows(TOLMAVEN_CODE_MATCH);                          \
  }
TOLMAVEN_CODE_TABLES(TOLMAVEN_CODE_ENUM)
#undef TOLMAVEN_CODE_ENUM
#undef TOLMAVEN_CODE_MATCH
#undef TOLMAVEN_CODE_ENUMERATOR

}  // namespace core
}  // namespace tolmaven

#endif
