// The samples of a SigMF data file to and from R's numbers: IEEE floats
// and two's-complement integers of 1 to 8 bytes in either byte order,
// real or complex (I then Q), channels interleaved sample by sample.
// Values are read as their C types, their bytes reversed where the file's
// byte order is not the machine's, and written byte by byte with shifts.
#include "strict_fp.h"  // first: the floating-point rules for all that follows
#include <Rcpp.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "r_functions.h"

namespace {

// How one stored value is read and written.
struct Format {
  int kind;  // 0 IEEE float, 1 signed integer, 2 unsigned integer
  int size;  // bytes
  bool big;  // big-endian

  void put(std::uint64_t u, unsigned char* b) const {
    for (int k = 0; k < size; ++k) {
      b[big ? size - 1 - k : k] = static_cast<unsigned char>(u >> (8 * k));
    }
  }

  // The stored bits of v; false where an integer type cannot hold v
  // rounded to the nearest whole number (halves to even).
  bool bits(double v, std::uint64_t& u) const {
    if (kind == 0) {
      if (size == 8) {
        std::memcpy(&u, &v, 8);
      } else {
        const float f = static_cast<float>(v);
        std::uint32_t w;
        std::memcpy(&w, &f, 4);
        u = w;
      }
      return true;
    }
    const double r = std::nearbyint(v);
    const double span = std::ldexp(1.0, 8 * size);
    const double lo = kind == 2 ? 0 : -span / 2;
    if (!(r >= lo && r < lo + span)) return false;
    u = static_cast<std::uint64_t>(static_cast<std::int64_t>(r));
    return true;
  }
};

Format format_of(SEXP kind, SEXP size, SEXP big) {
  return Format{Rf_asInteger(kind), Rf_asInteger(size), Rf_asLogical(big) == TRUE};
}

// Whether this machine stores numbers little-endian.
bool little_endian_host() {
  const std::uint16_t one = 1;
  unsigned char first;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

// y[(c * n + i) * parts + p] = value p of channel c of sample i, for the
// stored type T read with memcpy (bytes reversed where `swap`): the loop
// the compiler makes plain loads of, for the common types.
template <typename T, bool swap>
inline double stored(const unsigned char* at) {
  unsigned char v[sizeof(T)];
  std::memcpy(v, at, sizeof(T));
  if (swap) {
    for (std::size_t k = 0; k < sizeof(T) / 2; ++k) std::swap(v[k], v[sizeof(T) - 1 - k]);
  }
  T t;
  std::memcpy(&t, v, sizeof(T));
  return static_cast<double>(t);
}

template <typename T, bool swap>
void decode_as(const unsigned char* b, R_xlen_t n, R_xlen_t ch, R_xlen_t parts,
               double* y) {
  if (ch == 1) {
    // One channel: the values lie in the order they are stored.
    for (R_xlen_t k = 0; k < n * parts; ++k) y[k] = stored<T, swap>(b + k * sizeof(T));
    return;
  }
  const R_xlen_t values = ch * parts;
  for (R_xlen_t c = 0; c < ch; ++c) {
    for (R_xlen_t i = 0; i < n; ++i) {
      for (R_xlen_t p = 0; p < parts; ++p) {
        y[(c * n + i) * parts + p] =
            stored<T, swap>(b + (i * values + c * parts + p) * sizeof(T));
      }
    }
  }
}

template <typename T>
void decode_typed(bool swap, const unsigned char* b, R_xlen_t n, R_xlen_t ch,
                  R_xlen_t parts, double* y) {
  if (swap) {
    decode_as<T, true>(b, n, ch, parts, y);
  } else {
    decode_as<T, false>(b, n, ch, parts, y);
  }
}

void decode(const Format& f, const unsigned char* b, R_xlen_t n, R_xlen_t ch,
            R_xlen_t parts, double* y) {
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
  Rcpp::stop("samples: no such type");
}

}  // namespace

// The raw bytes of n samples of `channels` channels as a double vector, or
// a complex one where `complex`, channel after channel (a matrix's
// columns).
extern "C" SEXP tolmaven_decode_samples(SEXP bytes, SEXP kind, SEXP size,
                                        SEXP big, SEXP complex, SEXP channels) {
  BEGIN_RCPP
  const Format f = format_of(kind, size, big);
  const R_xlen_t parts = Rf_asLogical(complex) == TRUE ? 2 : 1;
  const R_xlen_t ch = Rf_asInteger(channels);
  const R_xlen_t n = Rf_xlength(bytes) / (f.size * parts * ch);
  Rcpp::Shield<SEXP> out(Rf_allocVector(parts == 2 ? CPLXSXP : REALSXP, n * ch));
  decode(f, RAW(bytes), n, ch, parts,
         parts == 2 ? reinterpret_cast<double*>(COMPLEX(out)) : REAL(out));
  return out;
  END_RCPP
}

// The samples of x (a double or complex vector, or a matrix of one column
// per channel) as raw bytes, complex parts written where `complex`. For a
// value that the type cannot hold: c(its index in x from 1, 1 for the
// imaginary part) instead.
extern "C" SEXP tolmaven_encode_samples(SEXP x, SEXP kind, SEXP size, SEXP big,
                                        SEXP complex) {
  BEGIN_RCPP
  const Format f = format_of(kind, size, big);
  const R_xlen_t parts = Rf_asLogical(complex) == TRUE ? 2 : 1;
  const bool x_complex = TYPEOF(x) == CPLXSXP;
  const R_xlen_t ch = Rf_isMatrix(x) ? Rf_ncols(x) : 1;
  const R_xlen_t n = Rf_isMatrix(x) ? Rf_nrows(x) : Rf_xlength(x);
  const double* v = x_complex ? reinterpret_cast<const double*>(COMPLEX(x)) : REAL(x);
  Rcpp::Shield<SEXP> out(Rf_allocVector(RAWSXP, n * ch * parts * f.size));
  unsigned char* b = RAW(out);
  for (R_xlen_t c = 0; c < ch; ++c) {
    for (R_xlen_t i = 0; i < n; ++i) {
      for (R_xlen_t p = 0; p < parts; ++p) {
        const R_xlen_t at = c * n + i;
        const double value = x_complex ? v[2 * at + p] : (p == 0 ? v[at] : 0.0);
        std::uint64_t u;
        if (!f.bits(value, u)) {
          Rcpp::NumericVector bad = {static_cast<double>(at + 1), static_cast<double>(p)};
          return bad;
        }
        f.put(u, b + ((i * ch + c) * parts + p) * f.size);
      }
    }
  }
  return out;
  END_RCPP
}
