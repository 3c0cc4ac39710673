// The transforms of welch(), spectrogram() and freq_response() (see
// spectral_transforms.h), on FFTW's plans kept between calls
// (fftw_plans.h).
#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/spectral_transforms.h"

#include <algorithm>
#include <new>
#include <utility>

#include "core/fftw_plans.h"

namespace tolmaven {
namespace spectral {
namespace {

using core::FftwArray;
using core::Placement;
using core::SharedPlan;
using core::Transform;

Transform transform_of(bool complex) {
  return complex ? Transform::kComplex : Transform::kReal;
}

// The forward transform of `values` into `spectrum` (the same array in
// place) by the plan made for them.
void execute(const SharedPlan& plan, bool complex, double* values, double* spectrum) {
  fftw_complex* out = reinterpret_cast<fftw_complex*>(spectrum);
  if (complex) {
    fftw_execute_dft(plan.get(), reinterpret_cast<fftw_complex*>(values), out);
  } else {
    fftw_execute_dft_r2c(plan.get(), values, out);
  }
}

// `count` values `width` doubles apart (a part of complex pairs, or real
// values), detrended, times w, into to (also `width` apart). The line is
// fitted about the segment's middle c, where its two terms are
// orthogonal: mean, and slope = sum((i - c) x[i]) / spread.
void detrend_windowed(const double* x, std::size_t count, std::size_t width,
                      core::Detrend detrend, double spread, const double* w,
                      double* to) {
  double mean = 0;
  double slope = 0;
  const double middle = (static_cast<double>(count) - 1) / 2;
  if (detrend != core::kNoDetrend) {
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += x[i * width];
    mean = sum / static_cast<double>(count);
  }
  if (detrend == core::kLinearDetrend && spread > 0) {
    double moment = 0;
    for (std::size_t i = 0; i < count; ++i) {
      moment += (static_cast<double>(i) - middle) * x[i * width];
    }
    slope = moment / spread;
  }
  if (detrend == core::kNoDetrend) {
    for (std::size_t i = 0; i < count; ++i) to[i * width] = w[i] * x[i * width];
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      const double fit = mean + slope * (static_cast<double>(i) - middle);
      to[i * width] = w[i] * (x[i * width] - fit);
    }
  }
}

}  // namespace

// Out of place: FFTW's forward transforms so leave their input as it was,
// so the padding of the values stays zero from one segment to the next,
// and its complex transforms of a few hundred points run faster.
struct SegmentSpectra::Buffers {
  SharedPlan plan;
  FftwArray<double> values;
  FftwArray<double> spectrum;
};

SegmentSpectra::SegmentSpectra(const double* w, std::size_t length,
                               std::size_t nfft, bool complex,
                               core::Detrend detrend) noexcept
    : w_(w), length_(length), nfft_(nfft), complex_(complex), detrend_(detrend) {
  if (length == 0 || nfft < length) return;
  const double middle = (static_cast<double>(length) - 1) / 2;
  for (std::size_t i = 0; i < length; ++i) {
    const double d = static_cast<double>(i) - middle;
    spread_ += d * d;
  }
  std::unique_ptr<Buffers> b(new (std::nothrow) Buffers);
  if (b == nullptr) return;
  const Transform kind = transform_of(complex);
  b->plan = core::forward_plan(kind, nfft, Placement::kOutOfPlace);
  b->values = core::fftw_doubles(core::value_doubles(kind, nfft));
  b->spectrum = core::fftw_doubles(core::spectrum_doubles(kind, nfft));
  if (!b->plan || !b->values || !b->spectrum) return;
  std::fill(b->values.get(), b->values.get() + core::value_doubles(kind, nfft), 0.0);
  buffers_ = std::move(b);
}

SegmentSpectra::~SegmentSpectra() = default;

bool SegmentSpectra::ready() const noexcept { return buffers_ != nullptr; }

void SegmentSpectra::transform(const double* segment) noexcept {
  double* values = buffers_->values.get();
  const std::size_t width = complex_ ? 2 : 1;
  for (std::size_t part = 0; part < width; ++part) {
    detrend_windowed(segment + part, length_, width, detrend_, spread_, w_,
                     values + part);
  }
  execute(buffers_->plan, complex_, values, buffers_->spectrum.get());
}

void SegmentSpectra::run(const double* x, std::size_t step, std::size_t count,
                         const int* rows, const double* scale,
                         std::size_t nrows, bool summed, double* out) noexcept {
  if (!ready()) return;
  const std::size_t width = complex_ ? 2 : 1;
  const double* spectrum = buffers_->spectrum.get();
  for (std::size_t j = 0; j < count; ++j) {
    transform(x + j * step * width);
    double* column = summed ? out : out + j * nrows;
    for (std::size_t r = 0; r < nrows; ++r) {
      const double* bin = spectrum + 2 * static_cast<std::size_t>(rows[r]);
      const double power = scale[r] * (bin[0] * bin[0] + bin[1] * bin[1]);
      if (summed) {
        column[r] += power;
      } else {
        column[r] = power;
      }
    }
  }
}

bool taps_dft(const double* h, std::size_t m, bool complex, std::size_t size,
              std::size_t count, double* out) noexcept {
  // In place: one array fresh from the system for each call, not two.
  const Transform kind = transform_of(complex);
  const SharedPlan plan = core::forward_plan(kind, size, Placement::kInPlace);
  FftwArray<double> data = core::fftw_doubles(core::spectrum_doubles(kind, size));
  if (!plan || !data) return false;
  const std::size_t width = complex ? 2 : 1;
  double* t = data.get();
  std::fill(t, t + width * size, 0.0);
  for (std::size_t start = 0; start < m; start += size) {
    const std::size_t run = std::min(size, m - start);
    const double* from = h + width * start;
    for (std::size_t i = 0; i < width * run; ++i) t[i] += from[i];
  }
  execute(plan, complex, t, t);
  const double* s = t;
  if (complex) {
    std::copy(s, s + 2 * count, out);
    return true;
  }
  // A real sequence's bins above size / 2 are the conjugates of those
  // below.
  const std::size_t half = size / 2;
  for (std::size_t k = 0; k < count; ++k) {
    if (k <= half) {
      out[2 * k] = s[2 * k];
      out[2 * k + 1] = s[2 * k + 1];
    } else {
      out[2 * k] = s[2 * (size - k)];
      out[2 * k + 1] = -s[2 * (size - k) + 1];
    }
  }
  return true;
}

}  // namespace spectral
}  // namespace tolmaven
