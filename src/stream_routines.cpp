// The .Call routines of R's stateful filter (R/stream.R): upfirdn_filter(),
// filter_block(), filter_flush() and filter_reset() on the core's filter
// (core/stream_filter.h), the one implementation the C++ API runs too.
//
// How a stream's state travels between R and the core. In R the state is
// a plain list of R vectors, so that assignment copies it and saveRDS()
// keeps it, of class "tolmaven_upfirdn_filter" (tolmaven 0.2.0's lists of
// class "upfirdn_filter", which held the same fields and `align` besides,
// are read as well):
//   h         the taps, a double or complex vector
//   up, down  the rates, single whole doubles
//   history   the samples the filter holds: NULL before its first samples,
//             then a double or complex vector, or a matrix of one column
//             per channel with the first block's column names
//   origin, seen, emitted  its place in the signal (core::StreamPosition)
//   check     a digest of all of these (StateCheck; 0.2.0's lists have none)
// The fields' codes, and what is wrong with a list that the package did
// not make, are tables of core/codes.h that R words the errors from.
// Each call checks the list, rebuilds the core filter from it for each
// channel in turn (stream_filter_resume_into(), which refuses a place that
// no block reaches), runs the block or the flush on it, and returns a new
// list with the filter's new place and samples. The list passed in is left
// as it was; the vectors that do not change are shared with the new one.
// The core filter is one kept for the session and rebuilt in place, so
// that a block allocates nothing in the core; one too large to keep (long
// taps, long blocks) is made for the call and freed with it. Every R
// vector of a call is allocated before that, from the place and the
// counts that the core's window functions give (core/upfirdn_windows.h),
// so that an R error raised by an allocation leaves nothing behind.
// Another stream (a receiver's loop, say) can follow the same pattern: its
// state a list of plain R vectors, its core object rebuilt from them for
// each block.
#include "core/strict_fp.h"  // first: the floating-point rules for all that follows
#include <Rcpp.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "argument_checks.h"
#include "call_routines.h"
#include "core/codes.h"
#include "core/kernels.h"
#include "core/stream_filter.h"
#include "core/upfirdn_windows.h"
#include "r_safe.h"

namespace tolmaven {
namespace {

using core::StreamPosition;

const char* const kClass = "tolmaven_upfirdn_filter";
const char* const kOldClass = "upfirdn_filter";  // tolmaven 0.2.0's

// The fields of a state, in the order of the lists made here
// (core/codes.h).
constexpr int kFields = 0 TOLMAVEN_STATE_FIELDS(TOLMAVEN_COUNT_CODE);
#define TOLMAVEN_FIELD_NAME(name, code, r_name) r_name,
const char* const kFieldNames[kFields] = {TOLMAVEN_STATE_FIELDS(TOLMAVEN_FIELD_NAME)};
#undef TOLMAVEN_FIELD_NAME
using core::kStateTaps;
using core::kStateUp;
using core::kStateDown;
using core::kStateHistory;
using core::kStateOrigin;
using core::kStateSeen;
using core::kStateEmitted;
using core::kStateCheck;

// The largest place a state holds: whole doubles count exactly below 2^53.
constexpr double kMostPlace = 0x1p53;

// What is wrong with v as a single whole double from `least` to `most`:
// a problem code, kFine where nothing is.
int whole_problem(SEXP v, double least, double most) {
  if (TYPEOF(v) != REALSXP) return core::kType;
  if (XLENGTH(v) != 1) return core::kLength;
  const double d = REAL_ELT(v, 0);
  return d >= least && d <= most && d == std::trunc(d) ? core::kFine : core::kValue;
}

bool is_values(SEXP v) { return TYPEOF(v) == REALSXP || TYPEOF(v) == CPLXSXP; }

double* doubles_of(SEXP v) {
  return TYPEOF(v) == CPLXSXP ? reinterpret_cast<double*>(COMPLEX(v)) : REAL(v);
}

std::size_t doubles_in(SEXP v) {
  return static_cast<std::size_t>(XLENGTH(v)) * (TYPEOF(v) == CPLXSXP ? 2 : 1);
}

// A state read from its list and checked: what a filter needs to resume.
struct State {
  SEXP list;
  SEXP field[kFields];
  std::size_t m, up, down;
  bool h_complex;
  std::uint64_t taps_part;  // taps_check() of its taps and rates
  StreamPosition at;
  // The samples held, once the first block has fixed the signal's shape.
  bool started;
  bool x_complex, matrix;
  R_xlen_t held, channels;
  SEXP colnames;

