// The core's own tests, without R: every build of the kernels that this
// processor runs (core::supported_variants(), the baseline first) on the
// same inputs must give the same bits, and the bits of the kernels' scalar
// forms: each pulse and sinc one sample at a time (fewer samples than a
// vector's lanes take the scalar rules), conv and upfirdn the plain sum of
// their definition. Outputs are followed by guard values that no kernel
// may touch. Built natively and, cross-compiled, under qemu for other
// processors (make check-portable). The stateful filter, on any cutting of
// a signal into blocks, gives the bits of upfirdn of the whole; so do the
// channel's sums of sinusoids and its interpolation at drifting times,
// which also hold their stated accuracy at large sample numbers.
// Resampling at any ratio keeps its outputs' times exact, and gives each
// output the same bits however the outputs and the held samples are cut.
#include "core/strict_fp.h"  // first: the reference sums must not fuse either

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/kernels.h"
#include "core/lengths.h"
#include "core/ratio_resampling.h"
#include "core/rate_offset_interpolation.h"
#include "core/sinusoid_sums.h"
#include "core/stream_filter.h"
#include "core/variants.h"

namespace {

using tolmaven::core::UpfirdnRate;
using tolmaven::core::Variant;
using Doubles = std::vector<double>;

int failures = 0;

void fail(const std::string& what) {
  if (++failures <= 20) std::fprintf(stderr, "FAILED: %s\n", what.c_str());
}

bool same_bits(const Doubles& a, const Doubles& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// A buffer of n doubles followed by guards; check() reports a guard that
// changed.
constexpr int kGuards = 8;
const double kGuard = -1234.5;

struct Output {
  Doubles buffer;
  explicit Output(std::size_t n) : buffer(n + kGuards, kGuard) {}
  double* data() { return buffer.data(); }
  Doubles values() const { return Doubles(buffer.begin(), buffer.end() - kGuards); }
  void check(const std::string& what) const {
    for (std::size_t i = buffer.size() - kGuards; i < buffer.size(); ++i) {
      if (std::memcmp(&buffer[i], &kGuard, sizeof kGuard) != 0) fail(what + ": wrote past its output");
    }
  }
};

// Doubles of both signs over twelve orders of magnitude, so that a sum in
// any other order rounds differently.
Doubles spread(std::size_t n, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-20, 20);
  Doubles v(n);
  for (double& e : v) e = std::ldexp(mantissa(rng), exponent(rng));
  return v;
}

// Times at the edges, whole and fractional times, random ones, and both
// pulses' singular times with their neighbours, in every lane position.
Doubles pulse_times(double alpha, double T, std::mt19937_64& rng) {
  const double inf = std::numeric_limits<double>::infinity();
  Doubles t = {0.0, -0.0, std::nan(""), inf, -inf, 5e-324, -5e-324, 0x1p-1022,
               1e-3, 0x1p31, -0x1p31, 0x1p31 + 8, 0x1p53 + 2, 1e300, -1e300};
  for (double x = -64; x <= 64; x += 0.125) t.push_back(x);
  std::normal_distribution<double> normal(0.0, 40.0);
  for (int i = 0; i < 3000; ++i) t.push_back(std::round(normal(rng) * 8) / 8);
  for (const double k : {alpha + alpha, alpha * 4}) {
    const double s = T / k;
    for (const double v : {s, s * (1 + 0x1p-52), s * (1 - 0x1p-53)}) {
      t.push_back(v);
      t.push_back(-v);
    }
  }
  std::shuffle(t.begin(), t.end(), rng);
  return t;
}

typedef void (*PulseKernel)(const double*, std::size_t, double, double, double*);

// The pulse over all times at once, and one time at a time.
void check_pulse(const Variant& v, PulseKernel Variant::*kernel, const char* name,
                 const std::vector<Doubles>& times, std::vector<Doubles>& expected) {
  const double alphas[] = {0, 0.22, 0.25, 0.35, 0.5, 1};
  const double periods[] = {1, 4, 8, 21};
  std::size_t c = 0;
  for (const double alpha : alphas) {
    for (const double T : periods) {
      const Doubles& t = times[c];
      Output all(t.size());
      (v.*kernel)(t.data(), t.size(), alpha, T, all.data());
      const std::string what = std::string(v.name) + " " + name + " alpha " +
                               std::to_string(alpha) + " T " + std::to_string(T);
      all.check(what);
      Doubles one(t.size());
      for (std::size_t i = 0; i < t.size(); ++i) (v.*kernel)(&t[i], 1, alpha, T, &one[i]);
      if (!same_bits(all.values(), one)) fail(what + ": vector passes differ from the scalar rules");
      if (expected.size() <= c) expected.push_back(all.values());
      else if (!same_bits(all.values(), expected[c])) fail(what + ": differs from the baseline");
      ++c;
    }
  }
}

// upfirdn by its definition: output k sums h[j] * x[(k * down - j) / up]
// from +0 in ascending j over the j whose index is whole and inside x;
// channel ch of samples of E doubles, taps every h_step doubles.
double plain_sum(const Doubles& x, std::size_t E, std::size_t ch, const Doubles& h,
                 std::size_t h_step, std::size_t h_at, std::size_t up, std::size_t down,
                 std::size_t k) {
  const std::size_t n = x.size() / E;
  const std::size_t m = h.size() / h_step;
  double sum = 0.0;
  for (std::size_t j = 0; j < m && j <= k * down; ++j) {
    const std::size_t i = k * down - j;
    if (i % up == 0 && i / up < n) sum = sum + h[j * h_step + h_at] * x[(i / up) * E + ch];
  }
  return sum;
}

Doubles plain_upfirdn(const Doubles& x, bool xc, const Doubles& h, bool hc,
                      std::size_t up, std::size_t down, std::size_t length) {
  const std::size_t E = xc ? 2 : 1, hs = hc ? 2 : 1;
  Doubles y;
  for (std::size_t k = 0; k < length; ++k) {
    if (!hc) {
      for (std::size_t ch = 0; ch < E; ++ch) y.push_back(plain_sum(x, E, ch, h, 1, 0, up, down, k));
    } else if (!xc) {
      y.push_back(plain_sum(x, 1, 0, h, 2, 0, up, down, k));
      y.push_back(plain_sum(x, 1, 0, h, 2, 1, up, down, k));
    } else {
      y.push_back(plain_sum(x, 2, 0, h, hs, 0, up, down, k) -
                  plain_sum(x, 2, 1, h, hs, 1, up, down, k));
      y.push_back(plain_sum(x, 2, 1, h, hs, 0, up, down, k) +
                  plain_sum(x, 2, 0, h, hs, 1, up, down, k));
    }
  }
  return y;
}

// Shapes that reach every path of the FIR engine (core/fir_strategy.h):
// register filters on either side of each of their hand-overs (16 | 17,
// 24 | 25, 32 | 33 and 128 | 129 taps) and with taps left over after their
// steps, panels,
// the ragged ends, interpolation's gathered and strided outputs,
// decimated streams, strided panels and decimated windows, and resampling
// in order (many phases, down > 1: the resampling shapes below, and 5/3
// with 4 lanes), real and complex; infinities, NaN and zeros at the ends
// of both inputs in half of them.
void check_upfirdn(const std::vector<const Variant*>& variants) {
  const double inf = std::numeric_limits<double>::infinity();
  volatile double zero = 0.0;
  const double nan = inf * zero;
  std::mt19937_64 rng(20250702);
  const auto check = [&](std::size_t up, std::size_t down, std::size_t m, std::size_t n,
                         int kind) {
    const bool xc = kind & 1, hc = kind & 2, ends = kind & 4;
    Doubles x = spread(n * (xc ? 2 : 1), rng), h = spread(m * (hc ? 2 : 1), rng);
    if (ends) {
      x.front() = inf, x.back() = nan, h.front() = -inf, h.back() = inf;
      if (x.size() > 3) x[1] = x[x.size() - 2] = 0.0;
      if (h.size() > 3) h[1] = h[h.size() - 2] = 0.0;
    }
    const UpfirdnRate r(n, m, up, down);
    const std::size_t doubles = r.length * (xc || hc ? 2 : 1);
    const Doubles expected = plain_upfirdn(x, xc, h, hc, up, down, r.length);
    for (const Variant* v : variants) {
      Output y(doubles);
      v->upfirdn(x.data(), n, xc, h.data(), m, hc, r, 0, r.length, y.data());
      const std::string what = std::string(v->name) + " upfirdn up " + std::to_string(up) +
                               " down " + std::to_string(down) + " n " + std::to_string(n) +
                               " m " + std::to_string(m) + " kind " + std::to_string(kind);
      y.check(what);
      if (!same_bits(y.values(), expected)) fail(what + ": differs from the plain sum");
      // A range from a third of the way, as the jobs and resample() ask.
      const std::size_t from = r.length / 3, count = r.length / 2;
      const std::size_t E = doubles / std::max<std::size_t>(1, r.length);
      Output part(count * E);
      v->upfirdn(x.data(), n, xc, h.data(), m, hc, r, from, count, part.data());
      part.check(what + " (range)");
      if (!same_bits(part.values(),
                     Doubles(expected.begin() + from * E, expected.begin() + (from + count) * E))) {
        fail(what + ": its range differs from the plain sum");
      }
      if (up == 1 && down == 1 && !xc && !hc) {
        Output c(r.length);
        v->conv(x.data(), n, h.data(), m, 0, r.length, c.data());
        c.check(what + " (conv)");
        if (!same_bits(c.values(), expected)) fail(what + ": conv differs from the plain sum");
      }
    }
  };
  const std::size_t rates[][2] = {{1, 1}, {2, 1}, {1, 2}, {3, 2}, {4, 1}, {8, 1}, {1, 8}, {5, 3},
                                  {1, 43}, {2, 97}, {12, 1}, {240, 1}};
  const std::size_t taps[] = {1, 3, 8, 16, 17, 18, 24, 25, 32, 33, 64, 127, 128, 129, 300};
  const std::size_t lengths[] = {1, 5, 40, 700, 3000};
  for (const auto& rate : rates) {
    for (const std::size_t m : taps) {
      for (const std::size_t n : lengths) {
        for (int kind = 0; kind < 8; ++kind) check(rate[0], rate[1], m, n, kind);
      }
    }
  }
  // Resampling shapes: up, down and taps, with phases of a few taps and of
  // one row of samples (8, 4 with a complex signal), and factors that are
  // not in lowest terms.
  const std::size_t resamplings[][3] = {{147, 160, 3201}, {160, 147, 3201}, {147, 160, 1176},
                                        {9, 7, 100}, {16, 3, 97}, {22, 14, 300}};
  for (const auto& shape : resamplings) {
    for (const std::size_t n : {5, 700, 3000}) {
      for (int kind = 0; kind < 8; ++kind) check(shape[0], shape[1], shape[2], n, kind);
    }
  }
}

void check_sinc(const std::vector<const Variant*>& variants) {
  std::mt19937_64 rng(7);
  Doubles x = pulse_times(0.35, 8, rng);
  for (double& e : spread(2000, rng)) x.push_back(e);
  Doubles expected;
  for (const Variant* v : variants) {
    Output all(x.size());
    v->sinc(x.data(), x.size(), all.data());
    all.check(std::string(v->name) + " sinc");
    Doubles one(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) v->sinc(&x[i], 1, &one[i]);
    if (!same_bits(all.values(), one)) fail(std::string(v->name) + " sinc: vector passes differ from the scalar rule");
    if (expected.empty()) expected = all.values();
    else if (!same_bits(all.values(), expected)) fail(std::string(v->name) + " sinc: differs from the baseline");
  }
}

// A place that blocks reach, holding `held` samples, with one sample more
// held, one more output returned or the window one sample later: each is
// refused, naming what is elsewhere and what blocks leave there.
void check_place_faults(std::size_t m, std::size_t up, std::size_t down, std::size_t held,
                        tolmaven::core::StreamPosition at) {
  namespace core = tolmaven::core;
  std::size_t expected = 0;
  if (core::stream_position_fault(m, up, down, held, at, expected) != core::kPlaceReached) {
    fail("stream filter: a place it reached has a fault");
  }
  core::StreamPosition later = at;
  ++later.emitted;
  if (core::stream_position_fault(m, up, down, held, later, expected) !=
          core::kEmittedElsewhere || expected != at.emitted) {
    fail("stream filter: one output too many is not the fault found");
  }
  later = at;
  ++later.origin;
  if (core::stream_position_fault(m, up, down, held - 1, later, expected) !=
          core::kOriginElsewhere || expected != at.origin) {
    fail("stream filter: a window one sample later is not the fault found");
  }
  if (core::stream_position_fault(m, up, down, held + 1, at, expected) !=
          core::kHeldElsewhere || expected != held) {
    fail("stream filter: one sample too many held is not the fault found");
  }
}

// The stateful filter, the signal cut at random into blocks of 0, 1, a
// few and thousands of samples (beyond the filter's own step of 8192 in
// one block), then flushed, a copy taken halfway continuing alike: the
// outputs joined are those of upfirdn() of the whole signal. Every other
// copy is a filter of other taps and another kind of signal, resumed in
// place at the first one's place.
void check_stream_filter() {
  namespace core = tolmaven::core;
  const std::size_t rates[][2] = {{1, 1}, {8, 1}, {1, 4}, {3, 2}, {5, 7}};
  std::mt19937_64 rng(23);
  const double one = 1;
  tolmaven::UpfirdnFilterState* reused = core::stream_filter_new(&one, 1, false, false, 1, 1);
  bool reuse = false;
  for (const auto& rate : rates) {
    for (const std::size_t m : {1, 4, 81}) {
      for (int kind = 0; kind < 4; ++kind) {
        const bool xc = kind & 1, hc = kind & 2;
        const std::size_t n = 20000, E = xc ? 2 : 1, out_doubles = xc || hc ? 2 : 1;
        const Doubles x = spread(n * E, rng), h = spread(m * (hc ? 2 : 1), rng);
        const std::size_t length = core::upfirdn_length(n, m, rate[0], rate[1]);
        Doubles expected(length * out_doubles);
        core::upfirdn(x.data(), n, xc, h.data(), m, hc, rate[0], rate[1], 0, length,
                      expected.data());
        tolmaven::UpfirdnFilterState* f =
            core::stream_filter_new(h.data(), m, hc, xc, rate[0], rate[1]);
        tolmaven::UpfirdnFilterState* copy = nullptr;
        Doubles y, copied;
        for (std::size_t at = 0; at < n;) {
          const std::size_t sizes[] = {0, 1, 3, m, 500, 9000};
          const std::size_t size = std::min(n - at, sizes[rng() % 6]);
          if (copy == nullptr && at >= n / 2) {
            reuse = !reuse;
            if (reuse) {
              std::size_t held = 0;
              const double* history = core::stream_filter_history(f, held);
              check_place_faults(m, rate[0], rate[1], held, core::stream_filter_position(f));
              if (!core::stream_filter_resume_into(reused, h.data(), m, hc, xc, rate[0], rate[1],
                                                   history, held,
                                                   core::stream_filter_position(f))) {
                fail("stream filter: a place it reached was refused");
              }
              copy = reused;
            } else {
              copy = core::stream_filter_copy(f);
            }
            copied = y;
          }
          for (tolmaven::UpfirdnFilterState* g : {f, copy}) {
            if (g == nullptr) continue;
            Doubles& into = g == f ? y : copied;
            const std::size_t before = into.size();
            into.resize(before + core::stream_filter_outputs(g, size) * out_doubles);
            if (!core::stream_filter_block(g, x.data() + at * E, size, into.data() + before)) {
              fail("stream filter: a block was refused");
            }
          }
          at += size;
        }
        for (tolmaven::UpfirdnFilterState* g : {f, copy}) {
          Doubles& into = g == f ? y : copied;
          const std::size_t before = into.size();
          into.resize(before + core::stream_filter_tail(g) * out_doubles);
          core::stream_filter_flush(g, into.data() + before);
          if (g != reused) core::stream_filter_free(g);
        }
        const std::string what = "stream filter up " + std::to_string(rate[0]) + " down " +
                                 std::to_string(rate[1]) + " m " + std::to_string(m) +
                                 " kind " + std::to_string(kind);
        if (!same_bits(y, expected)) fail(what + ": differs from upfirdn");
        if (!same_bits(copied, expected)) fail(what + ": its copy differs from upfirdn");
      }
    }
  }
  core::stream_filter_free(reused);
}

// The times of the outputs are k * step exactly: against long division of
// k * step by hand, in 32-bit digits, for steps down and up, and the count
// of outputs before a sample against a search one output at a time. Then
// each output, by its definition, from any window of held samples that
// contains its own, cut into runs of outputs anywhere.
void check_ratio_resampling() {
  namespace core = tolmaven::core;
  std::mt19937_64 rng(29);
  for (const double samples : {1.0, 0.5, 1 / 1.00005, 48000.3 / 44100, 0x1p-12 * 3, 1000.0 / 3,
                               0x1p20}) {
    const core::SampleTime step = core::sample_time(samples);
    if (std::ldexp(static_cast<double>(step.fraction), -64) + static_cast<double>(step.whole) !=
        samples) {
      fail("ratio: the step is not the double it was given");
    }
    core::SampleTime t{0, 0};
    for (std::uint64_t k = 0; k < 5000; ++k) {
      const core::SampleTime direct = core::output_time(step, k);
      if (direct.whole != t.whole || direct.fraction != t.fraction) {
        fail("ratio: output_time() differs from the sum of steps at k = " + std::to_string(k));
        break;
      }
      t.fraction += step.fraction;
      t.whole += step.whole + (t.fraction < step.fraction);
    }
    // Far out, k * fraction's high word by 32-bit digits.
    const std::uint64_t k = (std::uint64_t(1) << 40) + 12345;
    const std::uint64_t f_lo = step.fraction & 0xffffffffu, f_hi = step.fraction >> 32;
    const std::uint64_t k_lo = k & 0xffffffffu, k_hi = k >> 32;
    const std::uint64_t middle = ((f_lo * k_lo) >> 32) + (f_hi * k_lo & 0xffffffffu) +
                                 (f_lo * k_hi & 0xffffffffu);
    const std::uint64_t high = f_hi * k_hi + (f_hi * k_lo >> 32) + (f_lo * k_hi >> 32) +
                               (middle >> 32);
    const core::SampleTime far = core::output_time(step, k);
    if (far.whole != step.whole * k + high || far.fraction != step.fraction * k) {
      fail("ratio: output_time() far out");
    }
    for (const std::uint64_t n : {0, 1, 2, 7, 1000, 4097}) {
      std::uint64_t count = 0;
      while (core::output_time(step, count).whole < n) ++count;
      if (core::outputs_before(step, n) != count) fail("ratio: outputs_before() miscounts");
    }
  }
  const std::size_t width = 12;
  const unsigned bits = 3;
  const Doubles bank = spread(width * ((1u << bits) + 1), rng);
  const core::InterpolatorBank b{bank.data(), width, bits};
  for (const double samples : {0.37, 1 / 1.00005, 2.7}) {
    const core::SampleTime step = core::sample_time(samples);
    for (const bool xc : {false, true}) {
      const std::size_t n = 400, E = xc ? 2 : 1;
      const Doubles x = spread(n * E, rng);
      const std::size_t total = core::outputs_before(step, n);
      // Each output by its definition, samples outside x zero.
      Doubles expected;
      for (std::size_t k = 0; k < total; ++k) {
        const core::SampleTime t = core::output_time(step, k);
        const std::size_t p = t.fraction >> (64 - bits);
        const double w = std::ldexp(static_cast<double>(t.fraction << bits), -64);
        for (std::size_t part = 0; part < E; ++part) {
          double a[2] = {0.0, 0.0}, c[2] = {0.0, 0.0};
          for (std::size_t j = 0; j < width; ++j) {
            const std::int64_t s = static_cast<std::int64_t>(t.whole) -
                                   static_cast<std::int64_t>(width / 2) + 1 +
                                   static_cast<std::int64_t>(j);
            const double v = s >= 0 && s < static_cast<std::int64_t>(n) ? x[s * E + part] : 0.0;
            a[j % 2] = a[j % 2] + bank[p * width + j] * v;
            c[j % 2] = c[j % 2] + bank[(p + 1) * width + j] * v;
          }
          const double sa = a[0] + a[1], sc = c[0] + c[1];
          expected.push_back(sa + w * (sc - sa));
        }
      }
      Output whole(total * E);
      core::resample_at_ratio(b, step, x.data(), 0, n, xc, 0, total, whole.data());
      whole.check("ratio: whole");
      if (!same_bits(whole.values(), expected)) fail("ratio: differs from its definition");
      // Runs of outputs, each from the least window that holds its samples.
      Doubles runs;
      for (std::size_t first = 0; first < total;) {
        const std::size_t count = std::min<std::size_t>(total - first, 1 + rng() % 40);
        const std::int64_t lo = std::max<std::int64_t>(0, core::first_sample(step, width, first));
        const std::int64_t hi = std::min<std::int64_t>(
            n, core::first_sample(step, width, first + count - 1) + static_cast<std::int64_t>(width));
        Output y(count * E);
        core::resample_at_ratio(b, step, x.data() + lo * E, lo, hi - lo, xc, first, count,
                                y.data());
        y.check("ratio: runs");
        const Doubles v = y.values();
        runs.insert(runs.end(), v.begin(), v.end());
        first += count;
      }
      if (!same_bits(runs, expected)) fail("ratio: runs from windows differ from the whole");
    }
  }
}

// Sums of sinusoids: within 1e-12 of their exact values at sample numbers
// near 2^48, where the product of a frequency and the sample number of an
// anchor takes more bits than a double holds (the frequencies are
// numerators over 2^30, so that the reference's turns are exact in integer
// arithmetic modulo 2^30), and the same bits for any cutting into ranges.
void check_sinusoid_sums() {
  namespace ch = tolmaven::channel;
  const std::int64_t numerator[] = {1048573, -765433, 3, 0};
  const std::int64_t denominator = std::int64_t(1) << 30;
  const double amplitude[] = {0.5, 0.25, 0.125, 1.0};
  double frequency[4];
  for (int i = 0; i < 4; ++i) frequency[i] = std::ldexp(static_cast<double>(numerator[i]), -30);
  const double phase[] = {0.3, -2.0, 1.0, 0.7};
  const ch::Sinusoids s{amplitude, frequency, phase, 4};
  const std::int64_t first = (std::int64_t(1) << 48) + 12345;
  const std::size_t n = 5000;
  Doubles scratch(16), whole(2 * n);
  ch::sinusoid_sum(s, first, n, scratch.data(), whole.data());
  double worst = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    const std::int64_t t = first + static_cast<std::int64_t>(k);
    double re = 0.0, im = 0.0;
    for (std::size_t i = 0; i < 4; ++i) {
      const std::int64_t a = (numerator[i] % denominator + denominator) % denominator;
      const std::int64_t r = (a * (t % denominator)) % denominator;
      const double angle = 2.0 * 3.14159265358979323846 * static_cast<double>(r) / denominator + phase[i];
      re += amplitude[i] * std::cos(angle);
      im += amplitude[i] * std::sin(angle);
    }
    worst = std::max(worst, std::hypot(whole[2 * k] - re, whole[2 * k + 1] - im));
  }
  if (!(worst <= 1e-12 * 1.875)) fail("sinusoid sums: off their exact values by " + std::to_string(worst));
  std::mt19937_64 rng(29);
  for (int trial = 0; trial < 20; ++trial) {
    Doubles pieces(2 * n);
    for (std::size_t at = 0; at < n;) {
      const std::size_t size = std::min<std::size_t>(n - at, rng() % 3000);
      ch::sinusoid_sum(s, first + static_cast<std::int64_t>(at), size, scratch.data(),
                       pieces.data() + 2 * at);
      at += size;
    }
    if (!same_bits(pieces, whole)) fail("sinusoid sums: a cutting changes the bits");
  }
}

