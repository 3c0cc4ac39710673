#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/fft_filter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <new>

#include "core/codes.h"
#include "core/fftw_plans.h"
#include "core/kernels.h"
#include "core/variants.h"

namespace tolmaven {
namespace core {
namespace {

// Products per output of direct summation: one real sum for real x and h,
// two with one of them complex, four with both.
std::size_t direct_sums(bool x_complex, bool h_complex) {
  return (x_complex ? 2 : 1) * (h_complex ? 2 : 1);
}

// Transform work (log2 N times N / (N - taps + 1) per full-rate output)
// that takes the time of one product of direct summation, where the two
// methods take equal time at n = 1e6 (bench/README.md). The undecimated
// sums (up = down = 1) run at the vector width: with twice the lanes their
// products cost half as much and the FFTs pay later, 2.5 units per lane (10
// on 4 lanes, 20 on 8). A complex block of the transforms costs about what
// a real one does per product (moving the values in and out weighs as much
// as the arithmetic), so complex values count no extra. The polyphase and
// decimating sums are bound by their loads and stores more than by the
// lanes: 10 units on either build.
constexpr double kUndecimatedTransformPerProductLane = 2.5;
constexpr double kMultirateTransformPerProduct = 10;

// The transform units that take the time of one product of the direct sum
// that upfirdn() runs for these factors, on the build the calls use.
double transform_per_product(std::size_t up, std::size_t down) {
  if (up != 1 || down != 1) return kMultirateTransformPerProduct;
  return kUndecimatedTransformPerProductLane * active_variant().lanes;
}

// Below this many products direct summation wins on the planning alone.
constexpr double kLeastFftProducts = 1 << 22;

// The exponent e with max |v| in [2^(e - 1), 2^e) over the n values of v
// (pairs counted as two): multiplying them by 2^-e brings the largest
// below 1 exactly, and 0 where they are all 0 or one is not finite.
int largest_exponent(const double* v, std::size_t n) {
  double most = 0;
  for (std::size_t i = 0; i < n; ++i) most = std::max(most, std::fabs(v[i]));
  if (most == 0 || !std::isfinite(most)) return 0;
  int e = 0;
  std::frexp(most, &e);
  return e;
}

}  // namespace

// The transform buffers and their plans: a block of N samples (N pairs
// when complex), its spectrum, and the spectrum of the branch's taps.
struct FftFilter::Buffers {
  std::size_t block;
  bool complex;
  double* time = nullptr;
  fftw_complex* spectrum = nullptr;
  fftw_complex* taps = nullptr;
  fftw_plan forward = nullptr;
  fftw_plan inverse = nullptr;

  Buffers(std::size_t n, bool is_complex) : block(n), complex(is_complex) {
    const std::size_t bins = complex ? n : n / 2 + 1;
    const int size = static_cast<int>(n);
    PlannerLock lock;
    time = fftw_alloc_real(complex ? 2 * n : n);
    spectrum = fftw_alloc_complex(bins);
    taps = fftw_alloc_complex(bins);
    if (time == nullptr || spectrum == nullptr || taps == nullptr) return;
    fftw_complex* pairs = reinterpret_cast<fftw_complex*>(time);
    forward = complex ? fftw_plan_dft_1d(size, pairs, spectrum, FFTW_FORWARD, FFTW_ESTIMATE)
                      : fftw_plan_dft_r2c_1d(size, time, spectrum, FFTW_ESTIMATE);
    inverse = complex ? fftw_plan_dft_1d(size, spectrum, pairs, FFTW_BACKWARD, FFTW_ESTIMATE)
                      : fftw_plan_dft_c2r_1d(size, spectrum, time, FFTW_ESTIMATE);
  }
  ~Buffers() {
    PlannerLock lock;
    if (forward != nullptr) fftw_destroy_plan(forward);
    if (inverse != nullptr) fftw_destroy_plan(inverse);
    fftw_free(time);
    fftw_free(spectrum);
    fftw_free(taps);
  }
  Buffers(const Buffers&) = delete;
  Buffers& operator=(const Buffers&) = delete;

  bool ok() const { return forward != nullptr && inverse != nullptr; }
  std::size_t bins() const { return complex ? block : block / 2 + 1; }

