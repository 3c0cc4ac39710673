// The .Call routines of the channel models over core/sinusoid_sums.h and
// core/rate_offset_interpolation.h, called by R code (R/channel.R) that
// has checked their arguments. They hold no C++ object across a call into
// R, so R's errors and interrupts (between ranges of samples) may jump out
// of them freely; scratch memory comes from R_alloc, which R reclaims
// either way.
#include "core/strict_fp.h"  // first: the floating-point rules for all that follows

#include <Rinternals.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/rate_offset_interpolation.h"
#include "core/sinusoid_sums.h"

namespace {

namespace ch = tolmaven::channel;

// Samples per range of a sum of sinusoids: four anchors' worth, and a
// range starts on a multiple of it, so that no range steps far from an
// anchor. One path's sinusoids over a range take well under a millisecond.
constexpr std::int64_t kSumRange = 4 * ch::kAnchorSpacing;

// Multiply-adds of the interpolator between checks for an interrupt.
constexpr std::size_t kInterpolationWork = std::size_t(1) << 22;

// The samples of x, double or complex, as doubles (interleaved for
// complex).
const double* samples_of(SEXP x) {
  return TYPEOF(x) == CPLXSXP ? reinterpret_cast<const double*>(COMPLEX(x))
                              : REAL(x);
}

std::int64_t whole(SEXP v) { return static_cast<std::int64_t>(Rf_asReal(v)); }

// The sinusoids of every path: list(amplitude, frequency, phase, starts),
// path p's sinusoids being those from starts[p] to starts[p + 1] - 1.
struct PathSinusoids {
  const double* amplitude;
  const double* frequency;
  const double* phase;
  const int* starts;
  int paths;
  std::size_t most;  // the most sinusoids of one path

  explicit PathSinusoids(SEXP s)
      : amplitude(REAL(VECTOR_ELT(s, 0))), frequency(REAL(VECTOR_ELT(s, 1))),
        phase(REAL(VECTOR_ELT(s, 2))), starts(INTEGER(VECTOR_ELT(s, 3))),
        paths(static_cast<int>(XLENGTH(VECTOR_ELT(s, 3))) - 1), most(0) {
    for (int p = 0; p < paths; ++p) {
      most = std::max(most, static_cast<std::size_t>(starts[p + 1] - starts[p]));
    }
  }

  ch::Sinusoids of(int p) const {
    const int from = starts[p];
    return ch::Sinusoids{amplitude + from, frequency + from, phase + from,
                         static_cast<std::size_t>(starts[p + 1] - from)};
  }
};

// work(p, from, count, gains) for every path p over the samples first,
// ..., first + count - 1 in ranges, with the path's gains there; an
// interrupt may stop it between two.
template <typename Work>
void by_ranges(const PathSinusoids& s, std::int64_t first, std::int64_t count,
               Work work) {
  double* scratch = reinterpret_cast<double*>(R_alloc(4 * std::max<std::size_t>(1, s.most), sizeof(double)));
  double* gains = reinterpret_cast<double*>(R_alloc(2 * kSumRange, sizeof(double)));
  const std::int64_t end = first + count;
  bool started = false;
  for (std::int64_t from = first; from < end;) {
    const std::int64_t to = std::min(end, (from / kSumRange + 1) * kSumRange);
    for (int p = 0; p < s.paths; ++p) {
      if (started) R_CheckUserInterrupt();
      started = true;
      ch::sinusoid_sum(s.of(p), from, static_cast<std::size_t>(to - from), scratch, gains);
      work(p, from - first, static_cast<std::size_t>(to - from), gains);
    }
    from = to;
  }
}

}  // namespace