  bool y_complex() const { return x_complex || h_complex; }
  const double* taps() const { return doubles_of(field[kStateTaps]); }
};

// What read_state() found wrong with a list: a fault (core::StateFault),
// the field, the problem with it (a problem code, for kFieldRefused) and
// the value blocks would leave there (for the place's faults).
struct Refusal {
  int fault, field, problem;
  double expected;
};

// The check of a state's fields: a digest of the taps' bits and the
// samples' held, the rates, the place and the signal's shape, in 53 bits
// so that a double holds it exactly. A list whose fields were changed by
// hand into those of some other filter (other taps of the same length,
// say) has another check, so that it is refused rather than continued as
// a filter it never was. Each step is a bijection of the digest so far,
// so a change of any one word always changes the digest; four lanes over
// the doubles keep the multiplies from waiting on one another.
class StateCheck {
 public:
  explicit StateCheck(std::uint64_t seed) : h_(seed) {}
  void add(std::uint64_t v) {
    h_ ^= v;
    h_ = (h_ << 29 | h_ >> 35) * kOdd;
  }
  void add_doubles(const double* v, std::size_t n) {
    add(n);
    std::uint64_t lane[4] = {h_, h_ + 1, h_ + 2, h_ + 3};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
      for (int j = 0; j < 4; ++j) lane[j] = (lane[j] ^ bits(v[i + j])) * kOdd;
    }
    for (; i < n; ++i) lane[0] = (lane[0] ^ bits(v[i])) * kOdd;
    for (std::uint64_t l : lane) add(l);
  }
  std::uint64_t raw() const { return h_; }
  // splitmix64's finalizer, then the top 53 bits.
  double value() const {
    std::uint64_t z = h_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    z ^= z >> 31;
    return static_cast<double>(z >> 11);
  }