// Interpolation at drifting times: outputs computed from windows that
// hold only the samples they need give the bits of the whole signal's,
// and the counts agree: every ready output takes only samples that have
// arrived, and the next one would take one more.
void check_drifting_interpolation() {
  namespace ch = tolmaven::channel;
  std::mt19937_64 rng(31);
  const std::size_t half = 5, phases = 16, n = 3000;
  const Doubles bank = spread((phases + 1) * 2 * half, rng);
  const ch::InterpolatorBank rows{bank.data(), phases};
  const double ppms[] = {100.0, -250.0, 1e5, 0.0};
  for (const double ppm : ppms) {
    for (const bool is_complex : {false, true}) {
      const ch::DriftingTimes times{1.0 / (1.0 + ppm * 1e-6) - 1.0, 2.3, half};
      const std::size_t parts = is_complex ? 2 : 1;
      const Doubles x = spread(n * parts, rng);
      const std::size_t outputs = static_cast<std::size_t>(ch::outputs_of(times, n));
      Doubles whole(outputs * parts);
      ch::interpolate(times, rows, x.data(), 0, n, is_complex, 0, outputs, whole.data());
      Doubles pieces(outputs * parts);
      std::int64_t done = 0;
      for (std::int64_t arrived = 0; arrived <= static_cast<std::int64_t>(n);) {
        const std::int64_t ready = arrived == static_cast<std::int64_t>(n)
                                       ? static_cast<std::int64_t>(outputs)
                                       : ch::outputs_ready(times, arrived);
        if (ready < done || ready > ch::outputs_of(times, arrived)) {
          fail("drifting interpolation: the ready outputs go back or past the signal");
        }
        if (ready > done) {
          const std::int64_t from =
              std::max<std::int64_t>(0, ch::base_sample(times, done) - static_cast<std::int64_t>(half) + 1);
          const std::int64_t to = std::min<std::int64_t>(arrived, ch::base_sample(times, ready - 1) +
                                                                      static_cast<std::int64_t>(half) + 1);
          if (arrived < static_cast<std::int64_t>(n) &&
              ch::base_sample(times, ready - 1) + static_cast<std::int64_t>(half) >= arrived) {
            fail("drifting interpolation: a ready output takes a sample yet to come");
          }
          ch::interpolate(times, rows, x.data() + from * parts, from,
                          static_cast<std::size_t>(to - from), is_complex, done,
                          static_cast<std::size_t>(ready - done), pieces.data() + done * parts);
        }
        if (arrived < static_cast<std::int64_t>(n) && ready < ch::outputs_of(times, arrived) &&
            ch::base_sample(times, ready) + static_cast<std::int64_t>(half) < arrived) {
          fail("drifting interpolation: an output complete was not ready");
        }
        done = ready;
        if (arrived == static_cast<std::int64_t>(n)) break;
        arrived = std::min<std::int64_t>(n, arrived + static_cast<std::int64_t>(rng() % 400));
      }
      if (!same_bits(pieces, whole)) {
        fail("drifting interpolation at " + std::to_string(ppm) + " ppm: windows change the bits");
      }
    }
  }
}

}  // namespace

