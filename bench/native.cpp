// Native helpers for the benchmarks, compiled by bench/run.R against the
// installed package: its public header and its shared library.
#include <tolmaven.h>
#include <tolmaven/linked.h>

#include <algorithm>
#include <cmath>

// The package's own huge-page advice, for result_pages_advised().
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

// upfirdn through the Rcpp function, as a package linking to tolmaven
// calls it.
// [[Rcpp::export]]
Rcpp::NumericVector upfirdn_native(Rcpp::NumericVector x, Rcpp::NumericVector h,
                                   int up, int down) {
  return tolmaven::upfirdn(x, h, up, down);
}

// The machine's peak for separate multiplies and adds at a vector width of
// 4 or 8 doubles, compiled as conv's vector loops are (AVX2 for 4 lanes
// and AVX-512 for 8 where the processor has them, else the baseline): six
// independent chains of vector multiplies and six of vector adds, all in
// registers, enough to cover each unit's latency. Each iteration makes 6
// * lanes multiplies and as many adds, 6 * lanes multiply-adds' worth. The
// loop counts in an integer: a double counter would put a seventh add on
// the adders each iteration and hold the loop to 7/6 of its time.
namespace {
typedef double Lanes4 __attribute__((vector_size(4 * sizeof(double))));
typedef double Lanes8 __attribute__((vector_size(8 * sizeof(double))));

template <typename Lanes>
inline __attribute__((always_inline)) double peak_chains(long long iterations, double a, double b) {
  Lanes c = {}, d = {};
  for (unsigned i = 0; i < sizeof(Lanes) / sizeof(double); ++i) c[i] = a, d[i] = b;
  Lanes m0 = c, m1 = c + 1, m2 = c + 2, m3 = c + 3, m4 = c + 4, m5 = c + 5;
  Lanes s0 = d, s1 = d + 1, s2 = d + 2, s3 = d + 3, s4 = d + 4, s5 = d + 5;
  for (long long i = 0; i < iterations; ++i) {
    m0 = m0 * c; s0 = s0 + d; m1 = m1 * c; s1 = s1 + d;
    m2 = m2 * c; s2 = s2 + d; m3 = m3 * c; s3 = s3 + d;
    m4 = m4 * c; s4 = s4 + d; m5 = m5 * c; s5 = s5 + d;
  }
  const Lanes r = m0 + m1 + m2 + m3 + m4 + m5 + s0 + s1 + s2 + s3 + s4 + s5;
  double sum = 0;
  for (unsigned i = 0; i < sizeof(Lanes) / sizeof(double); ++i) sum += r[i];
  return sum;
}
}  // namespace

#if defined(__x86_64__) && defined(__GLIBC__)
__attribute__((target_clones("avx2", "default")))
#endif
double peak_loop4(long long iterations, double a, double b) {
  return peak_chains<Lanes4>(iterations, a, b);
}

#if defined(__x86_64__) && defined(__GLIBC__)
__attribute__((target_clones("avx512f", "default")))
#endif
double peak_loop8(long long iterations, double a, double b) {
  return peak_chains<Lanes8>(iterations, a, b);
}

// The peak loop doing `macs` multiply-adds at `lanes` doubles wide.
// [[Rcpp::export]]
double peak(double macs, int lanes) {
  const long long iterations = static_cast<long long>(std::ceil(macs / (6.0 * lanes)));
  return lanes == 8 ? peak_loop8(iterations, 1.0, 0.0) : peak_loop4(iterations, 1.0, 0.0);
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

// The system's part of a fresh result: n elements with the huge-page
// advice the package gives its large results, one element of each 4 KB
// page written, so that the system maps and zeroes every page.
// [[Rcpp::export]]
Rcpp::NumericVector result_pages_advised(R_xlen_t n) {
  Rcpp::NumericVector out(Rf_allocVector(REALSXP, n));
  tolmaven::core::advise_huge_pages(out.begin(), sizeof(double) * out.size());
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
