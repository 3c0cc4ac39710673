// The transforms behind welch(), spectrogram() and freq_response(),
// through FFTW: the periodograms of a signal's windowed segments, and the
// DFT of filter taps on a grid of frequencies. Standard C++ only in this
// header, FFTW inside; no R. Complex values are interleaved (re, im)
// pairs.
#ifndef TOLMAVEN_CORE_SPECTRAL_TRANSFORMS_H
#define TOLMAVEN_CORE_SPECTRAL_TRANSFORMS_H

#include <cstddef>
#include <memory>

#include "core/codes.h"

namespace tolmaven {
namespace spectral {

// The periodograms of segments of a real or complex signal. Each segment
// of `length` samples, detrended (less nothing, its mean, or its straight
// line fitted by least squares, both parts of a complex one), is
// multiplied by the window w (length values), padded with zeros to nfft
// points (nfft >= length) and transformed; its periodogram is |X[k]|^2 at
// the bins k = 0 ... nfft / 2 for real segments (the others are their
// mirror images), k = 0 ... nfft - 1 for complex ones. The plan and
// buffers are made once, for any number of segments; w must outlive the
// object.
class SegmentSpectra {
 public:
  SegmentSpectra(const double* w, std::size_t length, std::size_t nfft,
                 bool complex, core::Detrend detrend) noexcept;
  ~SegmentSpectra();
  SegmentSpectra(const SegmentSpectra&) = delete;
  SegmentSpectra& operator=(const SegmentSpectra&) = delete;

  // False where the plan or the buffers could not be made (memory, or
  // nfft beyond FFTW's int); run() then writes nothing.
  bool ready() const noexcept;

  // For `count` segments, the first at x and each `step` samples after
  // the one before: the periodogram at the bins rows[r] (each one of the
  // bins above), times scale[r], for r = 0 ... nrows - 1; written as column j
  // of out (nrows values a column) for segment j, or, when `summed`,
  // added to out[r], one segment after another.
  void run(const double* x, std::size_t step, std::size_t count,
           const int* rows, const double* scale, std::size_t nrows,
           bool summed, double* out) noexcept;

 private:
  struct Buffers;
  void transform(const double* segment) noexcept;

  const double* w_;
  std::size_t length_;
  std::size_t nfft_;
  bool complex_;
  core::Detrend detrend_;
  // The sum of (i - c)^2 over the segment, c = (length - 1) / 2: the
  // denominator of the fitted line's slope.
  double spread_ = 0;
  std::unique_ptr<Buffers> buffers_;
};

// The DTFT of the m taps h (pairs when complex) at the frequencies
// k / size, k = 0 ... count - 1 (count <= size), into out (count pairs):
// the taps folded onto `size` points (tap i added to point i mod size, in
// ascending i) and transformed, so taps longer than the grid come out
// exact too. False, with nothing written, where the plan or the buffers
// could not be made.
bool taps_dft(const double* h, std::size_t m, bool complex, std::size_t size,
              std::size_t count, double* out) noexcept;

}  // namespace spectral
}  // namespace tolmaven

#endif
