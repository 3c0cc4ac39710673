// The builds of the vector kernels, one per instruction set, as tables of
// function pointers: dispatch.cpp picks the one the calls use, and the
// core's tests run every one the processor has.
#ifndef TOLMAVEN_CORE_VARIANTS_H
#define TOLMAVEN_CORE_VARIANTS_H

#include <cstddef>

#include "core/lengths.h"
#include "core/variant.h"

namespace tolmaven {
namespace core {

// One build's kernels, on parameters already checked (see kernels.h).
struct Variant {
  const char* name;
  // Doubles per vector register: the long sums' speed scales with it.
  int lanes;
  void (*rcosine)(const double* t, std::size_t n, double alpha, double T,
                  double* out);
  void (*sqrtrcosine)(const double* t, std::size_t n, double alpha, double T,
                      double* out);
  void (*accurate_rcosine)(const double* t, std::size_t n, double alpha,
                           double T, double* out);
  void (*accurate_sqrtrcosine)(const double* t, std::size_t n, double alpha,
                               double T, double* out);
  void (*sinc)(const double* x, std::size_t n, double* out);
  void (*conv)(const double* x, std::size_t n, const double* h, std::size_t m,
               std::size_t first, std::size_t count, double* out);
  void (*upfirdn)(const double* x, std::size_t n, bool x_complex,
                  const double* h, std::size_t m, bool h_complex,
                  const UpfirdnRate& rate, std::size_t first,
                  std::size_t count, double* out);
};

namespace baseline {
extern const Variant variant;
}
#if TOLMAVEN_HAS_AVX2_VARIANT
namespace avx2 {
extern const Variant variant;
}
#endif
#if TOLMAVEN_HAS_AVX512_VARIANT
namespace avx512 {
extern const Variant variant;
}
#endif

// The builds this processor can run, the baseline first: `count` of them.
const Variant* const* supported_variants(std::size_t& count);

// The build every call of the kernels uses: the last, widest, of the
// supported ones.
const Variant& active_variant();

}  // namespace core
}  // namespace tolmaven

#endif
