// upfirdn's outputs through FFTs (FFTW): overlap-save, one polyphase
// branch at a time, for long filters, where direct summation's m products
// per output cost more than a few transforms of a block. Not the exact
// sums of kernels.h: each output is within a small multiple of machine
// epsilon times log2 of the block length of the norms of its block's
// samples and taps, plus the smallest double where it underflows: every
// block and branch is transformed scaled by a power of two that keeps its
// values near 1. Standard C++ and FFTW only: no R header.
#ifndef TOLMAVEN_CORE_FFT_FILTER_H
#define TOLMAVEN_CORE_FFT_FILTER_H

#include <cstddef>
#include <memory>

namespace tolmaven {
namespace core {

// The filter of x (n samples, or n (re, im) pairs when x_complex) with the
// m taps h (pairs when h_complex) upsampled by up and decimated by down,
// as upfirdn() in kernels.h: the same outputs and length, each output a
// pair when x or h is complex. Upsampled, it convolves x with each of the
// up branches of the taps (h[p], h[p + up], ...); decimated, it computes
// every output of the full rate blockwise and keeps every down-th. The
// FFTW plans are FFTW_ESTIMATE plans made for this filter alone, under a
// lock, since FFTW's planner is not safe on two threads at once;
// executing them is. Buffers and plans are freed with the filter.
class FftFilter {
 public:
  FftFilter(const double* x, std::size_t n, bool x_complex, const double* h,
            std::size_t m, bool h_complex, std::size_t up,
            std::size_t down) noexcept;
  ~FftFilter();
  FftFilter(const FftFilter&) = delete;
  FftFilter& operator=(const FftFilter&) = delete;

  // False when its buffers or plans could not be made (memory), or up,
  // down or the length are refused as upfirdn_length() refuses them;
  // run() then writes nothing.
  bool ready() const noexcept { return ready_; }
  // The number of outputs: upfirdn_length().
  std::size_t length() const noexcept { return length_; }
  // The block length of the transforms (0 when none are needed), and the
  // outputs of the longest branch that one block gives.
  std::size_t block() const noexcept { return block_; }
  std::size_t block_outputs() const noexcept {
    return block_ == 0 ? 0 : block_ - (m_ + up_ - 1) / up_ + 1;
  }

  // Outputs first .. first + count - 1 into out[0 .. count - 1] (pairs
  // when complex), zeros past the end of the result. Each call reads only
  // the samples those outputs need.
  void run(std::size_t first, std::size_t count, double* out) noexcept;

 private:
  struct Buffers;
  void load_branch(std::size_t phase) noexcept;
  void filter_branch(std::size_t phase, std::size_t first, std::size_t last,
                     std::size_t out_first, double* out) noexcept;
  void transform_block(std::ptrdiff_t start) noexcept;

  const double* x_;
  std::size_t n_;
  bool x_complex_;
  const double* h_;
  std::size_t m_;
  bool h_complex_;
  bool complex_;
  std::size_t up_, down_;
  std::size_t length_ = 0;
  std::size_t block_ = 0;
  std::size_t loaded_phase_ = std::size_t(-1);
  // The powers of two by which the loaded branch's taps, and the last
  // block's samples and taps together, are scaled: 2^-tap_exponent_ and
  // 2^-block_shift_.
  int tap_exponent_ = 0;
  int block_shift_ = 0;
  bool ready_ = false;
  std::unique_ptr<Buffers> buffers_;
};

// The block length for branches of `taps` taps when `outputs` outputs of
// a branch are wanted: the power of two, at least twice the taps, with the
// least transform work per output (N log2 N / (N - taps + 1)), no longer
// than the outputs need, and at most kMaxFftBlock.
constexpr std::size_t kMaxFftBlock = std::size_t(1) << 17;
std::size_t fft_block_length(std::size_t taps, std::size_t outputs) noexcept;

// Whether the FFT path is expected to be faster than direct summation for
// upfirdn() of n samples with m taps and these factors: the products per
// output of direct summation against the transform work per output, in
// the ratio measured where the two take equal time (bench/README.md) on
// the build of the kernels that the calls use (its lanes).
bool fft_is_faster(std::size_t n, std::size_t m, std::size_t up,
                   std::size_t down, bool x_complex, bool h_complex) noexcept;

// Whether upfirdn() by the core::Method `method` takes the FFT path: for
// kFft, and for kAuto where fft_is_faster() and every one of the x_doubles
// values of x (all its columns) and the h_doubles of h is finite.
bool fft_chosen(int method, std::size_t n, std::size_t m, std::size_t up,
                std::size_t down, bool x_complex, bool h_complex, const double* x,
                std::size_t x_doubles, const double* h, std::size_t h_doubles) noexcept;

// The buffer functions of the C++ API: outputs first .. first + count - 1
// of upfirdn() or of the full convolution, by FFT, into out[0 .. count -
// 1]. False, with nothing written, where upfirdn() refuses the sizes or
// memory for the transforms ran out. conv_fft() of an empty x or h gives
// the zeros of conv(). out must not overlap x or h.
bool upfirdn_fft(const double* x, std::size_t n, const double* h,
                 std::size_t m, std::size_t up, std::size_t down,
                 std::size_t first, std::size_t count, double* out) noexcept;
bool conv_fft(const double* x, std::size_t n, const double* h, std::size_t m,
              std::size_t first, std::size_t count, double* out) noexcept;

}  // namespace core
}  // namespace tolmaven

#endif
