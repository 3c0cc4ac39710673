// The sums of products inside the receiver's loops: a real filter over a
// window of complex samples held as separate real and imaginary parts, and
// complex taps over the same, in a fixed order of four lanes: lane l sums
// the products j = l, l + 4, ... in ascending j, all n of them, and the
// lanes are added as (0 + 1) + (2 + 3). No sum waits on a chain of the
// last few products, which matters in loops whose every symbol waits on
// the last one's sum. The compiler's vector extensions give the same
// rounding as scalar code, so the sums have the same bits on every
// processor and build. Standard C++ and the compilers' vector extensions
// only.
#ifndef TOLMAVEN_CORE_LOOP_SUMS_H
#define TOLMAVEN_CORE_LOOP_SUMS_H

#include <cstddef>
#include <cstring>

namespace tolmaven {
namespace core {
namespace loop_sums {

// Two lanes: the width of SSE2 and NEON registers, so that every build
// keeps its sums in registers (wider vectors than the registers go through
// memory). A sum's four lanes are two of these: lanes 0 and 1, 2 and 3.
typedef double Duo __attribute__((vector_size(2 * sizeof(double))));

// Vectors pass by reference, which every instruction set passes alike.
inline void load(Duo& v, const double* p) { std::memcpy(&v, p, sizeof v); }
inline void store(double* p, const Duo& v) { std::memcpy(p, &v, sizeof v); }

// A sum of four lanes, (0 + 1) + (2 + 3).
struct Lanes {
  Duo low = {0.0, 0.0}, high = {0.0, 0.0};
  // Adds a times the four values at x, each to its lane.
  void add(const Duo& a_low, const Duo& a_high, const double* x) {
    Duo u, v;
    load(u, x);
    load(v, x + 2);
    low += a_low * u;
    high += a_high * v;
  }
  // The sum, once the last r < 4 products a[i] x[i] have gone to lanes
  // 0 .. r - 1.
  double sum(const double* a, const double* x, std::size_t r) const {
    double l0 = low[0], l1 = low[1], l2 = high[0];
    if (r > 0) l0 += a[0] * x[0];
    if (r > 1) l1 += a[1] * x[1];
    if (r > 2) l2 += a[2] * x[2];
    return (l0 + l1) + (l2 + high[1]);
  }
};

// The complex sum of the real taps h over the window (re, im), n long.
struct Pair {
  double re, im;
};

inline Pair filter(const double* h, const double* re, const double* im,
                   std::size_t n) {
  Lanes sr, si;
  std::size_t j = 0;
  for (; j + 4 <= n; j += 4) {
    Duo a, b;
    load(a, h + j);
    load(b, h + j + 2);
    sr.add(a, b, re + j);
    si.add(a, b, im + j);
  }
  const std::size_t r = n - j;
  return {sr.sum(h + j, re + j, r), si.sum(h + j, im + j, r)};
}

// Two such sums in one pass: taps g over window (re_g, im_g) and taps h
// over window (re_h, im_h), each the bits of filter() alone.
inline void filter_two(const double* g, const double* re_g, const double* im_g,
                       const double* h, const double* re_h, const double* im_h,
                       std::size_t n, Pair& out_g, Pair& out_h) {
  Lanes gr, gi, hr, hi;
  std::size_t j = 0;
  for (; j + 4 <= n; j += 4) {
    Duo a, b, c, d;
    load(a, g + j);
    load(b, g + j + 2);
    load(c, h + j);
    load(d, h + j + 2);
    gr.add(a, b, re_g + j);
    gi.add(a, b, im_g + j);
    hr.add(c, d, re_h + j);
    hi.add(c, d, im_h + j);
  }
  const std::size_t r = n - j;
  out_g = {gr.sum(g + j, re_g + j, r), gi.sum(g + j, im_g + j, r)};
  out_h = {hr.sum(h + j, re_h + j, r), hi.sum(h + j, im_h + j, r)};
}

// The complex taps (wr, wi) over the window (re, im): the four real sums
// sum(wr re), sum(wi im), sum(wr im), sum(wi re), each in the order above,
// then re = sum(wr re) - sum(wi im), im = sum(wr im) + sum(wi re).
inline Pair complex_filter(const double* wr, const double* wi, const double* re,
                           const double* im, std::size_t n) {
  Lanes rr, ii, ri, ir;
  std::size_t j = 0;
  for (; j + 4 <= n; j += 4) {
    Duo a, b, c, d;
    load(a, wr + j);
    load(b, wr + j + 2);
    load(c, wi + j);
    load(d, wi + j + 2);
    rr.add(a, b, re + j);
    ii.add(c, d, im + j);
    ri.add(a, b, im + j);
    ir.add(c, d, re + j);
  }
  const std::size_t r = n - j;
  return {rr.sum(wr + j, re + j, r) - ii.sum(wi + j, im + j, r),
          ri.sum(wr + j, im + j, r) + ir.sum(wi + j, re + j, r)};
}

// w += c conj(x) over n taps, c = (a, b), x = (re, im):
// wr += a re + b im, wi += b re - a im.
inline void add_conjugate(double* wr, double* wi, const double* re,
                          const double* im, std::size_t n, double a, double b) {
  const Duo qa = {a, a}, qb = {b, b};
  std::size_t j = 0;
  for (; j + 2 <= n; j += 2) {
    Duo x, y, u, v;
    load(x, re + j);
    load(y, im + j);
    load(u, wr + j);
    load(v, wi + j);
    u += qa * x + qb * y;
    v += qb * x - qa * y;
    store(wr + j, u);
    store(wi + j, v);
  }
  for (; j < n; ++j) {
    wr[j] += a * re[j] + b * im[j];
    wi[j] += b * re[j] - a * im[j];
  }
}

// sum(re^2 + im^2) over n samples, in the order above.
inline double energy(const double* re, const double* im, std::size_t n) {
  Lanes s;
  std::size_t j = 0;
  for (; j + 4 <= n; j += 4) {
    Duo x, y, u, v;
    load(x, re + j);
    load(y, im + j);
    load(u, re + j + 2);
    load(v, im + j + 2);
    s.low += x * x + y * y;
    s.high += u * u + v * v;
  }
  double l[4] = {s.low[0], s.low[1], s.high[0], s.high[1]};
  for (std::size_t i = 0; j + i < n; ++i) l[i] += re[j + i] * re[j + i] + im[j + i] * im[j + i];
  return (l[0] + l[1]) + (l[2] + l[3]);
}

}  // namespace loop_sums
}  // namespace core
}  // namespace tolmaven

#endif