 private:
  static constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15u;
  static std::uint64_t bits(double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
  }
  std::uint64_t h_;
};

// The part of a state's check that its taps h and rates make, which every
// state of one filter shares: computed once a call.
std::uint64_t taps_check(SEXP h, std::size_t up, std::size_t down) {
  StateCheck c(0x243F6A8885A308D3u);
  c.add(TYPEOF(h) == CPLXSXP);
  c.add_doubles(doubles_of(h), doubles_in(h));
  c.add(up);
  c.add(down);
  return c.raw();
}

// The check of a state of the taps and rates whose taps_check() is
// `taps_part`, holding `history` (NULL, a vector or a matrix of channels)
// at the place `at`.
double check_of(std::uint64_t taps_part, SEXP history, StreamPosition at) {
  StateCheck c(taps_part);
  c.add(TYPEOF(history));
  if (history != R_NilValue) {
    c.add(Rf_isMatrix(history) ? static_cast<std::uint64_t>(Rf_ncols(history)) : 0);
    c.add_doubles(doubles_of(history), doubles_in(history));
  }
  c.add(at.origin);
  c.add(at.seen);
  c.add(at.emitted);
  return c.value();
}

// The character vectors that every list made here shares, each made once
// and kept for the session: the names of a state's fields and of a step's
// result, and the state's class. Plain pointers, set only once made, so
// that an R error while making one leaves no static initialization half
// done.
SEXP state_names = nullptr, state_class = nullptr, step_names = nullptr;

SEXP kept_strings(SEXP& kept, const char* const* strings, int n) {
  if (kept == nullptr) {
    SEXP v = PROTECT(Rf_allocVector(STRSXP, n));
    for (int i = 0; i < n; ++i) SET_STRING_ELT(v, i, Rf_mkChar(strings[i]));
    // Shared by every list: whoever changes it gets a copy of their own.
    MARK_NOT_MUTABLE(v);
    R_PreserveObject(v);
    UNPROTECT(1);
    kept = v;
  }
  return kept;
}

// The fields of the list `filter`, by its names (a state read back from a
// file, or one of tolmaven 0.2.0's, which has no check); the first field
// missing, or kFields where none is.
int find_fields(SEXP filter, SEXP names, bool old, SEXP* field) {
  for (int f = 0; f < kFields; ++f) {
    field[f] = nullptr;
    for (R_xlen_t i = 0; names != R_NilValue && i < XLENGTH(names); ++i) {
      if (std::strcmp(CHAR(STRING_ELT(names, i)), kFieldNames[f]) == 0) {
        field[f] = VECTOR_ELT(filter, i);
        break;
      }
    }
    if (field[f] == nullptr && !(old && f == kStateCheck)) return f;
  }
  return kFields;
}

// Whether a field of the state s is not of its type, length or value (the
// taps, rates, place, history or check), with r saying which and how.
bool refuse_fields(const State& s, Refusal& r) {
  auto refuse = [&r](int field, int problem) {
    r = Refusal{core::kFieldRefused, field, problem, 0};
    return problem != core::kFine;
  };
  SEXP h = s.field[kStateTaps];
  if (refuse(kStateTaps, !is_values(h) ? core::kType
                         : XLENGTH(h) == 0 ? core::kLength : core::kFine)) {
    return true;
  }
  const double most_factor = static_cast<double>(core::kMaxStreamFactor);
  for (int f : {kStateUp, kStateDown}) {
    if (refuse(f, whole_problem(s.field[f], 1, most_factor))) return true;
  }
  for (int f : {kStateOrigin, kStateSeen, kStateEmitted}) {
    if (refuse(f, whole_problem(s.field[f], 0, kMostPlace))) return true;
  }
  SEXP history = s.field[kStateHistory];
  if (refuse(kStateHistory, history == R_NilValue ? core::kFine
                            : !is_values(history) ? core::kType
                            : s.channels == 0 ? core::kLength : core::kFine)) {
    return true;
  }
  SEXP check = s.field[kStateCheck];
  return check != nullptr && refuse(kStateCheck, TYPEOF(check) != REALSXP ? core::kType
                                                 : XLENGTH(check) != 1 ? core::kLength
                                                 : core::kFine);
}

// The state of the list `filter`, or the problem with it (0 when there is
// none): kType for something that is not a filter's state at all, kState
// for a state that the package did not make, with what is wrong in `r`.
int state_problem(SEXP filter, State& s, Refusal& r) {
  const bool old = TYPEOF(filter) == VECSXP && !Rf_inherits(filter, kClass) &&
                   Rf_inherits(filter, kOldClass);
  if (TYPEOF(filter) != VECSXP || !(old || Rf_inherits(filter, kClass))) return core::kType;
  s.list = filter;
  SEXP names = Rf_getAttrib(filter, R_NamesSymbol);
  if (names == state_names) {
    // A list made here, in this session: the fields in their order.
    for (int f = 0; f < kFields; ++f) s.field[f] = VECTOR_ELT(filter, f);
  } else if (const int missing = find_fields(filter, names, old, s.field); missing != kFields) {
    r = Refusal{core::kFieldMissing, missing, core::kFine, 0};
    return core::kState;
  }
  SEXP h = s.field[kStateTaps] = materialized(s.field[kStateTaps]);
  SEXP history = s.field[kStateHistory] = materialized(s.field[kStateHistory]);
  s.started = history != R_NilValue;
  s.x_complex = TYPEOF(history) == CPLXSXP;
  s.matrix = Rf_isMatrix(history);
  s.held = s.matrix ? Rf_nrows(history) : Rf_xlength(history);
  s.channels = s.matrix ? Rf_ncols(history) : 1;
  if (refuse_fields(s, r)) return core::kState;
  s.m = XLENGTH(h);
  s.up = static_cast<std::size_t>(REAL_ELT(s.field[kStateUp], 0));
  s.down = static_cast<std::size_t>(REAL_ELT(s.field[kStateDown], 0));
  s.h_complex = TYPEOF(h) == CPLXSXP;
  s.at = StreamPosition{static_cast<std::size_t>(REAL_ELT(s.field[kStateOrigin], 0)),
                        static_cast<std::size_t>(REAL_ELT(s.field[kStateSeen], 0)),
                        static_cast<std::size_t>(REAL_ELT(s.field[kStateEmitted], 0))};
  s.colnames = R_NilValue;
  if (s.matrix) {
    SEXP dimnames = Rf_getAttrib(history, R_DimNamesSymbol);
    if (dimnames != R_NilValue) s.colnames = VECTOR_ELT(dimnames, 1);
  }
  if (!s.started && s.at.seen != 0) {
    r = Refusal{core::kNoHistory, kStateHistory, core::kFine, 0};
    return core::kState;
  }
  std::size_t expected = 0;
  const core::StateFault fault = core::stream_position_fault(
      s.m, s.up, s.down, static_cast<std::size_t>(s.held), s.at, expected);
  if (fault != core::kPlaceReached) {
    const int field = fault == core::kEmittedElsewhere ? kStateEmitted
                      : fault == core::kOriginElsewhere ? kStateOrigin
                                                        : kStateHistory;
    r = Refusal{fault, field, core::kFine,
                expected == std::size_t(-1) ? NA_REAL : static_cast<double>(expected)};
    return core::kState;
  }
  s.taps_part = taps_check(h, s.up, s.down);
  SEXP check = s.field[kStateCheck];
  if (check != nullptr && REAL_ELT(check, 0) != check_of(s.taps_part, history, s.at)) {
    r = Refusal{core::kStateChanged, kStateCheck, core::kFine, 0};
    return core::kState;
  }
  return core::kFine;
}

// The state of the list `filter` (the routines' first argument) into s,
// or, where it is none, the report for R to word: c(1, problem), or for a
// state that the package did not make c(1, kState, fault, field, problem)
// with the value blocks would leave there as its attribute `value`.
SEXP read_state(SEXP filter, State& s) {
  Refusal r;
  const int problem = state_problem(filter, s, r);
  if (problem != core::kState) return problem == core::kFine ? nullptr : bad_argument(1, problem);
  SEXP code = PROTECT(Rf_allocVector(INTSXP, 5));
  const int values[] = {1, core::kState, r.fault, r.field, r.problem};
  std::copy(values, values + 5, INTEGER(code));
  Rf_setAttrib(code, Rf_install("value"), Rf_ScalarReal(r.expected));
  UNPROTECT(1);
  return code;
}

// A new vector of `rows` values of the type for each channel of the
// state's signal: a matrix with its column names where the signal is one.
// Unprotected.
SEXP signal_vector(const State& s, SEXPTYPE type, R_xlen_t rows) {
  SEXP v = PROTECT(new_result_vector(type, rows * s.channels));
  if (s.matrix) {
    SEXP dim = PROTECT(Rf_allocVector(INTSXP, 2));
    INTEGER(dim)[0] = static_cast<int>(rows);
    INTEGER(dim)[1] = static_cast<int>(s.channels);
    Rf_setAttrib(v, R_DimSymbol, dim);
    if (s.colnames != R_NilValue) {
      SEXP dimnames = PROTECT(Rf_allocVector(VECSXP, 2));
      SET_VECTOR_ELT(dimnames, 1, s.colnames);
      Rf_setAttrib(v, R_DimNamesSymbol, dimnames);
      UNPROTECT(1);
    }
    UNPROTECT(1);
  }
  UNPROTECT(1);
  return v;
}

// A new vector of count outputs of each channel of the state.
SEXP new_outputs(const State& s, R_xlen_t count) {
  return signal_vector(s, s.y_complex() ? CPLXSXP : REALSXP, count);
}

// A state's list, of the state's class: the taps, rates and history of
// fields[kStateTaps .. kStateHistory], and the place; its check is made by
// seal() once the history holds its samples. Unprotected.
SEXP new_state(const SEXP* fields, StreamPosition at) {
  SEXP list = PROTECT(Rf_allocVector(VECSXP, kFields));
  for (int f = kStateTaps; f <= kStateHistory; ++f) SET_VECTOR_ELT(list, f, fields[f]);
  SET_VECTOR_ELT(list, kStateOrigin, Rf_ScalarReal(static_cast<double>(at.origin)));
  SET_VECTOR_ELT(list, kStateSeen, Rf_ScalarReal(static_cast<double>(at.seen)));
  SET_VECTOR_ELT(list, kStateEmitted, Rf_ScalarReal(static_cast<double>(at.emitted)));
  SET_VECTOR_ELT(list, kStateCheck, Rf_ScalarReal(0));
  Rf_setAttrib(list, R_NamesSymbol, kept_strings(state_names, kFieldNames, kFields));
  Rf_setAttrib(list, R_ClassSymbol, kept_strings(state_class, &kClass, 1));
  UNPROTECT(1);
  return list;
}

// Sets the check of the state `list` made by new_state(), whose taps and
// rates have the taps_check() `taps_part`, and returns it.
SEXP seal(SEXP list, std::uint64_t taps_part) {
  auto place = [list](int f) {
    return static_cast<std::size_t>(REAL_ELT(VECTOR_ELT(list, f), 0));
  };
  REAL(VECTOR_ELT(list, kStateCheck))[0] =
      check_of(taps_part, VECTOR_ELT(list, kStateHistory),
               StreamPosition{place(kStateOrigin), place(kStateSeen), place(kStateEmitted)});
  return list;
}

// list(y = y, filter = filter), unprotected.
SEXP step_result(SEXP y, SEXP filter) {
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 2));
  SET_VECTOR_ELT(out, 0, y);
  SET_VECTOR_ELT(out, 1, filter);
  static const char* const kStepNames[] = {"y", "filter"};
  Rf_setAttrib(out, R_NamesSymbol, kept_strings(step_names, kStepNames, 2));
  UNPROTECT(1);
  return out;
}

