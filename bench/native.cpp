// Native helpers for the benchmarks, compiled by bench/run.R against the
// installed package: its public header and its shared library.
#include <tolmaven.h>
#include <tolmaven/linked.h>

#include <algorithm>
#include <cmath>

// The package's own advice on results' pages, for result_pages_advised().
#include "core/page_advice.cpp"

// conv() is offered to native code only; this is how a package linking to
// tolmaven reaches it.
// [[Rcpp::export]]
Rcpp::NumericVector conv_native(Rcpp::NumericVector x, Rcpp::NumericVector h) {
  return conv(x, h);
}

// The conv kernel alone: the buffer function into a result allocated once.
// [[Rcpp::export]]
void conv_kernel(Rcpp::NumericVector x, Rcpp::NumericVector h,
                 Rcpp::NumericVector out) {
  tolmaven::conv(x.begin(), x.size(), h.begin(), h.size(), 0, out.size(),
                 out.begin());
}

// The square-root raised-cosine kernel alone: the buffer function into a
// result allocated once.
// [[Rcpp::export]]
void sqrtrcosine_kernel(Rcpp::NumericVector t, double alpha, double T,
                        Rcpp::NumericVector out) {
  tolmaven::sqrtrcosine(t.begin(), t.size(), alpha, T, out.begin());
}

// The upfirdn kernel alone: the buffer function into a result allocated
// once.
// [[Rcpp::export]]
void upfirdn_kernel(Rcpp::NumericVector x, Rcpp::NumericVector h, double up,
                    double down, Rcpp::NumericVector out) {
  tolmaven::upfirdn(x.begin(), x.size(), h.begin(), h.size(),
                    static_cast<std::size_t>(up), static_cast<std::size_t>(down), 0,
                    out.size(), out.begin());
}

// The same for a complex signal and real taps.
// [[Rcpp::export]]
void upfirdn_kernel_complex(Rcpp::ComplexVector x, Rcpp::NumericVector h, double up,
                            double down, Rcpp::ComplexVector out) {
  tolmaven::upfirdn(reinterpret_cast<const std::complex<double>*>(x.begin()), x.size(),
                    h.begin(), h.size(), static_cast<std::size_t>(up),
                    static_cast<std::size_t>(down), 0, out.size(),
                    reinterpret_cast<std::complex<double>*>(out.begin()));
}

// upfirdn through the Rcpp function, as a package linking to tolmaven
// calls it.
// [[Rcpp::export]]
Rcpp::NumericVector upfirdn_native(Rcpp::NumericVector x, Rcpp::NumericVector h,
                                   int up, int down) {
  return tolmaven::upfirdn(x, h, up, down);
}

// The machine's peak for separate multiplies and adds at a vector width of
// 4 or 8 doubles, compiled as conv's vector loops are (AVX2 for 4 lanes
// and AVX-512 for 8 where the processor has them, else the baseline):
// Chains independent chains of vector multiplies and as many of vector
// adds, all in registers, so that every multiplier and adder has work
// while the others' results are in flight. Each iteration makes Chains *
// lanes multiplies and as many adds, Chains * lanes multiply-adds' worth.
// The loop counts in an integer: a double counter would put one more add
// on the adders each iteration.
//
// The chains are as many as the registers hold: with the two operands,
// 2 * 7 + 2 = 16, all of AVX2's, at 4 lanes, and 2 * 14 + 2 = 30 of
// AVX-512's 32 at 8. One more chain at 4 lanes spills; at 8 lanes, 15
// chains time as 14 (the bench's check that adding chains no longer
// raises the rate), and 12 reached about 0.99 of it on the machine of
// bench/README.md (AMD EPYC, family 26), 10 about 0.96 and the 6 of the
// earlier loop about 0.73.
namespace {
typedef double Lanes4 __attribute__((vector_size(4 * sizeof(double))));
typedef double Lanes8 __attribute__((vector_size(8 * sizeof(double))));

template <typename Lanes, int Chains>
inline __attribute__((always_inline)) double peak_chains(long long iterations, double a, double b) {
  constexpr unsigned lanes = sizeof(Lanes) / sizeof(double);
  Lanes c = {}, d = {};
  for (unsigned i = 0; i < lanes; ++i) c[i] = a, d[i] = b;
  Lanes m[Chains], s[Chains];
#pragma GCC unroll 16
  for (int k = 0; k < Chains; ++k) m[k] = c + k, s[k] = d + k;
  for (long long i = 0; i < iterations; ++i) {
#pragma GCC unroll 16
    for (int k = 0; k < Chains; ++k) {
      m[k] = m[k] * c;
      s[k] = s[k] + d;
    }
  }
  Lanes r = {};
#pragma GCC unroll 16
  for (int k = 0; k < Chains; ++k) r = r + m[k] + s[k];
  double sum = 0;
  for (unsigned i = 0; i < lanes; ++i) sum += r[i];
  return sum;
}
}  // namespace

constexpr int kPeakChains4 = 7;
constexpr int kPeakChains8 = 14;

#if defined(__x86_64__) && defined(__GLIBC__)
__attribute__((target_clones("avx2", "default")))
#endif
double peak_loop4(long long iterations, double a, double b, bool more_chains) {
  return more_chains ? peak_chains<Lanes4, kPeakChains4 + 1>(iterations, a, b)
                     : peak_chains<Lanes4, kPeakChains4>(iterations, a, b);
}

