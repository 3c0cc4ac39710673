// The samples of a complex signal that a loop holds: the last few, kept
// between blocks, and the next step of a block. They are held as separate
// real and imaginary parts, so that the loops' sums (loop_sums.h) read
// each part in order. A block is taken a step of at most kStep samples at
// a time, so the memory held is bounded whatever the caller's block sizes.
// Standard C++ only.
#ifndef TOLMAVEN_CORE_HELD_SAMPLES_H
#define TOLMAVEN_CORE_HELD_SAMPLES_H

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace tolmaven {
namespace core {

class HeldSamples {
 public:
  static constexpr std::size_t kStep = 4096;

  // Keeps the last `kept` samples between steps.
  explicit HeldSamples(std::size_t kept)
      : kept_(kept), re_(kept + kStep), im_(kept + kStep) {}

  // The kept samples from `pairs`, (re, im) oldest first.
  void restore(const double* pairs) noexcept {
    for (std::size_t i = 0; i < kept_; ++i) {
      re_[i] = pairs[2 * i];
      im_[i] = pairs[2 * i + 1];
    }
    held_ = kept_;
  }

  // The last kept samples into `pairs`.
  void save(double* pairs) const noexcept {
    const std::size_t from = held_ - kept_;
    for (std::size_t i = 0; i < kept_; ++i) {
      pairs[2 * i] = re_[from + i];
      pairs[2 * i + 1] = im_[from + i];
    }
  }

  // Takes the next of the n samples x (pairs), at most kStep; returns how
  // many.
  std::size_t take(const double* x, std::size_t n) noexcept {
    const std::size_t step = std::min(kStep, n);
    for (std::size_t i = 0; i < step; ++i) {
      re_[held_ + i] = x[2 * i];
      im_[held_ + i] = x[2 * i + 1];
    }
    held_ += step;
    return step;
  }

  // Keeps only the last kept samples; returns how many it dropped.
  std::size_t drop_old() noexcept {
    const std::size_t drop = held_ - kept_;
    std::memmove(re_.data(), re_.data() + drop, kept_ * sizeof(double));
    std::memmove(im_.data(), im_.data() + drop, kept_ * sizeof(double));
    held_ = kept_;
    return drop;
  }

  std::size_t held() const noexcept { return held_; }
  // The parts from the i-th sample held on, oldest first.
  const double* re(std::size_t i) const noexcept { return re_.data() + i; }
  const double* im(std::size_t i) const noexcept { return im_.data() + i; }

 private:
  std::size_t kept_;
  std::vector<double> re_, im_;
  std::size_t held_ = 0;
};

}  // namespace core
}  // namespace tolmaven

#endif