// The taps h (double, integer, logical or complex, at least one) as a
// double or complex vector without attributes: h itself where it is one.
// Unprotected.
SEXP plain_taps(SEXP h) {
  if (is_values(h) && ATTRIB(h) == R_NilValue) return h;
  const R_xlen_t m = XLENGTH(h);
  if (TYPEOF(h) == CPLXSXP) {
    SEXP taps = Rf_allocVector(CPLXSXP, m);
    std::memcpy(COMPLEX(taps), COMPLEX(h), m * sizeof(Rcomplex));
    return taps;
  }
  SEXP taps = Rf_allocVector(REALSXP, m);
  for (R_xlen_t i = 0; i < m; ++i) {
    if (TYPEOF(h) == REALSXP) {
      REAL(taps)[i] = REAL(h)[i];
    } else {
      const int k = TYPEOF(h) == LGLSXP ? LOGICAL(h)[i] : INTEGER(h)[i];
      REAL(taps)[i] = k == NA_INTEGER ? NA_REAL : k;
    }
  }
  return taps;
}

// The core filter of a call: the session's scratch filter, whose buffers
// every call reuses (so that a block allocates nothing in the core), or,
// where its taps and held samples (with a step of the block's,
// core::kStreamStep at most) would take more than kScratchBytes, a filter
// of the call's own, freed with it.
constexpr std::size_t kScratchBytes = std::size_t(1) << 20;
UpfirdnFilterState* scratch = nullptr;