extern "C" {

// The gains of every path at samples first, ..., first + count - 1: a
// complex matrix of one column per path.
SEXP tolmaven_path_gains(SEXP sinusoids, SEXP first, SEXP count) {
  const PathSinusoids s(sinusoids);
  const std::int64_t n = whole(count);
  SEXP out = PROTECT(Rf_allocMatrix(CPLXSXP, static_cast<int>(n), s.paths));
  double* values = reinterpret_cast<double*>(COMPLEX(out));
  by_ranges(s, whole(first), n, [&](int p, std::int64_t at, std::size_t size,
                                    const double* gains) {
    std::copy(gains, gains + 2 * size, values + 2 * (p * n + at));
  });
  UNPROTECT(1);
  return out;
}

// The sum over paths p of gain_p[n] z[[p]][n], n = first, ..., first +
// length - 1: the list z holds one real or complex vector per path, all of
// one length.
SEXP tolmaven_faded_sum(SEXP z, SEXP sinusoids, SEXP first) {
  const PathSinusoids s(sinusoids);
  if (TYPEOF(z) != VECSXP || XLENGTH(z) != s.paths) Rf_error("faded sum: bad paths");
  const R_xlen_t n = s.paths > 0 ? XLENGTH(VECTOR_ELT(z, 0)) : 0;
  for (int p = 0; p < s.paths; ++p) {
    SEXP path = VECTOR_ELT(z, p);
    if ((TYPEOF(path) != REALSXP && TYPEOF(path) != CPLXSXP) || XLENGTH(path) != n) {
      Rf_error("faded sum: bad path %d", p + 1);
    }
  }
  SEXP out = PROTECT(Rf_allocVector(CPLXSXP, n));
  double* sum = reinterpret_cast<double*>(COMPLEX(out));
  std::fill(sum, sum + 2 * n, 0.0);
  by_ranges(s, whole(first), n, [&](int p, std::int64_t at, std::size_t size,
                                    const double* gains) {
    SEXP path = VECTOR_ELT(z, p);
    const bool is_complex = TYPEOF(path) == CPLXSXP;
    ch::add_products(gains, samples_of(path) + (is_complex ? 2 * at : at),
                     is_complex, size, sum + 2 * at);
  });
  UNPROTECT(1);
  return out;
}

// c(ready, all, needed) for the drifting times c(drift, delay, K, L)
// after `inputs` samples: the outputs those complete, the outputs of a
// signal that ends there, and the first sample that output `emitted`
// takes.
SEXP tolmaven_interpolation_counts(SEXP times, SEXP inputs, SEXP emitted) {
  const double* t = REAL(times);
  const ch::DriftingTimes drifting{t[0], t[1], static_cast<std::size_t>(t[2])};
  const std::int64_t n = whole(inputs);
  SEXP out = Rf_allocVector(REALSXP, 3);
  REAL(out)[0] = static_cast<double>(ch::outputs_ready(drifting, n));
  REAL(out)[1] = static_cast<double>(ch::outputs_of(drifting, n));
  REAL(out)[2] = static_cast<double>(ch::base_sample(drifting, whole(emitted)) -
                                     static_cast<std::int64_t>(drifting.half) + 1);
  return out;
}

// Outputs first, ..., first + count - 1 of the drifting times c(drift,
// delay, K, L) with the bank's taps, from the signal's samples held in x
// (double or complex), x[1] being sample `origin`.
SEXP tolmaven_interpolate_range(SEXP x, SEXP origin, SEXP bank, SEXP times,
                                SEXP first, SEXP count) {
  const double* t = REAL(times);
  const ch::DriftingTimes drifting{t[0], t[1], static_cast<std::size_t>(t[2])};
  const ch::InterpolatorBank rows{REAL(bank), static_cast<std::size_t>(t[3])};
  if (XLENGTH(bank) != static_cast<R_xlen_t>((rows.phases + 1) * 2 * drifting.half)) {
    Rf_error("interpolation: the bank does not match its times");
  }
  const bool is_complex = TYPEOF(x) == CPLXSXP;
  const std::size_t parts = is_complex ? 2 : 1;
  const std::int64_t from = whole(first);
  const std::size_t n = static_cast<std::size_t>(whole(count));
  SEXP out = PROTECT(Rf_allocVector(TYPEOF(x), static_cast<R_xlen_t>(n)));
  double* values = is_complex ? reinterpret_cast<double*>(COMPLEX(out)) : REAL(out);
  const std::size_t range = std::max<std::size_t>(1, kInterpolationWork / (4 * drifting.half * parts));
  for (std::size_t done = 0; done < n; done += range) {
    if (done > 0) R_CheckUserInterrupt();
    ch::interpolate(drifting, rows, samples_of(x), whole(origin),
                    static_cast<std::size_t>(XLENGTH(x)), is_complex,
                    from + static_cast<std::int64_t>(done), std::min(range, n - done),
                    values + done * parts);
  }
  UNPROTECT(1);
  return out;
}

}  // extern "C"
