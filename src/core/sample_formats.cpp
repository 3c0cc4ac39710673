// Values are read as their C types, their bytes reversed where the file's
// byte order is not the machine's, and written byte by byte with shifts.
#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/sample_formats.h"

#include "core/codes.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace tolmaven {
namespace samples {

void Format::put(std::uint64_t u, unsigned char* b) const {
  for (int k = 0; k < size; ++k) {
    b[big ? size - 1 - k : k] = static_cast<unsigned char>(u >> (8 * k));
  }
}

Layout layout_of(const double* d) {
  using namespace core;
  const Format f{static_cast<int>(d[kLayoutKind]), static_cast<int>(d[kLayoutSize]),
                 d[kLayoutBig] != 0, d[kLayoutScale], d[kLayoutRounds] != 0};
  return Layout{f, d[kLayoutComplex] != 0 ? std::size_t(2) : std::size_t(1),
                static_cast<std::size_t>(d[kLayoutChannels])};
}

int Format::bits(double v, std::uint64_t& u) const {
  if (scale != 1) v *= scale;
  if (kind == 0) {
    if (size == 8) {
      std::memcpy(&u, &v, 8);
    } else {
      const float f = static_cast<float>(v);
      std::uint32_t w;
      std::memcpy(&w, &f, 4);
      u = w;
    }
    return 0;
  }
  const double r = std::nearbyint(v);
  const double span = std::ldexp(1.0, 8 * size);
  const double lo = kind == 2 ? 0 : -span / 2;
  if (!(r >= lo && r < lo + span)) return core::kSampleOutOfRange;
  if (!rounds && r != v) return core::kSampleNotWhole;
  u = static_cast<std::uint64_t>(static_cast<std::int64_t>(r));
  return 0;
}

namespace {

// Whether this machine stores numbers little-endian.
bool little_endian_host() {
  const std::uint16_t one = 1;
  unsigned char first;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

// The value of the stored type T at `at`, read with memcpy (bytes
// reversed where `swap`): the loop the compiler makes plain loads of, for
// the common types.
template <typename T, bool swap>
inline T stored_value(const unsigned char* at) {
  unsigned char v[sizeof(T)];
  std::memcpy(v, at, sizeof(T));
  if (swap) {
    for (std::size_t k = 0; k < sizeof(T) / 2; ++k) std::swap(v[k], v[sizeof(T) - 1 - k]);
  }
  T t;
  std::memcpy(&t, v, sizeof(T));
  return t;
}

template <typename T, bool swap>
inline double stored(const unsigned char* at) {
  return static_cast<double>(stored_value<T, swap>(at));
}

// The values converted at a time by decode_in_order() and
// encode_in_order(), through a local array of at most 2 KiB.
constexpr std::size_t kChunk = 256;

// The values of one channel, which lie in the order they are stored, a
// chunk at a time through a local array of T: converted from there, they
// take the processor's vector conversions, which the compiler cannot use
// on doubles written straight from bytes that they might overlap.
template <typename T, bool swap>
void decode_in_order(const unsigned char* b, std::size_t values, double* y) {
  T chunk[kChunk];
  std::size_t k = 0;
  for (; k + kChunk <= values; k += kChunk) {
    for (std::size_t j = 0; j < kChunk; ++j) {
      chunk[j] = stored_value<T, swap>(b + (k + j) * sizeof(T));
    }
    for (std::size_t j = 0; j < kChunk; ++j) y[k + j] = static_cast<double>(chunk[j]);
  }
  for (; k < values; ++k) y[k] = stored<T, swap>(b + k * sizeof(T));
}

// The reverse of stored_value(): the bytes of t put at `at`.
template <typename T, bool swap>
inline void put_value(T t, unsigned char* at) {
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &t, sizeof(T));
  if (swap) {
    for (std::size_t k = 0; k < sizeof(T) / 2; ++k) std::swap(bytes[k], bytes[sizeof(T) - 1 - k]);
  }
  std::memcpy(at, bytes, sizeof(T));
}

// The reverse of stored(): v converted to T (rounded once, for a float)
// and its bytes put at `at`.
template <typename T, bool swap>
inline void store(double v, unsigned char* at) {
  put_value<T, swap>(static_cast<T>(v), at);
}

// Float values of one channel that lie in memory in the order they are
// stored, which most file jobs write: converted a chunk at a time into a
// local array of T (by vector instructions, as in decode_in_order()), then
// stored from there.
template <typename T, bool swap>
void encode_in_order(const double* v, std::size_t values, unsigned char* b) {
  T chunk[kChunk];
  std::size_t k = 0;
  for (; k + kChunk <= values; k += kChunk) {
    for (std::size_t j = 0; j < kChunk; ++j) chunk[j] = static_cast<T>(v[k + j]);
    for (std::size_t j = 0; j < kChunk; ++j) put_value<T, swap>(chunk[j], b + (k + j) * sizeof(T));
  }
  for (; k < values; ++k) store<T, swap>(v[k], b + k * sizeof(T));
}

template <typename T>
void encode_floats(bool swap, const double* v, std::size_t values, unsigned char* b) {
  if (swap) {
    encode_in_order<T, true>(v, values, b);
  } else {
    encode_in_order<T, false>(v, values, b);
  }
}

template <typename T, bool swap>
void decode_as(const unsigned char* b, std::size_t n, std::size_t ch,
               std::size_t parts, double* y) {
  if (ch == 1) {
    decode_in_order<T, swap>(b, n * parts, y);
    return;
  }
  const std::size_t values = ch * parts;
  for (std::size_t c = 0; c < ch; ++c) {
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t p = 0; p < parts; ++p) {
        y[(c * n + i) * parts + p] =
            stored<T, swap>(b + (i * values + c * parts + p) * sizeof(T));
      }
    }
  }
}

