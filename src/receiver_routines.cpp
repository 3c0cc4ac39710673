// The .Call routines of the receiver's loops (R/timing.R, R/carrier.R,
// R/equalizer.R) and of differential labels (R/decisions.R).
//
// A loop's state is a plain R list. For each block the routine rebuilds
// the core's loop from the list's vectors (after checking that they fit
// together, since the list is the user's to change), runs it over the
// block in ranges with a check for an interrupt before each, and returns
// the outputs with the vectors that changed; the list passed in is left
// as it was. An interrupt or an error leaves through the unwinding of the
// C++ objects here, so nothing is held and the state is the last one
// returned.
#include "core/strict_fp.h"  // first: the floating-point rules for all that follows
#include <Rcpp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/adaptive_equalizer.h"
#include "core/carrier_recovery.h"
#include "core/codes.h"
#include "core/constellation_decisions.h"
#include "core/differential_labels.h"
#include "core/timing_recovery.h"
#include "r_safe.h"

namespace {

namespace core = tolmaven::core;

// Samples between two checks for an interrupt: about a millisecond of the
// timing loop's work, less of the others'.
constexpr std::size_t kRange = 1 << 16;

// The element of a list by name, or R_NilValue.
SEXP element(SEXP list, const char* name) {
  SEXP names = Rf_getAttrib(list, R_NamesSymbol);
  if (TYPEOF(list) != VECSXP || TYPEOF(names) != STRSXP) return R_NilValue;
  for (R_xlen_t i = 0; i < Rf_xlength(list); ++i) {
    if (std::strcmp(CHAR(STRING_ELT(names, i)), name) == 0) return VECTOR_ELT(list, i);
  }
  return R_NilValue;
}

// A single finite number of a list, or NaN.
double number(SEXP list, const char* name) {
  SEXP v = element(list, name);
  if ((TYPEOF(v) != REALSXP && TYPEOF(v) != INTSXP) || Rf_xlength(v) != 1) return NAN;
  const double d = Rf_asReal(v);
  return std::isfinite(d) ? d : NAN;
}

// A whole number of at least `least` (and below 2^52), or -1.
double count(SEXP list, const char* name, double least) {
  const double d = number(list, name);
  return d >= least && d == std::floor(d) && d < 0x1p52 ? d : -1.0;
}

// The code of a name among X(name, code, r_name) rows, or -1.
#define TOLMAVEN_CODE_OF_NAME(name, code, r_name) \
  if (std::strcmp(given, r_name) == 0) return code;
int detector_code(const char* given) {
  TOLMAVEN_TIMING_DETECTORS(TOLMAVEN_CODE_OF_NAME)
  return -1;
}
int algorithm_code(const char* given) {
  TOLMAVEN_EQUALIZER_ALGORITHMS(TOLMAVEN_CODE_OF_NAME)
  return -1;
}
#undef TOLMAVEN_CODE_OF_NAME

int code_of(SEXP list, const char* name, int (*code)(const char*)) {
  SEXP v = element(list, name);
  if (TYPEOF(v) != STRSXP || Rf_xlength(v) != 1 || STRING_ELT(v, 0) == NA_STRING) return -1;
  return code(CHAR(STRING_ELT(v, 0)));
}

// The decisions of a state's `decisions` element, c(family, M, phase):
// none where it is NULL.
core::Slicer slicer_of(SEXP state) {
  SEXP d = element(state, "decisions");
  if (TYPEOF(d) != REALSXP || Rf_xlength(d) != 3) return core::Slicer();
  const double* v = REAL(d);
  if (!core::is_family(static_cast<int>(v[0])) || v[0] != std::floor(v[0]) ||
      !(v[1] >= 2.0 && v[1] <= 1024.0)) {
    return core::Slicer();
  }
  return core::Slicer(static_cast<int>(v[0]), static_cast<int>(v[1]), v[2]);
}

// The samples of a block, which R passes as a complex vector.
const double* samples_of(SEXP x) {
  if (TYPEOF(x) != CPLXSXP) Rcpp::stop("a loop's block must be a complex vector");
  return Rf_xlength(x) == 0 ? nullptr : reinterpret_cast<const double*>(COMPLEX(x));
}

// A complex vector's (re, im) pairs; null for an empty one.
const double* pairs_of(SEXP v) {
  return Rf_xlength(v) == 0 ? nullptr : reinterpret_cast<const double*>(COMPLEX(v));
}

// Symbols given to a loop (a preamble, training): a complex vector, or
// NULL for none; false for anything else.
bool symbols_of(SEXP state, const char* name, const double*& pairs, std::size_t& n) {
  SEXP v = element(state, name);
  if (v == R_NilValue) {
    pairs = nullptr;
    n = 0;
    return true;
  }
  if (TYPEOF(v) != CPLXSXP) return false;
  pairs = pairs_of(v);
  n = Rf_xlength(v);
  return true;
}

// A new complex or double vector of n elements, protected by its handle.
Rcpp::ComplexVector new_complex(std::size_t n) {
  return Rcpp::ComplexVector(tolmaven::allocated(CPLXSXP, static_cast<R_xlen_t>(n)));
}
Rcpp::NumericVector new_double(std::size_t n) {
  return Rcpp::NumericVector(tolmaven::allocated(REALSXP, static_cast<R_xlen_t>(n)));
}
double* pairs_in(Rcpp::ComplexVector& v) { return reinterpret_cast<double*>(v.begin()); }

// A loop's memory as a named double vector and back, its names and order
// those of the core's table.
#define TOLMAVEN_MEMORY_NAME(name) #name,
#define TOLMAVEN_MEMORY_OUT(name) values[i] = m.name, names[i++] = #name;
#define TOLMAVEN_MEMORY_IN(name) \
  ok = ok && std::strcmp(CHAR(STRING_ELT(names, i)), #name) == 0, m.name = REAL(v)[i++];
#define TOLMAVEN_MEMORY_IO(Memory, LIST)                                       \
  SEXP memory_out(const Memory& m) {                                          \
    const char* const all[] = {LIST(TOLMAVEN_MEMORY_NAME)};                   \
    const int n = sizeof all / sizeof all[0];                                 \
    Rcpp::NumericVector values(n);                                            \
    Rcpp::CharacterVector names(n);                                           \
    int i = 0;                                                                \
    LIST(TOLMAVEN_MEMORY_OUT)                                                 \
    values.attr("names") = names;                                             \
    return values;                                                            \
  }                                                                           \
  bool memory_in(SEXP v, Memory& m) {                                         \
    const char* const all[] = {LIST(TOLMAVEN_MEMORY_NAME)};                   \
    const int n = sizeof all / sizeof all[0];                                 \
    SEXP names = Rf_getAttrib(v, R_NamesSymbol);                              \
    if (TYPEOF(v) != REALSXP || Rf_xlength(v) != n || TYPEOF(names) != STRSXP) \
      return false;                                                           \
    bool ok = true;                                                           \
    int i = 0;                                                                \
    LIST(TOLMAVEN_MEMORY_IN)                                                  \
    return ok;                                                                \
  }
TOLMAVEN_MEMORY_IO(core::TimingMemory, TOLMAVEN_TIMING_MEMORY)
TOLMAVEN_MEMORY_IO(core::CarrierMemory, TOLMAVEN_CARRIER_MEMORY)
TOLMAVEN_MEMORY_IO(core::EqualizerMemory, TOLMAVEN_EQUALIZER_MEMORY)
#undef TOLMAVEN_MEMORY_IO
#undef TOLMAVEN_MEMORY_IN
#undef TOLMAVEN_MEMORY_OUT
#undef TOLMAVEN_MEMORY_NAME

// work(first, n) over n items in ranges, checking for an interrupt before
// each: so a long block stops soon after the user asks.
template <typename Work>
void in_checked_ranges(std::size_t n, Work work) {
  for (std::size_t first = 0; first < n; first += kRange) {
    tolmaven::check_interrupt();
    work(first, std::min(kRange, n - first));
  }
}

// The timing loop of a state list, or false where its parts do not fit.
struct TimingParts {
  core::TimingDesign design;
  core::Slicer slicer;
  SEXP bank, slopes, history;
  core::TimingMemory memory;

  bool read(SEXP sync) {
    const double sps = count(sync, "sps", 2), arms = count(sync, "arms", 1);
    SEXP gains = element(sync, "gains");
    bank = element(sync, "bank");
    slopes = element(sync, "slopes");
    history = element(sync, "history");
    slicer = slicer_of(sync);
    const int detector = code_of(sync, "detector", detector_code);
    if (sps < 0 || arms < 0 || detector < 0 || TYPEOF(gains) != REALSXP ||
        Rf_xlength(gains) != 2 || TYPEOF(bank) != REALSXP || TYPEOF(slopes) != REALSXP ||
        Rf_xlength(bank) != Rf_xlength(slopes) || Rf_xlength(bank) == 0 ||
        Rf_xlength(bank) % static_cast<R_xlen_t>(arms) != 0 ||
        (detector == core::kMuellerMuller && !slicer.valid()) ||
        !std::isfinite(REAL(gains)[0]) || !std::isfinite(REAL(gains)[1])) {
      return false;
    }
    const std::size_t length = Rf_xlength(bank) / static_cast<R_xlen_t>(arms);
    design = core::TimingDesign{static_cast<std::size_t>(sps), static_cast<std::size_t>(arms),
                                length, detector, REAL(gains)[0], REAL(gains)[1]};
    return TYPEOF(history) == CPLXSXP &&
           Rf_xlength(history) == static_cast<R_xlen_t>(core::timing_history(design)) &&
           memory_in(element(sync, "memory"), memory);
  }
};

}  // namespace

extern "C" {

// The design's banks (matrices of one arm per column), gains, first memory
// and history; NULL where the core refuses the parameters, which R has
// checked one by one.
SEXP tolmaven_timing_new(SEXP sps, SEXP alpha, SEXP span, SEXP arms, SEXP detector,
                         SEXP bandwidth, SEXP damping, SEXP instant) {
  BEGIN_RCPP
  core::TimingDesign design;
  const int code = TYPEOF(detector) == STRSXP && Rf_xlength(detector) == 1
                       ? detector_code(CHAR(STRING_ELT(detector, 0)))
                       : -1;
  if (!core::timing_design(static_cast<std::size_t>(Rf_asReal(sps)), Rf_asReal(alpha),
                           static_cast<std::size_t>(Rf_asReal(span)),
                           static_cast<std::size_t>(Rf_asReal(arms)), code,
                           Rf_asReal(bandwidth), Rf_asReal(damping), design)) {
    return R_NilValue;
  }
  // Banks of many arms are large: allocated under the unwind protection,
  // so that a failure leaves through the handles' destructors.
  Rcpp::NumericVector bank = new_double(design.length * design.arms);
  Rcpp::NumericVector slopes = new_double(design.length * design.arms);
  core::timing_banks(design, Rf_asReal(alpha), static_cast<std::size_t>(Rf_asReal(span)),
                     bank.begin(), slopes.begin());
  const Rcpp::IntegerVector dim = Rcpp::IntegerVector::create(
      static_cast<int>(design.length), static_cast<int>(design.arms));
  bank.attr("dim") = dim;
  slopes.attr("dim") = dim;
  Rcpp::NumericVector gains = Rcpp::NumericVector::create(
      Rcpp::Named("proportional") = design.proportional,
      Rcpp::Named("integral") = design.integral);
  return Rcpp::List::create(
      Rcpp::Named("bank") = bank, Rcpp::Named("slopes") = slopes,
      Rcpp::Named("gains") = gains,
      Rcpp::Named("memory") = memory_out(core::timing_start(design, Rf_asReal(instant))),
      Rcpp::Named("history") = Rcpp::ComplexVector(core::timing_history(design)));
  END_RCPP
}

// list(y, timing, memory, history) for the block x (complex); NULL where
// the state's parts do not fit together.
SEXP tolmaven_timing_block(SEXP sync, SEXP x) {
  BEGIN_RCPP
  TimingParts parts;
  if (!parts.read(sync)) return R_NilValue;
  core::TimingRecovery loop(parts.design, REAL(parts.bank), REAL(parts.slopes),
                            parts.slicer);
  if (!loop.restore(parts.memory, pairs_of(parts.history))) return R_NilValue;
  const std::size_t n = Rf_xlength(x);
  const double* samples = samples_of(x);
  // Each range's symbols into a buffer of the most it may give, then onto
  // the symbols so far, reserved for about one per sps samples: only the
  // count given is known at the end.
  const std::size_t most = core::timing_most_symbols(parts.design, std::min(n, kRange));
  std::vector<double> range_y(2 * most), range_instants(most), y, instants;
  y.reserve(2 * (n / parts.design.sps + 2));
  instants.reserve(n / parts.design.sps + 2);
  in_checked_ranges(n, [&](std::size_t first, std::size_t size) {
    const std::size_t given =
        loop.run(samples + 2 * first, size, range_y.data(), range_instants.data());
    y.insert(y.end(), range_y.begin(), range_y.begin() + 2 * given);
    instants.insert(instants.end(), range_instants.begin(), range_instants.begin() + given);
  });
  Rcpp::ComplexVector symbols = new_complex(instants.size());
  Rcpp::NumericVector timing = new_double(instants.size());
  std::copy(y.begin(), y.end(), pairs_in(symbols));
  std::copy(instants.begin(), instants.end(), timing.begin());
  core::TimingMemory memory;
  Rcpp::ComplexVector history = new_complex(Rf_xlength(parts.history));
  loop.save(memory, pairs_in(history));
  return Rcpp::List::create(Rcpp::Named("y") = symbols, Rcpp::Named("timing") = timing,
                            Rcpp::Named("memory") = memory_out(memory),
                            Rcpp::Named("history") = history);
  END_RCPP
}

SEXP tolmaven_carrier_start(SEXP phase, SEXP frequency) {
  BEGIN_RCPP
  return memory_out(core::carrier_start(Rf_asReal(phase), Rf_asReal(frequency)));
  END_RCPP
}

// list(y, phase, frequency, memory) for the block x (complex); NULL where
// the state's parts do not fit together.
SEXP tolmaven_carrier_block(SEXP sync, SEXP x) {
  BEGIN_RCPP
  const core::Slicer slicer = slicer_of(sync);
  const double bandwidth = number(sync, "bandwidth"), damping = number(sync, "damping");
  const double* preamble;
  std::size_t preamble_length;
  core::CarrierMemory memory;
  if (!core::carrier_accepted(bandwidth, damping, slicer) ||
      !symbols_of(sync, "preamble", preamble, preamble_length) ||
      !memory_in(element(sync, "memory"), memory)) {
    return R_NilValue;
  }
  core::CarrierRecovery loop(bandwidth, damping, slicer, preamble, preamble_length);
  if (!loop.restore(memory)) return R_NilValue;
  const std::size_t n = Rf_xlength(x);
  const double* samples = samples_of(x);
  Rcpp::ComplexVector y = new_complex(n);
  Rcpp::NumericVector phases = new_double(n), frequencies = new_double(n);
  in_checked_ranges(n, [&](std::size_t first, std::size_t size) {
    loop.run(samples + 2 * first, size, pairs_in(y) + 2 * first, phases.begin() + first,
             frequencies.begin() + first);
  });
  return Rcpp::List::create(Rcpp::Named("y") = y, Rcpp::Named("phase") = phases,
                            Rcpp::Named("frequency") = frequencies,
                            Rcpp::Named("memory") = memory_out(loop.memory()));
  END_RCPP
}

// An equaliser's first memory and history for `taps` taps, and its first
// taps and delay where the taps are only counted: 1 on the middle tap.
SEXP tolmaven_equalizer_start(SEXP taps) {
  BEGIN_RCPP
  const auto n = static_cast<std::size_t>(Rf_asReal(taps));
  Rcpp::ComplexVector spike(n);
  spike[core::equalizer_middle_tap(n)].r = 1.0;
  return Rcpp::List::create(
      Rcpp::Named("memory") = memory_out(core::EqualizerMemory()),
      Rcpp::Named("history") = Rcpp::ComplexVector(n), Rcpp::Named("taps") = spike,
      Rcpp::Named("delay") = static_cast<double>(core::equalizer_middle_tap(n)));
  END_RCPP
}

// list(y, error, memory, taps, history) for the block x (complex); NULL
// where the state's parts do not fit together.
SEXP tolmaven_equalizer_block(SEXP eq, SEXP x) {
  BEGIN_RCPP
  SEXP taps = element(eq, "taps"), history = element(eq, "history");
  const double sps = count(eq, "sps", 1), delay = count(eq, "delay", 0);
  const core::Slicer slicer = slicer_of(eq);
  const double* training;
  std::size_t training_length;
  core::EqualizerMemory memory;
  if (TYPEOF(taps) != CPLXSXP || Rf_xlength(taps) == 0 || TYPEOF(history) != CPLXSXP ||
      Rf_xlength(history) != Rf_xlength(taps) || sps < 0 || delay < 0 ||
      !symbols_of(eq, "training", training, training_length) ||
      !memory_in(element(eq, "memory"), memory)) {
    return R_NilValue;
  }
  const core::EqualizerDesign design{static_cast<std::size_t>(Rf_xlength(taps)),
                                     static_cast<std::size_t>(sps),
                                     static_cast<std::size_t>(delay),
                                     code_of(eq, "algorithm", algorithm_code),
                                     number(eq, "step")};
  if (!core::equalizer_accepted(design, slicer)) return R_NilValue;
  core::AdaptiveEqualizer loop(design, slicer, training, training_length);
  if (!loop.restore(memory, pairs_of(taps), pairs_of(history))) return R_NilValue;
  const std::size_t n = Rf_xlength(x);
  const double* samples = samples_of(x);
  const std::size_t outputs = loop.outputs(n);
  Rcpp::ComplexVector y = new_complex(outputs), errors = new_complex(outputs);
  std::size_t given = 0;
  in_checked_ranges(n, [&](std::size_t first, std::size_t size) {
    const std::size_t now = loop.outputs(size);
    loop.run(samples + 2 * first, size, pairs_in(y) + 2 * given, pairs_in(errors) + 2 * given);
    given += now;
  });
  Rcpp::ComplexVector new_taps = new_complex(Rf_xlength(taps));
  Rcpp::ComplexVector new_history = new_complex(Rf_xlength(taps));
  loop.save(memory, pairs_in(new_taps), pairs_in(new_history));
  return Rcpp::List::create(Rcpp::Named("y") = y, Rcpp::Named("error") = errors,
                            Rcpp::Named("memory") = memory_out(memory),
                            Rcpp::Named("taps") = new_taps,
                            Rcpp::Named("history") = new_history);
  END_RCPP
}

// Labels (integer) to the labels that carry them differentially, or
// decided labels back (decode TRUE), over a constellation's tables
// (R/constellation.R): list(k, s, increment_of, code_of, label_at,
// rotation_of, representative_of), the integer vectors as the core wants
// them. Decoding gives NA where the core gives no label.
SEXP tolmaven_differential_labels(SEXP labels, SEXP tables, SEXP decode) {
  BEGIN_RCPP
  auto ints = [&](const char* name) { return INTEGER(element(tables, name)); };
  const tolmaven::constellation::DifferentialTables t{
      Rf_asInteger(element(tables, "k")), Rf_asInteger(element(tables, "s")),
      ints("increment_of"), ints("code_of"), ints("label_at"), ints("rotation_of"),
      ints("representative_of")};
  const std::size_t n = Rf_xlength(labels);
  Rcpp::IntegerVector out(n);
  if (Rf_asLogical(decode) == TRUE) {
    tolmaven::constellation::differential_decode(INTEGER(labels), n, t, out.begin());
    for (int& label : out) {
      if (label < 0) label = NA_INTEGER;
    }
  } else {
    tolmaven::constellation::differential_encode(INTEGER(labels), n, t, out.begin());
  }
  return out;
  END_RCPP
}

}  // extern "C"
