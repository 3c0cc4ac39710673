// Native helpers for the benchmarks, compiled by bench/run.R against the
// installed package: its public header and its shared library.
#include <tolmaven.h>

#include <algorithm>
#include <cmath>

// conv() is offered to native code only; this is how a package linking to
// tolmaven reaches it.
// [[Rcpp::export]]
Rcpp::NumericVector conv_native(Rcpp::NumericVector x, Rcpp::NumericVector h) {
  return conv(x, h);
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
