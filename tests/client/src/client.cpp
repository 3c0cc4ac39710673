// A .Call routine of another package that uses tolmaven's kernels: the
// header's wrappers fetch them with R_GetCCallable, so nothing is linked.
//
// What this harness alone covers, of the three that test the C++ API: a
// real package built by R CMD INSTALL from `LinkingTo: Rcpp, tolmaven` and
// `Imports: tolmaven`, its own routine registration, and a call from its
// namespace. Every wrapper of the headers is tested through the sourceCpp()
// client (tests/testthat/fixtures/api-client.cpp); linking against
// tolmaven's library, the headers without Rcpp and a program that embeds
// R, through the native test program (tests/native).
#include <tolmaven.h>

#include <R_ext/Rdynload.h>

extern "C" SEXP convclient_conv(SEXP x, SEXP h) {
  BEGIN_RCPP
  return tolmaven::conv(Rcpp::NumericVector(x), Rcpp::NumericVector(h));
  END_RCPP
}

static const R_CallMethodDef entries[] = {
    {"convclient_conv", (DL_FUNC) &convclient_conv, 2}, {NULL, NULL, 0}};

extern "C" void R_init_convclient(DllInfo* dll) {
  R_registerRoutines(dll, NULL, entries, NULL, NULL);
  R_useDynamicSymbols(dll, FALSE);
}
