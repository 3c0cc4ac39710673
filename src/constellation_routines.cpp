// The .Call routines over core/constellation_decisions.h. They hold no C++
// object across a call into R, so R's errors and interrupts (between
// ranges of samples) may jump out of them freely; scratch memory comes
// from R_alloc, which R reclaims either way.
#include "core/strict_fp.h"  // first: the floating-point rules for all that follows

#include "r_safe.h"  // Rcpp's headers before R's own

#include "constellation_routines.h"

#include <algorithm>
#include <cstddef>

#include "core/codes.h"
#include "core/constellation_decisions.h"

namespace {

namespace cs = tolmaven::constellation;

// Samples per range between checks for an interrupt.
constexpr std::size_t kRange = 1 << 16;

// Runs work(first, count) over [0, n) in ranges, checking for an interrupt
// between them.
template <typename Work>
void in_ranges(std::size_t n, Work work) {
  for (std::size_t first = 0; first < n; first += kRange) {
    if (first > 0) R_CheckUserInterrupt();
    work(first, std::min(kRange, n - first));
  }
}

// The samples of x, double or complex, as doubles (interleaved for
// complex).
const double* samples_of(SEXP x) {
  return TYPEOF(x) == CPLXSXP ? reinterpret_cast<const double*>(COMPLEX(x))
                              : REAL(x);
}

// work(b) on the bits of `bits` as they are: int for integer and logical
// vectors, double for double ones.
template <typename Work>
auto with_bits(SEXP bits, Work work) {
  return TYPEOF(bits) == REALSXP ? work(static_cast<const double*>(REAL(bits)))
                                 : work(static_cast<const int*>(INTEGER(bits)));
}

}  // namespace