#if defined(__x86_64__) && defined(__GLIBC__)
__attribute__((target_clones("avx512f", "default")))
#endif
double peak_loop8(long long iterations, double a, double b, bool more_chains) {
  return more_chains ? peak_chains<Lanes8, kPeakChains8 + 1>(iterations, a, b)
                     : peak_chains<Lanes8, kPeakChains8>(iterations, a, b);
}

// The peak loop doing `macs` multiply-adds at `lanes` doubles wide, with
// one chain more than its own where `more_chains` is set.
// [[Rcpp::export]]
double peak(double macs, int lanes, bool more_chains = false) {
  const int chains = (lanes == 8 ? kPeakChains8 : kPeakChains4) + (more_chains ? 1 : 0);
  const long long iterations = static_cast<long long>(std::ceil(macs / (double(chains) * lanes)));
  return lanes == 8 ? peak_loop8(iterations, 1.0, 0.0, more_chains)
                    : peak_loop4(iterations, 1.0, 0.0, more_chains);
}

// The libm floors: only the sin and cos calls a kernel cannot avoid, over
// arguments computed beforehand, into buffers allocated once by the caller.
// The *_fresh variants also allocate a result of n elements through R, as
// the kernel must, and write each element once; the sines go into it.

namespace {

void sines(const double* a, double* s, R_xlen_t n) {
  for (R_xlen_t i = 0; i < n; ++i) s[i] = std::sin(a[i]);
}

void sines_cosines(const double* a, const double* b, double* s, double* c,
                   R_xlen_t n) {
  for (R_xlen_t i = 0; i < n; ++i) {
    s[i] = std::sin(a[i]);
    c[i] = std::cos(b[i]);
  }
}

// A result of n elements, unfilled; the elements after the first k are
// set to zero so that every one of them is written once.
Rcpp::NumericVector fresh_result(R_xlen_t n, R_xlen_t k) {
  Rcpp::NumericVector out(Rf_allocVector(REALSXP, n));
  std::fill(out.begin() + k, out.end(), 0.0);
  return out;
}

}  // namespace

// [[Rcpp::export]]
void sin_floor(Rcpp::NumericVector args, Rcpp::NumericVector out) {
  sines(args.begin(), out.begin(), args.size());
}

// [[Rcpp::export]]
Rcpp::NumericVector sin_floor_fresh(R_xlen_t n, Rcpp::NumericVector args) {
  Rcpp::NumericVector out = fresh_result(n, args.size());
  sines(args.begin(), out.begin(), args.size());
  return out;
}

// [[Rcpp::export]]
void sin_cos_floor(Rcpp::NumericVector sin_args, Rcpp::NumericVector cos_args,
                   Rcpp::NumericVector sin_out, Rcpp::NumericVector cos_out) {
  sines_cosines(sin_args.begin(), cos_args.begin(), sin_out.begin(),
                cos_out.begin(), sin_args.size());
}

// [[Rcpp::export]]
Rcpp::NumericVector sin_cos_floor_fresh(R_xlen_t n, Rcpp::NumericVector sin_args,
                                        Rcpp::NumericVector cos_args,
                                        Rcpp::NumericVector cos_out) {
  Rcpp::NumericVector out = fresh_result(n, sin_args.size());
  sines_cosines(sin_args.begin(), cos_args.begin(), out.begin(),
                cos_out.begin(), sin_args.size());
  return out;
}

// The sum of x's elements: the floor of any kernel that reads x once.
// [[Rcpp::export]]
double read_floor(Rcpp::NumericVector x) {
  double sum = 0.0;
  for (double v : x) sum += v;
  return sum;
}

// A result of n elements allocated through R and written once: what every
// call that returns a new vector of n doubles cannot avoid.
// [[Rcpp::export]]
Rcpp::NumericVector result_floor(R_xlen_t n) { return fresh_result(n, 0); }

// The system's part of a fresh result: n elements with the advice the
// package gives its large results' pages, one element of each 4 KB page
// written, so that the system has mapped and zeroed every page.
// [[Rcpp::export]]
Rcpp::NumericVector result_pages_advised(R_xlen_t n) {
  Rcpp::NumericVector out(Rf_allocVector(REALSXP, n));
  tolmaven::core::advise_result_pages(out.begin(), sizeof(double) * out.size());
  for (R_xlen_t i = 0; i < n; i += 4096 / sizeof(double)) out[i] = 0.0;
  return out;
}

// The C++ API's stateful filter over a complex signal in blocks of `block`
// samples, each block's outputs written after the last block's: what a
// C++ consumer of a stream gets.
// [[Rcpp::export]]
Rcpp::ComplexVector stream_native(Rcpp::NumericVector h, Rcpp::ComplexVector x,
                                  int up, int block) {
  tolmaven::UpfirdnFilter filter(h.begin(), h.size(), up, 1,
                                 tolmaven::Samples::complex);
  const std::size_t n = x.size();
  Rcpp::ComplexVector y(Rcpp::no_init(tolmaven::upfirdn_length(n, h.size(), up, 1)));
  const auto* in = reinterpret_cast<const std::complex<double>*>(x.begin());
  auto* out = reinterpret_cast<std::complex<double>*>(y.begin());
  for (std::size_t i = 0; i < n; i += block) {
    const std::size_t size = std::min<std::size_t>(block, n - i);
    const std::size_t count = filter.outputs(size);
    if (!filter.block(in + i, size, out)) Rcpp::stop("the filter refused a block");
    out += count;
  }
  filter.flush(out);
  return y;
}
