// The .Call routines of upfirdn: R's upfirdn(), which checks its own
// arguments (argument_checks.h), and any range of upfirdn's outputs, each
// output the same sum as in the whole result, so that pieces computed
// apart join into the same bits (the split jobs, resample()).
#include "core/strict_fp.h"  // first: the floating-point rules for all that follows
#include <Rcpp.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "argument_checks.h"
#include "call_routines.h"
#include "core/kernels.h"
#include "core/upfirdn_windows.h"
#include "elementwise.h"
#include "r_safe.h"
#include "upfirdn_vectors.h"

// The integer or logical signal x as doubles, with its names, dim and
// dimnames, converted in ranges with a check for an interrupt between
// them: R's own conversion of a hundred million elements is one stretch
// that no interrupt can cut short.
extern "C" SEXP tolmaven_as_doubles(SEXP x) {
  BEGIN_RCPP
  return tolmaven::elementwise(x, [](const double* in, R_xlen_t n, double* out) {
    std::copy(in, in + n, out);
  });
  END_RCPP
}

// Outputs first .. first + count - 1 of upfirdn(x, h, up, down) by the
// core::Method `method`, for R code that has checked the arguments: x and
// h double or complex vectors, h of at least one tap, up and down whole
// numbers of at least 1. The range must lie inside the result, whose size
// is the result's own check. Where the FFT path has no memory for its
// buffers: c(0, core::kNoMemory), for R to word.
extern "C" SEXP tolmaven_upfirdn_range(SEXP x, SEXP h, SEXP up, SEXP down,
                                       SEXP first, SEXP count, SEXP method) {
  BEGIN_RCPP
  const double u = Rf_asReal(up), d = Rf_asReal(down);
  const double from = Rf_asReal(first), size = Rf_asReal(count);
  const bool matrix = Rf_isMatrix(x);
  const R_xlen_t rows = matrix ? Rf_nrows(x) : Rf_xlength(x);
  const double cols = matrix ? Rf_ncols(x) : 1;
  const std::size_t length = tolmaven::core::upfirdn_length(
      rows, Rf_xlength(h), tolmaven::core::whole_factor(u),
      tolmaven::core::whole_factor(d));
  if (length == std::size_t(-1) || !(from >= 0 && size >= 0) ||
      from + size > static_cast<double>(length) ||
      size * cols > static_cast<double>(R_XLEN_T_MAX) || (matrix && size > INT_MAX)) {
    Rcpp::stop("upfirdn range: outputs %.0f .. %.0f are not in the result",
               from, from + size - 1);
  }
  try {
    return tolmaven::upfirdn_result_range(
        tolmaven::materialized(x), tolmaven::materialized(h), u, d, true,
        static_cast<R_xlen_t>(from), static_cast<R_xlen_t>(size),
        static_cast<tolmaven::core::Method>(Rf_asInteger(method)));
  } catch (const tolmaven::FftBuffersShort&) {
    return tolmaven::bad_argument(0, tolmaven::core::kNoMemory);
  }
  END_RCPP
}