int main() {
  std::size_t count = 0;
  const Variant* const* supported = tolmaven::core::supported_variants(count);
  const std::vector<const Variant*> variants(supported, supported + count);
  std::printf("builds of the kernels on this processor:");
  for (const Variant* v : variants) std::printf(" %s", v->name);
  std::printf(" (calls use %s)\n", tolmaven::core::active_variant().name);

  std::mt19937_64 rng(20250702);
  std::vector<Doubles> times;
  for (const double alpha : {0.0, 0.22, 0.25, 0.35, 0.5, 1.0}) {
    for (const double T : {1.0, 4.0, 8.0, 21.0}) times.push_back(pulse_times(alpha, T, rng));
  }
  const struct {
    PulseKernel Variant::*kernel;
    const char* name;
  } pulses[] = {{&Variant::rcosine, "rcosine"},
                {&Variant::sqrtrcosine, "sqrtrcosine"},
                {&Variant::accurate_rcosine, "accurate rcosine"},
                {&Variant::accurate_sqrtrcosine, "accurate sqrtrcosine"}};
  for (const auto& p : pulses) {
    std::vector<Doubles> expected;
    for (const Variant* v : variants) check_pulse(*v, p.kernel, p.name, times, expected);
  }
  check_sinc(variants);
  check_upfirdn(variants);
  check_stream_filter();
  check_ratio_resampling();
  check_sinusoid_sums();
  check_drifting_interpolation();
  if (failures > 0) {
    std::fprintf(stderr, "%d checks failed\n", failures);
    return 1;
  }
  std::printf("every build gives the same bits as the scalar forms\n");
  std::printf("the stateful filter gives upfirdn's bits for every cutting\n");
  std::printf("the channel's sinusoids and interpolation give the same bits for every cutting\n");
  return 0;
}