class CoreFilter {
 public:
  // Channel c of the state, resumed at its place, for a block of `rows`
  // samples.
  CoreFilter(const State& s, R_xlen_t c, R_xlen_t rows) {
    const std::size_t E = s.x_complex ? 2 : 1;
    const double* held =
        s.held > 0 ? doubles_of(s.field[kStateHistory]) + c * s.held * E : nullptr;
    // The taps, and the samples held with a step of the block's.
    const std::size_t steps = std::min<std::size_t>(rows, core::kStreamStep);
    const std::size_t bytes = (s.m * (s.h_complex ? 2 : 1) + (s.held + steps) * E) * sizeof(double);
    if (bytes <= kScratchBytes && scratch != nullptr) {
      if (!core::stream_filter_resume_into(scratch, s.taps(), s.m, s.h_complex, s.x_complex,
                                           s.up, s.down, held, s.held, s.at)) {
        throw std::bad_alloc();
      }
      f_ = scratch;
      return;
    }
    f_ = core::stream_filter_resume(s.taps(), s.m, s.h_complex, s.x_complex, s.up, s.down,
                                    held, s.held, s.at);
    if (f_ == nullptr) throw std::bad_alloc();
    if (bytes <= kScratchBytes) {
      scratch = f_;
    } else {
      owned_ = true;
    }
  }
  ~CoreFilter() {
    if (owned_) core::stream_filter_free(f_);
  }
  CoreFilter(const CoreFilter&) = delete;
  CoreFilter& operator=(const CoreFilter&) = delete;
  UpfirdnFilterState* get() const { return f_; }

