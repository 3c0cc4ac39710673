// tolmaven's buffer functions for C++ code in other R packages, with or
// without Rcpp: plain C++ types, caller-owned memory. Declare
// `LinkingTo: tolmaven` and `Imports: tolmaven` in DESCRIPTION and include
// this header (before or after Rcpp or RcppArmadillo); the functions fetch
// tolmaven's registered routines through R_GetCCallable, loading its
// namespace if needed. <tolmaven.h> adds the functions on Rcpp vectors.
//
// Thread safety: the buffer functions read and write caller-owned memory
// only; they allocate nothing, call no R API and throw nothing, so any
// number of threads may call them at once. Their addresses are fetched
// through R on first use: call tolmaven::connect() once on R's main thread
// before calling one from another thread. Called from another thread
// before that (where the platform tells threads apart: Linux, macOS),
// rcosine(), sqrtrcosine(), pulse() and upfirdn() (real or complex)
// return false and write nothing, pulse_taps() TapsOutcome::not_connected,
// while sinc() and conv(), which return nothing, fill their outputs with
// NaN, and upfirdn_length(), conv_length() and pulse_taps_length() return
// std::size_t(-1); an UpfirdnFilter made there is not valid(). None calls
// R from the wrong thread. Fetching is an R call: where
// tolmaven cannot be loaded it raises R's error, which leaves the C++ stack
// by a long jump, so connect() where an R error may be raised (with Rcpp
// included first, the header fetches under Rcpp::unwindProtect instead, and
// the error reaches the caller as Rcpp::LongjumpException). That is
// settled for each file by the order of its includes, and the files of one
// program may differ: the functions whose fetch differs are declared in an
// inline namespace of their layer (tolmaven::with_rcpp or tolmaven::plain),
// so each file gets its own, as its order says. An UpfirdnFilter is then
// a type of its file's layer: a function of a file of one layer that takes
// one made in a file of the other does not link, rather than mixing the
// two.
//
// Buffers: `out` of the element-wise functions (rcosine, sqrtrcosine,
// pulse, sinc) may be their input itself, for an in-place call, but must not
// overlap it otherwise; `out` of conv() and upfirdn() must not overlap x or
// h. Outputs asked for beyond the end of the result (first + count past
// conv_length() or upfirdn_length(), in exact arithmetic) are zeros. The
// cost grows with count and the taps, never with first or with up and
// down.
//
// Besides the kernels: the design functions pulse() and pulse_taps(),
// complex upfirdn() (overloads on std::complex<double>), the stateful
// filter UpfirdnFilter and the FFT path, each in a header of its own
// under tolmaven/buffers/, which this one includes in order. The filter
// alone allocates: its state, with the C library's allocator in tolmaven's
// library, never through R; it too calls no R API and throws nothing.
//
// Times and symbol periods are in samples. No function modifies its
// inputs, except where out is the input itself.
#ifndef TOLMAVEN_BUFFERS_H
#define TOLMAVEN_BUFFERS_H

// The routine table and connect() first: every section calls through it.
#include "buffers/connection.h"

#include "buffers/kernels.h"
#include "buffers/design.h"
#include "buffers/stream.h"
#include "buffers/fft.h"

#endif