template <typename T>
bool decode_typed(bool swap, const unsigned char* b, std::size_t n,
                  std::size_t ch, std::size_t parts, double* y) {
  if (swap) {
    decode_as<T, true>(b, n, ch, parts, y);
  } else {
    decode_as<T, false>(b, n, ch, parts, y);
  }
  return true;
}

}  // namespace

namespace {

bool decode_stored(const Format& f, const unsigned char* b, std::size_t n,
                   std::size_t ch, std::size_t parts, double* y) {
  const bool swap = f.big == little_endian_host();
  static_assert(sizeof(float) == 4 && sizeof(double) == 8, "IEEE floats");
  switch (f.kind * 10 + f.size) {
    case 4: return decode_typed<float>(swap, b, n, ch, parts, y);
    case 8: return decode_typed<double>(swap, b, n, ch, parts, y);
    case 11: return decode_typed<std::int8_t>(swap, b, n, ch, parts, y);
    case 12: return decode_typed<std::int16_t>(swap, b, n, ch, parts, y);
    case 14: return decode_typed<std::int32_t>(swap, b, n, ch, parts, y);
    case 21: return decode_typed<std::uint8_t>(swap, b, n, ch, parts, y);
    case 22: return decode_typed<std::uint16_t>(swap, b, n, ch, parts, y);
    case 24: return decode_typed<std::uint32_t>(swap, b, n, ch, parts, y);
  }
  return false;
}

}  // namespace

bool decode(const Format& f, const unsigned char* b, std::size_t n,
            std::size_t ch, std::size_t parts, double* y) {
  // No samples: nothing to visit, however many channels.
  if (n == 0) return decode_stored(f, b, 0, 1, parts, y);
  if (!decode_stored(f, b, n, ch, parts, y)) return false;
  if (f.scale != 1) {
    for (std::size_t k = 0; k < n * ch * parts; ++k) y[k] /= f.scale;
  }
  return true;
}

std::size_t encode(const Format& f, const double* v, bool v_complex,
                   std::size_t n, std::size_t ch, std::size_t parts,
                   unsigned char* b, Misfit& misfit) {
  if (n == 0) return 0;
  if (f.kind == 0 && (f.size == 4 || f.size == 8) && ch == 1 && v_complex == (parts == 2) &&
      f.scale == 1) {
    const bool swap = f.big == little_endian_host();
    if (f.size == 4) {
      encode_floats<float>(swap, v, n * parts, b);
    } else {
      encode_floats<double>(swap, v, n * parts, b);
    }
    return n;
  }
  for (std::size_t c = 0; c < ch; ++c) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t at = c * n + i;
      for (std::size_t p = 0; p < parts; ++p) {
        const double value = v_complex ? v[2 * at + p] : (p == 0 ? v[at] : 0.0);
        std::uint64_t u = 0;
        const int problem = f.bits(value, u);
        if (problem != 0) {
          misfit.part = p;
          misfit.problem = problem;
          return at;
        }
        f.put(u, b + ((i * ch + c) * parts + p) * f.size);
      }
    }
  }
  return n * ch;
}

}  // namespace samples
}  // namespace tolmaven