 private:
  UpfirdnFilterState* f_ = nullptr;
  bool owned_ = false;
};

// The samples of channel c of the block x (rows samples) as the filter
// takes them: doubles, or (re, im) pairs for a complex signal; a real or
// logical block of a complex signal goes through `buffer`.
const double* block_samples(SEXP x, bool x_complex, R_xlen_t rows, R_xlen_t c,
                            std::vector<double>& buffer) {
  if (TYPEOF(x) == CPLXSXP) return reinterpret_cast<const double*>(COMPLEX(x)) + 2 * c * rows;
  if (TYPEOF(x) == REALSXP && !x_complex) return REAL(x) + c * rows;
  buffer.assign(rows * (x_complex ? 2 : 1), 0.0);
  for (R_xlen_t i = 0; i < rows; ++i) {
    const R_xlen_t at = c * rows + i;
    double v;
    if (TYPEOF(x) == REALSXP) {
      v = REAL(x)[at];
    } else {
      const int k = TYPEOF(x) == LGLSXP ? LOGICAL(x)[at] : INTEGER(x)[at];
      v = k == NA_INTEGER ? NA_REAL : k;
    }
    buffer[x_complex ? 2 * i : i] = v;
  }
  return buffer.data();
}

// Samples of a block per run between checks for an interrupt: about
// kConvWork multiply-adds, the work of conv's ranges.
R_xlen_t samples_per_check(const State& s) {
  const double products = std::ceil(static_cast<double>(s.m) / s.up) * s.up / s.down *
                          (s.y_complex() ? 2 : 1) * (s.h_complex ? 2 : 1);
  return std::max<R_xlen_t>(1, static_cast<R_xlen_t>(kConvWork / std::max(1.0, products)));
}

// Copies the samples filter f holds into column c of `history`, which
// holds `rows` samples a column.
void keep_history(const UpfirdnFilterState* f, SEXP history, R_xlen_t rows, R_xlen_t c,
                  bool x_complex) {
  std::size_t held = 0;
  const double* samples = core::stream_filter_history(f, held);
  if (held != static_cast<std::size_t>(rows)) {
    throw std::logic_error("stream: the filter holds other samples than its window");
  }
  const std::size_t E = x_complex ? 2 : 1;
  if (held > 0) std::memcpy(doubles_of(history) + c * held * E, samples, held * E * sizeof(double));
}