// upfirdn(): a result too long for R reported as too_long() says, x and h
// as double or complex vectors where they lie, logical
// and integer ones converted to new double vectors (with their dim and
// dimnames) a range at a time, so that an interrupt stops the conversion
// too. Only PROTECT holds the converted vectors, no C++ object: an R error
// raised straight from an allocation here leaves nothing preserved, and R
// drops the protection when its jump passes. `method` is core::Method's code,
// from upfirdn()'s own check of its choice.
extern "C" SEXP tolmaven_upfirdn_checked(SEXP x, SEXP h, SEXP up, SEXP down,
                              SEXP method) {
  BEGIN_RCPP
  if (SEXP bad = tolmaven::first_bad({{x, tolmaven::core::kSignal},
                                      {h, tolmaven::core::kTapVector},
                                      {up, tolmaven::core::kCount},
                                      {down, tolmaven::core::kCount}})) {
    return bad;
  }
  double passed = 0;
  if (const int limit = tolmaven::upfirdn_limit(x, h, tolmaven::first_value(up),
                                                tolmaven::first_value(down), true,
                                                passed)) {
    return tolmaven::too_long(1, limit, passed);
  }
  const auto as_values = [](SEXP v) -> SEXP {
    if (TYPEOF(v) == REALSXP || TYPEOF(v) == CPLXSXP) return tolmaven::materialized(v);
    return tolmaven::elementwise(v, [](const double* in, R_xlen_t n, double* out) {
      std::copy(in, in + n, out);
    });
  };
  SEXP signal = PROTECT(as_values(x));
  SEXP taps = PROTECT(as_values(h));
  SEXP out = R_NilValue;
  try {
    out = tolmaven::upfirdn_result(signal, taps, tolmaven::first_value(up),
                                   tolmaven::first_value(down), true,
                                   static_cast<tolmaven::core::Method>(Rf_asInteger(method)));
  } catch (const tolmaven::FftBuffersShort&) {
    out = tolmaven::bad_argument(0, tolmaven::core::kNoMemory);
  }
  UNPROTECT(2);
  return out;
  END_RCPP
}

// The length of upfirdn() of n samples with m taps, for R's functions (all
// four whole doubles, up and down at least 1): the core's
// upfirdn_length(), NA where it refuses the sizes.
extern "C" SEXP tolmaven_upfirdn_length(SEXP n, SEXP m, SEXP up, SEXP down) {
  using tolmaven::core::whole_factor;
  const std::size_t count = tolmaven::core::upfirdn_length(
      whole_factor(Rf_asReal(n)), whole_factor(Rf_asReal(m)),
      whole_factor(Rf_asReal(up)), whole_factor(Rf_asReal(down)));
  return Rf_ScalarReal(count == std::size_t(-1) ? NA_REAL : static_cast<double>(count));
}

// The windows of input samples (core/upfirdn_windows.h) that the ranges of
// outputs first[i] .. first[i] + count[i] - 1 of upfirdn() of n samples
// with m taps take, for R code that has checked its arguments (whole
// doubles): list(start, size, shift), double vectors as long as first.
extern "C" SEXP tolmaven_upfirdn_windows(SEXP m, SEXP up, SEXP down, SEXP first,
                                         SEXP count, SEXP n) {
  using tolmaven::core::whole_factor;
  const tolmaven::core::UpfirdnGrid grid(whole_factor(Rf_asReal(m)), whole_factor(Rf_asReal(up)),
                                         whole_factor(Rf_asReal(down)));
  const std::size_t samples = whole_factor(Rf_asReal(n));
  const R_xlen_t ranges = XLENGTH(first);
  SEXP windows = PROTECT(Rf_allocVector(VECSXP, 3));
  SEXP names = PROTECT(Rf_allocVector(STRSXP, 3));
  const char* const fields[] = {"start", "size", "shift"};
  for (int i = 0; i < 3; ++i) {
    SET_VECTOR_ELT(windows, i, Rf_allocVector(REALSXP, ranges));
    SET_STRING_ELT(names, i, Rf_mkChar(fields[i]));
  }
  Rf_setAttrib(windows, R_NamesSymbol, names);
  for (R_xlen_t i = 0; i < ranges; ++i) {
    const tolmaven::core::UpfirdnWindow w = tolmaven::core::window_of(
        grid, whole_factor(REAL(first)[i]), whole_factor(REAL(count)[i]), samples);
    REAL(VECTOR_ELT(windows, 0))[i] = static_cast<double>(w.start);
    REAL(VECTOR_ELT(windows, 1))[i] = static_cast<double>(w.size);
    REAL(VECTOR_ELT(windows, 2))[i] = static_cast<double>(w.shift);
  }
  UNPROTECT(2);
  return windows;
}
