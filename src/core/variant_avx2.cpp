// The kernels built for AVX2 (without FMA: no operation may fuse), on
// x86-64 with gcc or clang; dispatch.cpp runs them where the processor has
// AVX2. Every header is included before the target is set, so that only
// the kernels' own code takes it.
#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/variant.h"

#if TOLMAVEN_HAS_AVX2_VARIANT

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
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#define TOLMAVEN_VARIANT avx2
#include "core/variant_kernels.h"

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