// The block x on the checked state s.
SEXP take_block(const State& s, SEXP x) {
  const bool x_matrix = Rf_isMatrix(x);
  const R_xlen_t rows = x_matrix ? Rf_nrows(x) : Rf_xlength(x);
  if (rows == 0) {
    // No samples: no outputs, in the shape of the signal (of the block
    // before the first samples), and the state as it was.
    State shape = s;
    if (!s.started) {
      shape.x_complex = TYPEOF(x) == CPLXSXP;
      shape.matrix = x_matrix;
      shape.channels = x_matrix ? Rf_ncols(x) : 1;
      SEXP dimnames = x_matrix ? Rf_getAttrib(x, R_DimNamesSymbol) : R_NilValue;
      shape.colnames = dimnames != R_NilValue ? VECTOR_ELT(dimnames, 1) : R_NilValue;
    }
    SEXP y = PROTECT(new_outputs(shape, 0));
    SEXP out = step_result(y, s.list);
    UNPROTECT(1);
    return out;
  }
  State next = s;
  if (s.started) {
    if (x_matrix != s.matrix || (x_matrix && Rf_ncols(x) != s.channels)) {
      return bad_argument(2, core::kShape);
    }
    if (TYPEOF(x) == CPLXSXP && !s.x_complex) return bad_argument(2, core::kComplexAfterReal);
  } else {
    next.started = true;
    next.x_complex = TYPEOF(x) == CPLXSXP;
    next.matrix = x_matrix;
    next.channels = x_matrix ? Rf_ncols(x) : 1;
    SEXP dimnames = x_matrix ? Rf_getAttrib(x, R_DimNamesSymbol) : R_NilValue;
    next.colnames = dimnames != R_NilValue ? VECTOR_ELT(dimnames, 1) : R_NilValue;
  }
  // The place after the block, from the core's window functions, which the
  // filters reach: the outputs and history are allocated for it.
  const core::UpfirdnGrid grid(s.m, s.up, s.down);
  const std::size_t seen = s.at.seen + rows;
  const std::size_t emitted = core::ready_outputs(grid, seen);
  if (emitted == std::size_t(-1) || static_cast<double>(seen) > kMostPlace ||
      static_cast<double>(emitted - s.at.emitted) * next.channels >
          static_cast<double>(R_XLEN_T_MAX) ||
      (next.matrix && emitted - s.at.emitted > static_cast<std::size_t>(INT_MAX))) {
    return bad_argument(2, core::kTooLong);
  }
  const StreamPosition at{core::window_start(grid, emitted, seen), seen, emitted};
  const R_xlen_t count = static_cast<R_xlen_t>(emitted - s.at.emitted);
  const R_xlen_t held = static_cast<R_xlen_t>(seen - at.origin);
  SEXP y = PROTECT(new_outputs(next, count));
  SEXP history =
      PROTECT(signal_vector(next, next.x_complex ? CPLXSXP : REALSXP, held));
  const SEXP fields[kFields] = {s.field[kStateTaps], s.field[kStateUp], s.field[kStateDown], history};
  SEXP result = PROTECT(step_result(y, new_state(fields, at)));
  {
    const std::size_t out_doubles = next.y_complex() ? 2 : 1;
    std::vector<double> buffer;
    const std::size_t E = next.x_complex ? 2 : 1;
    for (R_xlen_t c = 0; c < next.channels; ++c) {
      CoreFilter f(next, c, rows);
      const double* samples = block_samples(x, next.x_complex, rows, c, buffer);
      double* out = doubles_of(y) + c * count * out_doubles;
      // A long block in runs with a check for an interrupt between them:
      // the outputs of any cutting are the same.
      in_ranges(rows, samples_per_check(next), [&](R_xlen_t first, R_xlen_t run) {
        const std::size_t outputs = core::stream_filter_outputs(f.get(), run);
        if (!core::stream_filter_block(f.get(), samples + first * E, run, out)) {
          throw std::bad_alloc();
        }
        out += outputs * out_doubles;
      });
      keep_history(f.get(), history, held, c, next.x_complex);
    }
  }
  seal(VECTOR_ELT(result, 1), s.taps_part);
  UNPROTECT(3);
  return result;
}

