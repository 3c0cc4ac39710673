// The fetch of tolmaven's routine table under Rcpp's unwind protection:
// an R error while fetching (tolmaven cannot be loaded) reaches the caller
// as Rcpp::LongjumpException, which END_RCPP turns back into R's error
// once the C++ stack has been unwound. Used by the buffer functions of
// files that include Rcpp first, and always by the functions on Rcpp
// vectors (<tolmaven.h>); include those headers rather than this one.
#ifndef TOLMAVEN_BUFFERS_CONNECTION_RCPP_H
#define TOLMAVEN_BUFFERS_CONNECTION_RCPP_H

#ifndef Rcpp_hpp
#error "tolmaven/buffers/connection_rcpp.h needs Rcpp: include <Rcpp.h> or <tolmaven.h> first"
#endif

#include "connection.h"

namespace tolmaven {
namespace detail {

inline const Routines& routines_fetched_under_rcpp() {
  if (fetched_routines().load(std::memory_order_acquire) == nullptr) {
    Rcpp::unwindProtect(fetch_routines, nullptr);
  }
  return *fetched_routines().load(std::memory_order_acquire);
}

}  // namespace detail
}  // namespace tolmaven

#endif
