// The routines on R vectors that tolmaven registers for other packages.
#include "strict_fp.h"  // first: the floating-point rules for all that follows
#include <tolmaven/linked.h>

#include <cstdio>
#include <exception>

#include "callables.h"
#include "r_functions.h"

namespace tolmaven {
namespace callable {
namespace {

// work()'s result; its exception's message as a character vector; or R's
// error or interrupt resumed once the handles in work() are gone. Nothing
// here has a destructor, so the resumed jump skips none.
template <typename Work>
SEXP guarded(Work work) {
  SEXP token = nullptr;
  char refused[512] = "c++ exception (unknown reason)";
  try {
    return work();
  } catch (Rcpp::LongjumpException& e) {
    token = e.token;
  } catch (std::exception& e) {
    std::snprintf(refused, sizeof refused, "%s", e.what());
  } catch (...) {
  }
  if (token != nullptr) Rcpp::internal::resumeJump(token);
  return Rf_mkString(refused);
}

}  // namespace

SEXP rcosine(SEXP t, SEXP alpha, SEXP T) {
  return guarded([&] { return ::rcosine(t, alpha, T); });
}

SEXP sqrtrcosine(SEXP t, SEXP alpha, SEXP T) {
  return guarded([&] { return ::sqrtrcosine(t, alpha, T); });
}

SEXP sinc(SEXP x) {
  return guarded([&] { return ::sinc(x); });
}

SEXP conv(SEXP x, SEXP h) {
  return guarded([&] { return ::conv(x, h); });
}

SEXP upfirdn(SEXP x, SEXP h, int up, int down) {
  return guarded([&] { return native::upfirdn(x, h, up, down); });
}

SEXP demonstration_list(void) {
  return guarded([] { return ::rcpp_hello(); });
}

SEXP conv_by(SEXP x, SEXP h, int method) {
  return guarded([&] { return native::conv_by(x, h, method); });
}

SEXP upfirdn_by(SEXP x, SEXP h, int up, int down, int method) {
  return guarded([&] { return native::upfirdn_by(x, h, up, down, method); });
}

}  // namespace callable
}  // namespace tolmaven
