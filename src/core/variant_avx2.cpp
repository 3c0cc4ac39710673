// The kernels built for AVX2 (without FMA: no operation may fuse), 4 lanes
// of doubles; dispatch.cpp runs them where the processor has AVX2.
#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/variant.h"

#if TOLMAVEN_HAS_AVX2_VARIANT
#define TOLMAVEN_VARIANT avx2
#define TOLMAVEN_VARIANT_TARGET "avx2"
#include "core/variant_targeted.h"
#endif
