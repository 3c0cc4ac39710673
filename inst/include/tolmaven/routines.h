// The routines tolmaven registers for other packages' C++ code, once: their
// registered names and types, C types only (pointers, sizes, SEXP), so that
// nothing of Rcpp crosses between two shared libraries that may have been
// built against different versions of it. tolmaven's registration
// (src/entry_points.cpp) and this header's wrappers are both made from the
// lists below; adding a routine is adding a row.
#ifndef TOLMAVEN_ROUTINES_H
#define TOLMAVEN_ROUTINES_H

#include <cstddef>

#ifndef R_NO_REMAP
#define R_NO_REMAP  // R's short names (length, error) would clash with C++
#endif
#include <Rinternals.h>

namespace tolmaven {
namespace routine {

// Buffer functions: caller-owned memory, no R API, safe from any thread.
typedef bool (*PulseBuffers)(const double*, std::size_t, double, double,
                             double*);
typedef void (*ElementwiseBuffers)(const double*, std::size_t, double*);
typedef void (*ConvolutionBuffers)(const double*, std::size_t, const double*,
                                   std::size_t, std::size_t, std::size_t,
                                   double*);
typedef bool (*UpfirdnBuffers)(const double*, std::size_t, const double*,
                               std::size_t, std::size_t, std::size_t,
                               std::size_t, std::size_t, double*);
typedef std::size_t (*ConvLength)(std::size_t, std::size_t);
typedef std::size_t (*UpfirdnLength)(std::size_t, std::size_t, std::size_t,
                                     std::size_t);

// R vectors in and out, R's main thread: double vectors in, a new vector
// out; a refused call returns its message as a character vector instead,
// and an R error (an interrupt, a failed allocation) is raised as R raises
// it, once tolmaven's own C++ stack has been unwound.
typedef SEXP (*PulseVectors)(SEXP t, SEXP alpha, SEXP T);
typedef SEXP (*ElementwiseVectors)(SEXP x);
typedef SEXP (*ConvolutionVectors)(SEXP x, SEXP h);
typedef SEXP (*UpfirdnVectors)(SEXP x, SEXP h, int up, int down);
typedef SEXP (*DemonstrationList)(void);

// Convolution and upfirdn through FFTs: buffer functions as
// UpfirdnBuffers (false also when memory for the transforms ran out), and
// functions on R vectors with a method code (0 direct, 1 FFT, 2 auto).
typedef bool (*ConvolutionFftBuffers)(const double*, std::size_t,
                                      const double*, std::size_t, std::size_t,
                                      std::size_t, double*);
typedef SEXP (*ConvolutionMethodVectors)(SEXP x, SEXP h, int method);
typedef SEXP (*UpfirdnMethodVectors)(SEXP x, SEXP h, int up, int down,
                                     int method);

}  // namespace routine
}  // namespace tolmaven

// X(registered name, routine type, tolmaven's implementation)
#define TOLMAVEN_BUFFER_ROUTINES(X)                                              \
  X(rcosine_buffers, PulseBuffers, tolmaven::core::rcosine)                      \
  X(sqrtrcosine_buffers, PulseBuffers, tolmaven::core::sqrtrcosine)              \
  X(sinc_buffers, ElementwiseBuffers, tolmaven::core::sinc)                      \
  X(conv_buffers, ConvolutionBuffers, tolmaven::core::conv)                      \
  X(conv_length_buffers, ConvLength, tolmaven::core::conv_length)                \
  X(upfirdn_buffers, UpfirdnBuffers, tolmaven::core::upfirdn)                    \
  X(upfirdn_length_buffers, UpfirdnLength, tolmaven::core::upfirdn_length)

#define TOLMAVEN_VECTOR_ROUTINES(X)                                              \
  X(rcosine_vectors, PulseVectors, tolmaven::callable::rcosine)                  \
  X(sqrtrcosine_vectors, PulseVectors, tolmaven::callable::sqrtrcosine)          \
  X(sinc_vectors, ElementwiseVectors, tolmaven::callable::sinc)                  \
  X(conv_vectors, ConvolutionVectors, tolmaven::callable::conv)                  \
  X(upfirdn_vectors, UpfirdnVectors, tolmaven::callable::upfirdn)                \
  X(demonstration_list, DemonstrationList, tolmaven::callable::demonstration_list)

// The FFT path of conv and upfirdn.
#define TOLMAVEN_FFT_ROUTINES(X)                                                 \
  X(conv_fft_buffers, ConvolutionFftBuffers, tolmaven::core::conv_fft)           \
  X(upfirdn_fft_buffers, UpfirdnBuffers, tolmaven::core::upfirdn_fft)            \
  X(conv_method_vectors, ConvolutionMethodVectors, tolmaven::callable::conv_by)  \
  X(upfirdn_method_vectors, UpfirdnMethodVectors, tolmaven::callable::upfirdn_by)

#define TOLMAVEN_ROUTINES(X) \
  TOLMAVEN_BUFFER_ROUTINES(X) \
  TOLMAVEN_VECTOR_ROUTINES(X) \
  TOLMAVEN_FFT_ROUTINES(X)

#endif