// The rest of the outputs on the checked state s, and the state reset.
SEXP flush(const State& s) {
  const std::size_t length = core::upfirdn_length(s.at.seen, s.m, s.up, s.down);
  const R_xlen_t count = static_cast<R_xlen_t>(length - s.at.emitted);
  // Before any sample: no outputs, a vector of the taps' type.
  State shape = s;
  if (!s.started) {
    shape.x_complex = false;
    shape.matrix = false;
    shape.channels = 1;
  }
  SEXP y = PROTECT(new_outputs(shape, count));
  const SEXP fields[kFields] = {s.field[kStateTaps], s.field[kStateUp], s.field[kStateDown], R_NilValue};
  SEXP result =
      PROTECT(step_result(y, seal(new_state(fields, StreamPosition{0, 0, 0}), s.taps_part)));
  if (count > 0) {
    const std::size_t out_doubles = s.y_complex() ? 2 : 1;
    for (R_xlen_t c = 0; c < s.channels; ++c) {
      CoreFilter f(s, c, 0);
      core::stream_filter_flush(f.get(), doubles_of(y) + c * count * out_doubles);
    }
  }
  UNPROTECT(2);
  return result;
}

}  // namespace
}  // namespace tolmaven

extern "C" {

// upfirdn_filter(h, up, down): a new state, or c(position, problem) for R
// to word.
SEXP tolmaven_filter_new(SEXP h, SEXP up, SEXP down) {
  BEGIN_RCPP
  using namespace tolmaven;
  if (SEXP bad = first_bad({{h, core::kTapVector},
                            {up, core::kStreamFactor},
                            {down, core::kStreamFactor}})) {
    return bad;
  }
  SEXP fields[kFields];
  fields[kStateTaps] = PROTECT(plain_taps(materialized(h)));
  fields[kStateUp] = PROTECT(Rf_ScalarReal(first_value(up)));
  fields[kStateDown] = PROTECT(Rf_ScalarReal(first_value(down)));
  fields[kStateHistory] = R_NilValue;
  SEXP state = seal(new_state(fields, StreamPosition{0, 0, 0}),
                    taps_check(fields[kStateTaps], static_cast<std::size_t>(first_value(up)),
                               static_cast<std::size_t>(first_value(down))));
  UNPROTECT(3);
  return state;
  END_RCPP
}

// filter_block(filter, x): list(y, filter), or c(position, problem).
SEXP tolmaven_filter_block(SEXP filter, SEXP x) {
  BEGIN_RCPP
  using namespace tolmaven;
  State s;
  if (SEXP refused = read_state(filter, s)) return refused;
  if (const int problem = problem_with(x, core::kSignal)) return bad_argument(2, problem);
  SEXP dim = Rf_getAttrib(x, R_DimSymbol);
  if (dim != R_NilValue && XLENGTH(dim) > 2) return bad_argument(2, core::kShape);
  return take_block(s, materialized(x));
  END_RCPP
}

// filter_flush(filter): list(y, filter), or c(1, problem).
SEXP tolmaven_filter_flush(SEXP filter) {
  BEGIN_RCPP
  using namespace tolmaven;
  State s;
  if (SEXP refused = read_state(filter, s)) return refused;
  return flush(s);
  END_RCPP
}

// filter_reset(filter): the state at the start of a new signal, or
// c(1, problem).
SEXP tolmaven_filter_reset(SEXP filter) {
  BEGIN_RCPP
  using namespace tolmaven;
  State s;
  if (SEXP refused = read_state(filter, s)) return refused;
  SEXP fields[kFields] = {s.field[kStateTaps], s.field[kStateUp], s.field[kStateDown], R_NilValue};
  return seal(new_state(fields, StreamPosition{0, 0, 0}), s.taps_part);
  END_RCPP
}

}  // extern "C"
