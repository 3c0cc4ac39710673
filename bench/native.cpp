// Native helpers for the benchmarks, compiled by bench/run.R against the
// installed package: its public header and its shared library.
#include <tolmaven.h>

#include <cmath>

// conv() is offered to native code only; this is how a package linking to
// tolmaven reaches it.
// [[Rcpp::export]]
Rcpp::NumericVector conv_native(Rcpp::NumericVector x, Rcpp::NumericVector h) {
  return conv(x, h);
}

// The libm floors: only the sin and cos calls a kernel cannot avoid, over
// arguments computed beforehand, into buffers allocated once by the caller.

// [[Rcpp::export]]
void sin_floor(Rcpp::NumericVector args, Rcpp::NumericVector out) {
  const R_xlen_t n = args.size();
  const double* a = args.begin();
  double* s = out.begin();
  for (R_xlen_t i = 0; i < n; ++i) s[i] = std::sin(a[i]);
}

// [[Rcpp::export]]
void sin_cos_floor(Rcpp::NumericVector sin_args, Rcpp::NumericVector cos_args,
                   Rcpp::NumericVector sin_out, Rcpp::NumericVector cos_out) {
  const R_xlen_t n = sin_args.size();
  const double* a = sin_args.begin();
  const double* b = cos_args.begin();
  double* s = sin_out.begin();
  double* c = cos_out.begin();
  for (R_xlen_t i = 0; i < n; ++i) {
    s[i] = std::sin(a[i]);
    c[i] = std::cos(b[i]);
  }
}
