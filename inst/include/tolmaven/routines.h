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

// Every list below gives X(registered name, routine type, tolmaven's
// implementation).

// The kernels offered in both layers, Y(kernel, kind): kernel_buffers of
// type kind##Buffers (tolmaven::core::kernel) and kernel_vectors of type
// kind##Vectors (tolmaven::registered::kernel).
#define TOLMAVEN_LAYERED_KERNELS(X, Y) \
  Y(X, rcosine, Pulse)                 \
  Y(X, sqrtrcosine, Pulse)             \
  Y(X, sinc, Elementwise)              \
  Y(X, conv, Convolution)              \
  Y(X, upfirdn, Upfirdn)               \
  TOLMAVEN_LAYERED_DESIGN_KERNELS(X, Y)
#define TOLMAVEN_AS_BUFFERS(X, kernel, kind) \
  X(kernel##_buffers, kind##Buffers, tolmaven::core::kernel)
#define TOLMAVEN_AS_VECTORS(X, kernel, kind) \
  X(kernel##_vectors, kind##Vectors, tolmaven::registered::kernel)

#define TOLMAVEN_BUFFER_ROUTINES(X)                                 \
  TOLMAVEN_LAYERED_KERNELS(X, TOLMAVEN_AS_BUFFERS)                  \
  X(conv_length_buffers, ConvLength, tolmaven::core::conv_length)   \
  X(upfirdn_length_buffers, UpfirdnLength, tolmaven::core::upfirdn_length)

#define TOLMAVEN_VECTOR_ROUTINES(X)                  \
  TOLMAVEN_LAYERED_KERNELS(X, TOLMAVEN_AS_VECTORS)   \
  X(demonstration_list, DemonstrationList, tolmaven::registered::demonstration_list)

#define TOLMAVEN_ROUTINES(X)  \
  TOLMAVEN_BUFFER_ROUTINES(X) \
  TOLMAVEN_VECTOR_ROUTINES(X) \
  TOLMAVEN_DESIGN_ROUTINES(X) \
  TOLMAVEN_STREAM_ROUTINES(X) \
  TOLMAVEN_FFT_ROUTINES(X)    \
  TOLMAVEN_LOOP_ROUTINES(X)

// ---- Filter design and complex upfirdn -------------------------------------

namespace tolmaven {
namespace routine {
typedef bool (*AccuratePulseBuffers)(const double* t, std::size_t n,
                                     double alpha, double sps, int shape,
                                     double* out);
typedef int (*PulseTapsBuffers)(double alpha, std::size_t span,
                                std::size_t sps, int shape, int scale,
                                double offset, double* out);
typedef std::size_t (*PulseTapsLength)(std::size_t span, std::size_t sps);
typedef bool (*UpfirdnComplexBuffers)(const double* x, std::size_t n,
                                      bool x_complex, const double* h,
                                      std::size_t m, bool h_complex,
                                      std::size_t up, std::size_t down,
                                      std::size_t first, std::size_t count,
                                      double* out);
typedef SEXP (*AccuratePulseVectors)(SEXP t, double alpha, double sps,
                                     int shape);
typedef SEXP (*PulseTapsVectors)(double alpha, int span, int sps, int shape,
                                 int scale, double offset);
typedef SEXP (*UpfirdnComplexVectors)(SEXP x, SEXP h, int up, int down);
}  // namespace routine
}  // namespace tolmaven

#define TOLMAVEN_LAYERED_DESIGN_KERNELS(X, Y) \
  Y(X, pulse, AccuratePulse)                  \
  Y(X, pulse_taps, PulseTaps)                 \
  Y(X, upfirdn_complex, UpfirdnComplex)

#define TOLMAVEN_DESIGN_ROUTINES(X) \
  X(pulse_taps_length_buffers, PulseTapsLength, tolmaven::core::pulse_taps_length)

// ---- The stateful filter -----------------------------------------------------

namespace tolmaven {
// A filter's state: defined in tolmaven's library only.
struct UpfirdnFilterState;

namespace routine {
typedef UpfirdnFilterState* (*StreamFilterNew)(const double* h, std::size_t m,
                                               bool h_complex, bool x_complex,
                                               std::size_t up,
                                               std::size_t down);
typedef UpfirdnFilterState* (*StreamFilterCopy)(const UpfirdnFilterState* f);
typedef void (*StreamFilterAction)(UpfirdnFilterState* f);
typedef std::size_t (*StreamFilterOutputs)(const UpfirdnFilterState* f,
                                           std::size_t n);
typedef std::size_t (*StreamFilterTail)(const UpfirdnFilterState* f);
typedef bool (*StreamFilterBlock)(UpfirdnFilterState* f, const double* x,
                                  std::size_t n, double* out);
typedef void (*StreamFilterFlush)(UpfirdnFilterState* f, double* out);
}  // namespace routine
}  // namespace tolmaven

// stream_filter_<action>, tolmaven::core::stream_filter_<action>.
#define TOLMAVEN_STREAM_ROUTINE(X, action, type) \
  X(stream_filter_##action, type, tolmaven::core::stream_filter_##action)
#define TOLMAVEN_STREAM_ROUTINES(X)                          \
  TOLMAVEN_STREAM_ROUTINE(X, new, StreamFilterNew)           \
  TOLMAVEN_STREAM_ROUTINE(X, copy, StreamFilterCopy)         \
  TOLMAVEN_STREAM_ROUTINE(X, free, StreamFilterAction)       \
  TOLMAVEN_STREAM_ROUTINE(X, reset, StreamFilterAction)      \
  TOLMAVEN_STREAM_ROUTINE(X, outputs, StreamFilterOutputs)   \
  TOLMAVEN_STREAM_ROUTINE(X, tail, StreamFilterTail)         \
  TOLMAVEN_STREAM_ROUTINE(X, block, StreamFilterBlock)       \
  TOLMAVEN_STREAM_ROUTINE(X, flush, StreamFilterFlush)

// The FFT path of conv and upfirdn.
#define TOLMAVEN_FFT_ROUTINES(X)                                                 \
  X(conv_fft_buffers, ConvolutionFftBuffers, tolmaven::core::conv_fft)           \
  X(upfirdn_fft_buffers, UpfirdnBuffers, tolmaven::core::upfirdn_fft)            \
  X(conv_method_vectors, ConvolutionMethodVectors, tolmaven::registered::conv_by)  \
  X(upfirdn_method_vectors, UpfirdnMethodVectors, tolmaven::registered::upfirdn_by)

// ---- The receiver's loops -----------------------------------------------------

namespace tolmaven {
// The loops' states: defined in tolmaven's library only.
struct TimingSyncState;
struct CarrierSyncState;
struct EqualizerState;

namespace routine {
typedef TimingSyncState* (*TimingSyncNew)(std::size_t sps, double alpha,
                                          std::size_t span, std::size_t arms,
                                          int detector, double bandwidth,
                                          double damping, int family, int M,
                                          double phase, double instant);
typedef TimingSyncState* (*TimingSyncCopy)(const TimingSyncState* state);
typedef void (*TimingSyncFree)(TimingSyncState* state);
typedef std::size_t (*TimingSyncMost)(const TimingSyncState* state, std::size_t n);
typedef std::size_t (*TimingSyncBlock)(TimingSyncState* state, const double* x,
                                       std::size_t n, double* y, double* instants);
typedef CarrierSyncState* (*CarrierSyncNew)(int family, int M,
                                            double constellation_phase,
                                            double bandwidth, double damping,
                                            double phase, double frequency,
                                            const double* preamble,
                                            std::size_t preamble_length);
typedef CarrierSyncState* (*CarrierSyncCopy)(const CarrierSyncState* state);
typedef void (*CarrierSyncFree)(CarrierSyncState* state);
typedef bool (*CarrierSyncBlock)(CarrierSyncState* state, const double* x,
                                 std::size_t n, double* y, double* phases,
                                 double* frequencies);
typedef EqualizerState* (*EqualizerNew)(int family, int M, double phase,
                                        std::size_t taps, const double* w,
                                        std::size_t sps, std::size_t delay,
                                        int algorithm, double step,
                                        const double* training,
                                        std::size_t training_length);
typedef EqualizerState* (*EqualizerCopy)(const EqualizerState* state);
typedef void (*EqualizerFree)(EqualizerState* state);
typedef std::size_t (*EqualizerOutputs)(const EqualizerState* state, std::size_t n);
typedef bool (*EqualizerBlock)(EqualizerState* state, const double* x,
                               std::size_t n, double* y, double* errors);
typedef bool (*EqualizerTaps)(const EqualizerState* state, double* w);
}  // namespace routine
}  // namespace tolmaven

// <loop>_<action>, tolmaven::core::<loop>_<action> (core/loop_states.h).
#define TOLMAVEN_LOOP_CALLABLE(X, name, type) X(name, type, tolmaven::core::name)
#define TOLMAVEN_LOOP_ROUTINES(X)                                \
  TOLMAVEN_LOOP_CALLABLE(X, timing_sync_new, TimingSyncNew)           \
  TOLMAVEN_LOOP_CALLABLE(X, timing_sync_copy, TimingSyncCopy)         \
  TOLMAVEN_LOOP_CALLABLE(X, timing_sync_free, TimingSyncFree)         \
  TOLMAVEN_LOOP_CALLABLE(X, timing_sync_most, TimingSyncMost)         \
  TOLMAVEN_LOOP_CALLABLE(X, timing_sync_block, TimingSyncBlock)       \
  TOLMAVEN_LOOP_CALLABLE(X, carrier_sync_new, CarrierSyncNew)         \
  TOLMAVEN_LOOP_CALLABLE(X, carrier_sync_copy, CarrierSyncCopy)       \
  TOLMAVEN_LOOP_CALLABLE(X, carrier_sync_free, CarrierSyncFree)       \
  TOLMAVEN_LOOP_CALLABLE(X, carrier_sync_block, CarrierSyncBlock)     \
  TOLMAVEN_LOOP_CALLABLE(X, equalizer_new, EqualizerNew)              \
  TOLMAVEN_LOOP_CALLABLE(X, equalizer_copy, EqualizerCopy)            \
  TOLMAVEN_LOOP_CALLABLE(X, equalizer_free, EqualizerFree)            \
  TOLMAVEN_LOOP_CALLABLE(X, equalizer_outputs, EqualizerOutputs)      \
  TOLMAVEN_LOOP_CALLABLE(X, equalizer_block, EqualizerBlock)          \
  TOLMAVEN_LOOP_CALLABLE(X, equalizer_taps, EqualizerTaps)

#endif
