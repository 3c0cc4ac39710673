// Every .Call routine of the package, once: its name and its number of
// arguments. The list declares the routines (all SEXP in, SEXP out) and
// makes R's registration table (entry_points.cpp), which checks the count
// of every .Call. Adding a routine is adding a row here and defining it.
#ifndef TOLMAVEN_CALL_ROUTINES_H
#define TOLMAVEN_CALL_ROUTINES_H

#include <Rinternals.h>

// The kernels' routines, on the frame of entry_points.cpp.
#define TOLMAVEN_KERNEL_ROUTINES(X) \
  X(tolmaven_rcosine, 3)            \
  X(tolmaven_sqrtrcosine, 3)        \
  X(tolmaven_sinc, 1)

// The routines behind the exported R functions (argument_checks.cpp): they
// check their own arguments and report a bad one as c(position, problem);
// tolmaven_pulse_taps, on arguments pulse_taps() has checked,
// reports taps it cannot scale as the design's outcome code.
#define TOLMAVEN_CHECKED_ROUTINES(X)   \
  X(tolmaven_rcosine_checked, 3)       \
  X(tolmaven_sqrtrcosine_checked, 3)   \
  X(tolmaven_sinc_checked, 1)          \
  X(tolmaven_pulse_checked, 4)         \
  X(tolmaven_pulse_taps, 6)            \
  X(tolmaven_upfirdn_checked, 5)       \
  X(tolmaven_check_argument, 2)        \
  X(tolmaven_codes, 0)

// The stateful filter's routines (stream_routines.cpp): they check the
// state and the block themselves and report a bad one as c(position,
// problem).
#define TOLMAVEN_FILTER_STATE_ROUTINES(X) \
  X(tolmaven_filter_new, 3)         \
  X(tolmaven_filter_block, 2)       \
  X(tolmaven_filter_flush, 1)       \
  X(tolmaven_filter_reset, 1)

// The link's routines: constellations and decisions
// (constellation_routines.cpp), noise (noise_routines.cpp).
#define TOLMAVEN_LINK_ROUTINES(X) \
  X(tolmaven_bits_to_labels, 2)   \
  X(tolmaven_labels_to_bits, 2)   \
  X(tolmaven_map_labels, 2)       \
  X(tolmaven_decide_labels, 5)    \
  X(tolmaven_map_bits, 3)         \
  X(tolmaven_decide_bits, 6)      \
  X(tolmaven_bit_llrs, 5)         \
  X(tolmaven_bit_errors, 3)       \
  X(tolmaven_add_noise, 3)

// The long signals' routines, called by R code that has checked their
// arguments: a long integer or logical signal as doubles, any range of
// upfirdn's outputs, upfirdn's length and the input windows of ranges of
// outputs (upfirdn_routines.cpp), SigMF samples
// read from a data file and written to one, what a path names and files
// written with every step checked (sigmf_routines.cpp), and the file
// job's steps (file_job_routines.cpp).
#define TOLMAVEN_LONG_SIGNAL_ROUTINES(X) \
  X(tolmaven_as_doubles, 1)              \
  X(tolmaven_upfirdn_range, 7)           \
  X(tolmaven_upfirdn_windows, 6)         \
  X(tolmaven_upfirdn_length, 4)          \
  X(tolmaven_read_samples, 4)            \
  X(tolmaven_write_samples, 3)           \
  X(tolmaven_file_kinds, 1)              \
  X(tolmaven_write_file, 3)              \
  X(tolmaven_upfirdn_file, 8)

// The routines of resampling at any ratio (ratio_routines.cpp), called by
// R code that has checked their counts: outputs from held samples, and a
// stream's place.
#define TOLMAVEN_RATIO_ROUTINES(X) \
  X(tolmaven_ratio_range, 7)       \
  X(tolmaven_ratio_place, 3)

// The routines of the functions that look at signals, called by R code
// that has checked their arguments: the transforms of welch(),
// spectrogram() and freq_response() (spectral_routines.cpp), and
// eye_diagram()'s traces (analysis_routines.cpp).
#define TOLMAVEN_ANALYSIS_ROUTINES(X) \
  X(tolmaven_segment_spectra, 9)      \
  X(tolmaven_taps_dft, 3)             \
  X(tolmaven_eye_traces, 5)

// The receiver's loops and differential labels (receiver_routines.cpp),
// called by R code that has checked their arguments.
#define TOLMAVEN_RECEIVER_ROUTINES(X)  \
  X(tolmaven_timing_new, 8)            \
  X(tolmaven_timing_block, 2)          \
  X(tolmaven_carrier_start, 2)         \
  X(tolmaven_carrier_block, 2)         \
  X(tolmaven_equalizer_start, 1)       \
  X(tolmaven_equalizer_block, 2)       \
  X(tolmaven_differential_labels, 3)

// The filter designs' routines (design_routines.cpp), called by R code
// that has checked their arguments: the Remez exchange, and the screen of
// Kaiser-window lengths.
#define TOLMAVEN_FILTER_DESIGN_ROUTINES(X) \
  X(tolmaven_remez, 5)                \
  X(tolmaven_kaiser_screen, 7)

// The channel models' routines (channel_routines.cpp), called by R code
// that has checked their arguments: fading paths' gains and their sum
// with the paths' signals, and the interpolation of a sample-rate offset.
#define TOLMAVEN_CHANNEL_ROUTINES(X)       \
  X(tolmaven_path_gains, 3)                \
  X(tolmaven_faded_sum, 3)                 \
  X(tolmaven_interpolation_counts, 3)      \
  X(tolmaven_interpolate_range, 6)

#define TOLMAVEN_CALL_ROUTINES(X) \
  TOLMAVEN_KERNEL_ROUTINES(X)     \
  TOLMAVEN_CHECKED_ROUTINES(X)    \
  TOLMAVEN_FILTER_STATE_ROUTINES(X)     \
  TOLMAVEN_LINK_ROUTINES(X)       \
  TOLMAVEN_LONG_SIGNAL_ROUTINES(X) \
  TOLMAVEN_RATIO_ROUTINES(X)       \
  TOLMAVEN_ANALYSIS_ROUTINES(X)   \
  TOLMAVEN_RECEIVER_ROUTINES(X)   \
  TOLMAVEN_FILTER_DESIGN_ROUTINES(X) \
  TOLMAVEN_CHANNEL_ROUTINES(X)

#define TOLMAVEN_SEXP_ARGS_0 void
#define TOLMAVEN_SEXP_ARGS_1 SEXP
#define TOLMAVEN_SEXP_ARGS_2 SEXP, SEXP
#define TOLMAVEN_SEXP_ARGS_3 SEXP, SEXP, SEXP
#define TOLMAVEN_SEXP_ARGS_4 SEXP, SEXP, SEXP, SEXP
#define TOLMAVEN_SEXP_ARGS_5 SEXP, SEXP, SEXP, SEXP, SEXP
#define TOLMAVEN_SEXP_ARGS_6 SEXP, SEXP, SEXP, SEXP, SEXP, SEXP
#define TOLMAVEN_SEXP_ARGS_7 SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP
#define TOLMAVEN_SEXP_ARGS_8 SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP
#define TOLMAVEN_SEXP_ARGS_9 TOLMAVEN_SEXP_ARGS_8, SEXP

#define TOLMAVEN_DECLARE_ROUTINE(name, args) SEXP name(TOLMAVEN_SEXP_ARGS_##args);
extern "C" {
TOLMAVEN_CALL_ROUTINES(TOLMAVEN_DECLARE_ROUTINE)
}
#undef TOLMAVEN_DECLARE_ROUTINE

#endif
