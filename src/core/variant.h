// The instruction sets the vector kernels are built for, and the namespace
// that holds one build of them.
//
// The kernels' bodies live in headers under core/ whose code sits between
// TOLMAVEN_VARIANT_BEGIN and TOLMAVEN_VARIANT_END. Each variant_*.cpp
// defines TOLMAVEN_VARIANT (baseline, avx2, avx512) and includes them once: the
// same source compiled for one instruction set, in a namespace of its own,
// so that the builds never share a symbol. dispatch.cpp picks one at load.
// Lane arithmetic is IEEE double arithmetic in every build, one rounding
// per operation, so every variant gives the same bits.
#ifndef TOLMAVEN_CORE_VARIANT_H
#define TOLMAVEN_CORE_VARIANT_H

// AVX2 and AVX-512 builds where the compiler targets x86-64;
// -DTOLMAVEN_BASELINE_ONLY leaves them out.
#if defined(__x86_64__) && !defined(TOLMAVEN_BASELINE_ONLY)
#define TOLMAVEN_HAS_AVX2_VARIANT 1
#define TOLMAVEN_HAS_AVX512_VARIANT 1
#else
#define TOLMAVEN_HAS_AVX2_VARIANT 0
#define TOLMAVEN_HAS_AVX512_VARIANT 0
#endif

// Internal linkage inside the variant's namespace: each build's helpers are
// its own and the compiler may inline them freely.
#define TOLMAVEN_VARIANT_BEGIN \
  namespace tolmaven {         \
  namespace core {             \
  namespace TOLMAVEN_VARIANT { \
  namespace {
#define TOLMAVEN_VARIANT_END \
  }                          \
  }                          \
  }                          \
  }

#endif