extern "C" {

SEXP tolmaven_bits_to_labels(SEXP bits, SEXP k) {
  const int bits_per_label = Rf_asInteger(k);
  const std::size_t n = XLENGTH(bits) / bits_per_label;
  SEXP labels = PROTECT(Rf_allocVector(INTSXP, n));
  const std::size_t checked = with_bits(bits, [&](auto b) {
    return cs::bits_to_labels(b, n, bits_per_label, INTEGER(labels));
  });
  UNPROTECT(1);
  if (checked != n * bits_per_label) return Rf_ScalarReal(static_cast<double>(checked) + 1.0);
  return labels;
}

SEXP tolmaven_labels_to_bits(SEXP labels, SEXP k) {
  const int bits_per_label = Rf_asInteger(k);
  const std::size_t n = XLENGTH(labels);
  SEXP bits = PROTECT(Rf_allocVector(INTSXP, n * bits_per_label));
  const int* l = INTEGER(labels);
  int* b = INTEGER(bits);
  in_ranges(n, [&](std::size_t first, std::size_t count) {
    cs::labels_to_bits(l + first, count, bits_per_label, NA_INTEGER,
                       b + first * bits_per_label);
  });
  UNPROTECT(1);
  return bits;
}

SEXP tolmaven_map_labels(SEXP labels, SEXP points) {
  const std::size_t n = XLENGTH(labels);
  SEXP symbols = PROTECT(Rf_allocVector(CPLXSXP, n));
  cs::map_labels(INTEGER(labels), n, samples_of(points),
                 reinterpret_cast<double*>(COMPLEX(symbols)));
  UNPROTECT(1);
  return symbols;
}

// The hard decisions that tolmaven_decide_labels() describes, for count
// samples of x from `first`, into labels.
struct Decider {
  const double* samples;
  bool is_complex;
  bool psk;
  int size;
  double parameter;
  const int* label_at;

  Decider(SEXP x, SEXP family, SEXP size_, SEXP parameter_, SEXP label_at_)
      : samples(samples_of(x)), is_complex(TYPEOF(x) == CPLXSXP),
        psk(Rf_asInteger(family) == tolmaven::core::kPskFamily), size(Rf_asInteger(size_)),
        parameter(Rf_asReal(parameter_)), label_at(INTEGER(label_at_)) {}

  void operator()(std::size_t first, std::size_t count, int* labels) const {
    const double* from = samples + (is_complex ? 2 * first : first);
    if (psk) {
      cs::decide_psk(from, count, is_complex, size, parameter, label_at, labels);
    } else {
      cs::decide_qam(from, count, is_complex, size, parameter, label_at, labels);
    }
  }
};

// Labels of a few thousand symbols at a time, on the stack: modulate() and
// demodulate() go from bits to points and back without a vector of labels.
constexpr std::size_t kLabelBlock = 4096;

SEXP tolmaven_decide_labels(SEXP x, SEXP family, SEXP size, SEXP parameter,
                            SEXP label_at) {
  const std::size_t n = XLENGTH(x);
  const Decider decide(x, family, size, parameter, label_at);
  SEXP labels = PROTECT(Rf_allocVector(INTSXP, n));
  int* out = INTEGER(labels);
  in_ranges(n, [&](std::size_t first, std::size_t count) {
    decide(first, count, out + first);
  });
  for (std::size_t i = 0; i < n; ++i) {
    if (out[i] == cs::kNoLabel) out[i] = NA_INTEGER;
  }
  UNPROTECT(1);
  return labels;
}

SEXP tolmaven_decide_bits(SEXP x, SEXP family, SEXP size, SEXP parameter,
                          SEXP label_at, SEXP k) {
  const std::size_t n = XLENGTH(x);
  const int bits_per_label = Rf_asInteger(k);
  const Decider decide(x, family, size, parameter, label_at);
  SEXP bits = PROTECT(Rf_allocVector(INTSXP, n * bits_per_label));
  int* out = INTEGER(bits);
  in_ranges(n, [&](std::size_t first, std::size_t count) {
    int labels[kLabelBlock];
    for (std::size_t at = 0; at < count; at += kLabelBlock) {
      const std::size_t block = std::min(kLabelBlock, count - at);
      decide(first + at, block, labels);
      cs::labels_to_bits(labels, block, bits_per_label, NA_INTEGER,
                         out + (first + at) * bits_per_label);
    }
  });
  UNPROTECT(1);
  return bits;
}

SEXP tolmaven_map_bits(SEXP bits, SEXP k, SEXP points) {
  const int bits_per_label = Rf_asInteger(k);
  const std::size_t n = XLENGTH(bits) / bits_per_label;
  const double* at = samples_of(points);
  // Huge pages: the page faults of a fresh result of many megabytes
  // otherwise cost about as much as mapping the bits.
  SEXP symbols = PROTECT(tolmaven::new_result_vector(CPLXSXP, n));
  double* out = reinterpret_cast<double*>(COMPLEX(symbols));
  int labels[kLabelBlock];
  for (std::size_t first = 0; first < n; first += kLabelBlock) {
    if (first > 0 && first % kRange == 0) R_CheckUserInterrupt();
    const std::size_t block = std::min(kLabelBlock, n - first);
    const std::size_t checked = with_bits(bits, [&](auto b) {
      return cs::bits_to_labels(b + first * bits_per_label, block, bits_per_label,
                                labels);
    });
    if (checked != block * bits_per_label) {
      UNPROTECT(1);
      return Rf_ScalarReal(static_cast<double>(first * bits_per_label + checked) + 1.0);
    }
    cs::map_labels(labels, block, at, out + 2 * first);
  }
  UNPROTECT(1);
  return symbols;
}

SEXP tolmaven_bit_llrs(SEXP x, SEXP points, SEXP k, SEXP denominator,
                       SEXP exact) {
  const std::size_t n = XLENGTH(x);
  const bool is_complex = TYPEOF(x) == CPLXSXP;
  const double* samples = samples_of(x);
  const int M = static_cast<int>(XLENGTH(points));
  const int bits_per_label = Rf_asInteger(k);
  const double den = Rf_asReal(denominator);
  const bool use_sums = Rf_asLogical(exact) == TRUE;
  double* scratch = reinterpret_cast<double*>(
      R_alloc(cs::bit_llrs_scratch(M, bits_per_label), sizeof(double)));
  SEXP llr = PROTECT(Rf_allocVector(REALSXP, n * bits_per_label));
  double* out = REAL(llr);
  // Ranges of about as much work whatever M is.
  const std::size_t per_range = std::max<std::size_t>(1, kRange / (M * bits_per_label));
  for (std::size_t first = 0; first < n; first += per_range) {
    if (first > 0) R_CheckUserInterrupt();
    cs::bit_llrs(samples + (is_complex ? 2 * first : first),
                 std::min(per_range, n - first), is_complex, samples_of(points),
                 M, bits_per_label, den, use_sums, scratch,
                 out + first * bits_per_label);
  }
  UNPROTECT(1);
  return llr;
}

SEXP tolmaven_bit_errors(SEXP sent, SEXP decided, SEXP k) {
  // The NA of no decision is negative, as the kernel wants it.
  return Rf_ScalarReal(cs::bit_errors(INTEGER(sent), INTEGER(decided),
                                      XLENGTH(sent), Rf_asInteger(k)));
}

}  // extern "C"
