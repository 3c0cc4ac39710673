// The kernels built for AVX-512 (F and DQ, without FMA: no operation may
// fuse), 8 lanes of doubles, on x86-64 with gcc or clang; dispatch.cpp runs
// them where the processor has AVX-512 and the operating system saves its
// registers. Every header but the lanes' is included before the target is
// set, so that only the kernels' own code takes it.
#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/variant.h"

#if TOLMAVEN_HAS_AVX512_VARIANT

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numeric>

#include "core/kernels.h"
#include "core/lengths.h"
#include "core/variants.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512dq"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq")
#endif

#define TOLMAVEN_LANES 8
#define TOLMAVEN_VARIANT avx512
#include "core/variant_kernels.h"

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
