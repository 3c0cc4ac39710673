// The core's kernels (kernels.h): the parameter checks, then the build of
// the vector kernels chosen once, when the library is loaded, by a test of
// the processor. Here, and only here, the AVX2 and AVX-512 builds are
// selected.
#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/kernels.h"
#include "core/lengths.h"
#include "core/variants.h"

namespace tolmaven {
namespace core {
namespace {

// Whether the processor has the instruction set and the operating system
// saves its registers: the compilers' test (libgcc's and compiler-rt's)
// reads the processor's feature bits and the register state the system
// enables (XCR0).
#if TOLMAVEN_HAS_AVX2_VARIANT
bool has_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
#endif
#if TOLMAVEN_HAS_AVX512_VARIANT
bool has_avx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
}
#endif

// The builds in order of width, each where the processor runs it.
struct Supported {
  const Variant* variants[3];
  std::size_t count;
};

Supported find_supported() {
  Supported s{{&baseline::variant, nullptr, nullptr}, 1};
#if TOLMAVEN_HAS_AVX2_VARIANT
  if (has_avx2()) s.variants[s.count++] = &avx2::variant;
#endif
#if TOLMAVEN_HAS_AVX512_VARIANT
  if (has_avx512()) s.variants[s.count++] = &avx512::variant;
#endif
  return s;
}

const Supported supported = find_supported();
const Variant& active = *supported.variants[supported.count - 1];

}  // namespace

const Variant* const* supported_variants(std::size_t& count) {
  count = supported.count;
  return supported.variants;
}

const Variant& active_variant() { return active; }

bool rcosine(const double* t, std::size_t n, double alpha, double T,
             double* out) noexcept {
  if (!pulse_accepted(alpha, T)) return false;
  active.rcosine(t, n, alpha, T, out);
  return true;
}

bool sqrtrcosine(const double* t, std::size_t n, double alpha, double T,
                 double* out) noexcept {
  if (!pulse_accepted(alpha, T)) return false;
  active.sqrtrcosine(t, n, alpha, T, out);
  return true;
}

bool accurate_rcosine(const double* t, std::size_t n, double alpha, double T,
                      double* out) noexcept {
  if (!pulse_accepted(alpha, T)) return false;
  active.accurate_rcosine(t, n, alpha, T, out);
  return true;
}

bool accurate_sqrtrcosine(const double* t, std::size_t n, double alpha,
                          double T, double* out) noexcept {
  if (!pulse_accepted(alpha, T)) return false;
  active.accurate_sqrtrcosine(t, n, alpha, T, out);
  return true;
}

void sinc(const double* x, std::size_t n, double* out) noexcept {
  active.sinc(x, n, out);
}

// How many of the outputs first .. first + count - 1 lie inside a result
// of `length` elements: the rest are zeros, and first + count is never
// computed, so no index wraps around.
static std::size_t outputs_inside(std::size_t length, std::size_t first,
                                  std::size_t count) {
  return first < length ? std::min(count, length - first) : 0;
}

void conv(const double* x, std::size_t n, const double* h, std::size_t m,
          std::size_t first, std::size_t count, double* out) noexcept {
  const std::size_t inside = outputs_inside(conv_length(n, m), first, count);
  active.conv(x, n, h, m, first, inside, out);
  std::fill(out + inside, out + count, 0.0);
}

bool upfirdn(const double* x, std::size_t n, bool x_complex, const double* h,
             std::size_t m, bool h_complex, double up, double down,
             std::size_t first, std::size_t count, double* out) noexcept {
  if (!(up >= 1 && down >= 1)) return false;
  const UpfirdnRate rate(n, m, std::floor(up), std::floor(down));
  if (!rate.ok) return false;
  const std::size_t inside =
      outputs_inside(static_cast<std::size_t>(rate.length), first, count);
  active.upfirdn(x, n, x_complex, h, m, h_complex, rate, first, inside, out);
  const std::size_t E = x_complex || h_complex ? 2 : 1;
  std::fill(out + inside * E, out + count * E, 0.0);
  return true;
}

bool upfirdn(const double* x, std::size_t n, const double* h, std::size_t m,
             std::size_t up, std::size_t down, std::size_t first,
             std::size_t count, double* out) noexcept {
  return upfirdn_complex(x, n, false, h, m, false, up, down, first, count, out);
}

bool upfirdn_complex(const double* x, std::size_t n, bool x_complex,
                     const double* h, std::size_t m, bool h_complex,
                     std::size_t up, std::size_t down, std::size_t first,
                     std::size_t count, double* out) noexcept {
  return upfirdn(x, n, x_complex, h, m, h_complex, static_cast<double>(up),
                 static_cast<double>(down), first, count, out);
}

}  // namespace core
}  // namespace tolmaven
