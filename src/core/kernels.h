// The package's core: the kernels on caller-owned buffers, the one
// implementation of each, which the Rcpp functions, the .Call routines and
// the registered routines all call. Standard C++ only: no R header. They
// allocate nothing and throw nothing, so they are safe from any thread.
// Lengths are element counts. Each call runs the build of the kernels for
// the widest instruction set the processor has (dispatch.cpp).
#ifndef TOLMAVEN_CORE_KERNELS_H
#define TOLMAVEN_CORE_KERNELS_H

#include <cstddef>

namespace tolmaven {
namespace core {

// The longest result the kernels make: 2^52 elements, R's longest vector.
constexpr std::size_t kMaxLength = std::size_t(1) << 52;

// Outputs the FIR engine sums together: a caller that splits conv's work
// into ranges of whole blocks wastes none (a block is 32 outputs with 4
// lanes, 64 with 8).
constexpr int kBlockOutputs = 64;

// Whether the pulse kernels accept a roll-off and a symbol period: alpha
// not below 0 nor above 1, T not at most 0. Ordered comparisons are false
// for NaN, so NaN passes.
inline bool pulse_accepted(double alpha, double T) {
  return !(alpha < 0.0) && !(alpha > 1.0) && !(T <= 0.0);
}

// The pulses at the n times t, into out (which may be t itself); false,
// with nothing written, when pulse_accepted() refuses the parameters.
bool rcosine(const double* t, std::size_t n, double alpha, double T,
             double* out) noexcept;
bool sqrtrcosine(const double* t, std::size_t n, double alpha, double T,
                 double* out) noexcept;

// The pulses themselves: as above away from the singular times, bit for
// bit, and near them an exact rearrangement of the formula without its
// cancellation, within a few units of 1e-16 of the true value.
bool accurate_rcosine(const double* t, std::size_t n, double alpha, double T,
                      double* out) noexcept;
bool accurate_sqrtrcosine(const double* t, std::size_t n, double alpha,
                          double T, double* out) noexcept;

void sinc(const double* x, std::size_t n, double* out) noexcept;

// Elements first .. first + count - 1 of the full convolution of x (n
// elements) and h (m elements), into out[0 .. count - 1], zeros past its
// end. out must not overlap x or h.
void conv(const double* x, std::size_t n, const double* h, std::size_t m,
          std::size_t first, std::size_t count, double* out) noexcept;

// upfirdn: x (n samples) upsampled by up (up - 1 zeros after each sample),
// filtered with the m taps h and decimated by down (every down-th output,
// the first included). Element k is the sum, from +0 in ascending j, of
// h[j] * x[(k * down - j) / up] over the j for which that index is whole
// and inside x, each product rounded before it is added; there are
// ceil(((n - 1) * up + m) / down) elements, none when n is 0.
//
// The number of elements of the full convolution of n and m elements:
// n + m - 1, or 0 when both are empty.
inline std::size_t conv_length(std::size_t n, std::size_t m) {
  return n == 0 && m == 0 ? 0 : n + m - 1;
}

// The number of elements, exactly, or std::size_t(-1) when up or down is 0
// or (n - 1) * up + m does not fit in 63 bits.
std::size_t upfirdn_count(std::size_t n, std::size_t m, std::size_t up,
                          std::size_t down) noexcept;

// The same, std::size_t(-1) also where (n - 1) * up + m exceeds 2^62 or the
// number would exceed kMaxLength: the one rule of the length of upfirdn's
// result, which every caller asks, R's functions and the public header
// included.
std::size_t upfirdn_length(std::size_t n, std::size_t m, std::size_t up,
                           std::size_t down) noexcept;

// up or down given as a whole double of at least 1 (R's numbers), for
// upfirdn_length(): above 2^62 a factor gives the verdict and length that
// 2^62 gives.
inline std::size_t whole_factor(double v) {
  return v >= 0x1p62 ? std::size_t(1) << 62 : static_cast<std::size_t>(v);
}

// Elements first .. first + count - 1 into out[0 .. count - 1], zeros past
// the end of the result; false, with nothing written, when up or down is 0
// or the length is too large. out must not overlap x or h.
bool upfirdn(const double* x, std::size_t n, const double* h, std::size_t m,
             std::size_t up, std::size_t down, std::size_t first,
             std::size_t count, double* out) noexcept;

// The same for a complex signal or complex taps: x_complex and h_complex
// say that x or h holds n or m (re, im) pairs, and then each element of
// the result is a pair too, out holding 2 * count doubles. Complex taps
// take four real sums of the kind above, then one subtraction and one
// addition: re = sum(h_re x_re) - sum(h_im x_im), im = sum(h_re x_im) +
// sum(h_im x_re); real x with complex h gives sum(h_re x) and sum(h_im x).
// up and down are whole numbers (fractions are dropped), at least 1.
bool upfirdn(const double* x, std::size_t n, bool x_complex, const double* h,
             std::size_t m, bool h_complex, double up, double down,
             std::size_t first, std::size_t count, double* out) noexcept;

// The same with whole up and down, as other packages call it.
bool upfirdn_complex(const double* x, std::size_t n, bool x_complex,
                     const double* h, std::size_t m, bool h_complex,
                     std::size_t up, std::size_t down, std::size_t first,
                     std::size_t count, double* out) noexcept;

}  // namespace core
}  // namespace tolmaven

#endif