  // The time buffer's spectrum into `into` (the spectrum or the taps').
  void transform(fftw_complex* into) {
    if (complex) {
      fftw_execute_dft(forward, reinterpret_cast<fftw_complex*>(time), into);
    } else {
      fftw_execute_dft_r2c(forward, time, into);
    }
  }
};

std::size_t fft_block_length(std::size_t taps, std::size_t outputs) noexcept {
  std::size_t block = 16;
  while (block < 2 * taps) block *= 2;
  const std::size_t needed = taps + outputs - 1;
  std::size_t best = block;
  double best_work = HUGE_VAL;
  for (; block <= kMaxFftBlock; block *= 2) {
    const double work = block * std::log2(static_cast<double>(block)) /
                        static_cast<double>(block - taps + 1);
    if (work < best_work) {
      best = block;
      best_work = work;
    }
    if (block >= needed) break;
  }
  return best;
}

bool fft_is_faster(std::size_t n, std::size_t m, std::size_t up,
                   std::size_t down, bool x_complex, bool h_complex) noexcept {
  if (n == 0 || m == 0 || up == 0 || down == 0) return false;
  const std::size_t taps = (m + up - 1) / up;
  const double products = static_cast<double>(taps) * direct_sums(x_complex, h_complex);
  const double outputs = (static_cast<double>(n) * up + m) / down;
  if (products * outputs < kLeastFftProducts) return false;
  const double block = static_cast<double>(fft_block_length(taps, n + taps - 1));
  const double transform = std::log2(block) * block / (block - taps + 1) * down;
  return transform * transform_per_product(up, down) < products;
}

bool fft_chosen(int method, std::size_t n, std::size_t m, std::size_t up,
                std::size_t down, bool x_complex, bool h_complex, const double* x,
                std::size_t x_doubles, const double* h, std::size_t h_doubles) noexcept {
  const auto finite = [](const double* v, std::size_t count) {
    return std::all_of(v, v + count, [](double d) { return std::isfinite(d); });
  };
  return method == kFft ||
         (method == kAuto && fft_is_faster(n, m, up, down, x_complex, h_complex) &&
          finite(x, x_doubles) && finite(h, h_doubles));
}

FftFilter::FftFilter(const double* x, std::size_t n, bool x_complex,
                     const double* h, std::size_t m, bool h_complex,
                     std::size_t up, std::size_t down) noexcept
    : x_(x), n_(n), x_complex_(x_complex), h_(h), m_(m),
      h_complex_(h_complex), complex_(x_complex || h_complex), up_(up),
      down_(down) {
  length_ = upfirdn_length(n, m, up, down);
  if (length_ == std::size_t(-1)) {
    length_ = 0;
    return;
  }
  // No samples or no taps: every output is a sum of no products, +0.
  if (n == 0 || m == 0) {
    ready_ = true;
    return;
  }
  const std::size_t taps = (m + up - 1) / up;
  block_ = fft_block_length(taps, n + taps - 1);
  if (block_ > static_cast<std::size_t>(INT_MAX)) return;
  Buffers* buffers = new (std::nothrow) Buffers(block_, complex_);
  buffers_.reset(buffers);
  ready_ = buffers != nullptr && buffers->ok();
}

FftFilter::~FftFilter() = default;

// Branch `phase` of the taps, h[phase], h[phase + up], ..., as a spectrum,
// scaled by 1 / N, which FFTW's inverse leaves out, and by the power of
// two that brings the largest tap below 1 (tap_exponent_), so that the
// transforms neither underflow nor overflow: powers of two are exact, so
// taps of ordinary size give the same bits as unscaled.
void FftFilter::load_branch(std::size_t phase) noexcept {
  Buffers& b = *buffers_;
  const std::size_t width = complex_ ? 2 : 1;
  const std::size_t parts = h_complex_ ? 2 : 1;
  int most = 0;
  for (std::size_t j = phase; j < m_; j += up_) {
    most = std::max(most, largest_exponent(h_ + parts * j, parts));
  }
  tap_exponent_ = most;
  const double unit = std::ldexp(1.0, -most);
  std::fill(b.time, b.time + width * b.block, 0.0);
  for (std::size_t j = phase, i = 0; j < m_; j += up_, ++i) {
    if (h_complex_) {
      b.time[2 * i] = h_[2 * j] * unit;
      b.time[2 * i + 1] = h_[2 * j + 1] * unit;
    } else {
      b.time[width * i] = h_[j] * unit;
    }
  }
  b.transform(b.taps);
  const double scale = 1.0 / static_cast<double>(b.block);
  for (std::size_t k = 0; k < b.bins(); ++k) {
    b.taps[k][0] *= scale;
    b.taps[k][1] *= scale;
  }
  loaded_phase_ = phase;
}

// One block of overlap-save: x[start .. start + N - 1] (zeros outside x)
// filtered with the loaded branch of t taps; its last N - t + 1 samples
// are the branch's outputs start + t - 1 onwards, times 2^-block_shift_:
// the block's samples are scaled by the power of two that brings the
// largest below 1, as the taps are.
void FftFilter::transform_block(std::ptrdiff_t start) noexcept {
  Buffers& b = *buffers_;
  const std::size_t width = complex_ ? 2 : 1;
  const std::size_t parts = x_complex_ ? 2 : 1;
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(n_);
  const std::ptrdiff_t end = start + static_cast<std::ptrdiff_t>(b.block);
  const std::ptrdiff_t from = std::max<std::ptrdiff_t>(start, 0);
  const std::ptrdiff_t to = std::min(end, n);
  const int sample_exponent =
      from < to ? largest_exponent(x_ + parts * from, parts * (to - from)) : 0;
  block_shift_ = sample_exponent + tap_exponent_;
  const double unit = std::ldexp(1.0, -sample_exponent);
  double* t = b.time;
  std::fill(t, t + width * b.block, 0.0);
  for (std::ptrdiff_t i = from; i < to; ++i) {
    if (x_complex_) {
      t[2 * (i - start)] = x_[2 * i] * unit;
      t[2 * (i - start) + 1] = x_[2 * i + 1] * unit;
    } else {
      t[width * (i - start)] = x_[i] * unit;
    }
  }
  b.transform(b.spectrum);
  for (std::size_t k = 0; k < b.bins(); ++k) {
    const double re = b.spectrum[k][0], im = b.spectrum[k][1];
    const double hre = b.taps[k][0], him = b.taps[k][1];
    b.spectrum[k][0] = re * hre - im * him;
    b.spectrum[k][1] = re * him + im * hre;
  }
  if (complex_) {
    fftw_execute_dft(b.inverse, b.spectrum, reinterpret_cast<fftw_complex*>(t));
  } else {
    fftw_execute_dft_c2r(b.inverse, b.spectrum, t);
  }
}

// Outputs q = first .. last of branch `phase` (full-rate output q * up +
// phase), the kept ones (those at whole multiples of down) written to
// out[(q * up + phase) / down - out_first].
void FftFilter::filter_branch(std::size_t phase, std::size_t first,
                              std::size_t last, std::size_t out_first,
                              double* out) noexcept {
  const std::size_t taps = (m_ - phase + up_ - 1) / up_;
  const std::size_t valid = block_ - taps + 1;
  const std::size_t width = complex_ ? 2 : 1;
  const std::size_t step = up_ % down_;
  const double* t = buffers_->time;
  for (std::size_t q = first; q <= last; q += valid) {
    transform_block(static_cast<std::ptrdiff_t>(q) - static_cast<std::ptrdiff_t>(taps - 1));
    // The block's outputs scaled back, each rounded once: by a product
    // with the power of two where it is a double, else by ldexp().
    const int shift = block_shift_;
    const bool by_product = shift >= std::numeric_limits<double>::min_exponent - 1 &&
                            shift < std::numeric_limits<double>::max_exponent;
    const double factor = by_product ? std::ldexp(1.0, shift) : 1.0;
    const auto scaled = [=](double v) { return by_product ? v * factor : std::ldexp(v, shift); };
    const std::size_t count = std::min(valid, last - q + 1);
    std::size_t at = q * up_ + phase;
    std::size_t rest = at % down_;
    for (std::size_t i = 0; i < count; ++i, at += up_) {
      if (rest == 0) {
        double* y = out + width * (at / down_ - out_first);
        const double* v = t + width * (taps - 1 + i);
        y[0] = scaled(v[0]);
        if (complex_) y[1] = scaled(v[1]);
      }
      rest += step;
      if (rest >= down_) rest -= down_;
    }
  }
}

void FftFilter::run(std::size_t first, std::size_t count, double* out) noexcept {
  // No outputs: nothing to write, out may be null.
  if (count == 0) return;
  std::fill(out, out + (complex_ ? 2 : 1) * count, 0.0);
  if (!ready_ || first >= length_ || buffers_ == nullptr) return;
  count = std::min(count, length_ - first);
  const std::size_t low = first * down_;
  const std::size_t high = (first + count - 1) * down_;
  for (std::size_t phase = 0; phase < std::min(up_, m_) && phase <= high; ++phase) {
    const std::size_t taps = (m_ - phase + up_ - 1) / up_;
    const std::size_t q_first = low <= phase ? 0 : (low - phase + up_ - 1) / up_;
    const std::size_t q_last = std::min((high - phase) / up_, n_ + taps - 2);
    if (q_first > q_last) continue;
    if (loaded_phase_ != phase) load_branch(phase);
    filter_branch(phase, q_first, q_last, first, out);
  }
}

bool upfirdn_fft(const double* x, std::size_t n, const double* h,
                 std::size_t m, std::size_t up, std::size_t down,
                 std::size_t first, std::size_t count, double* out) noexcept {
  if (up == 0 || down == 0 || upfirdn_length(n, m, up, down) == std::size_t(-1)) {
    return false;
  }
  FftFilter filter(x, n, false, h, m, false, up, down);
  if (!filter.ready()) return false;
  filter.run(first, count, out);
  return true;
}

bool conv_fft(const double* x, std::size_t n, const double* h, std::size_t m,
              std::size_t first, std::size_t count, double* out) noexcept {
  if (n == 0 || m == 0) {
    if (count > 0) std::fill(out, out + count, 0.0);
    return true;
  }
  return upfirdn_fft(x, n, h, m, 1, 1, first, count, out);
}

}  // namespace core
}  // namespace tolmaven
