// The kernels built for AVX-512 (F and DQ, without FMA: no operation may
// fuse), 8 lanes of doubles; dispatch.cpp runs them where the processor
// has AVX-512 and the operating system saves its registers.
#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/variant.h"

#if TOLMAVEN_HAS_AVX512_VARIANT
#define TOLMAVEN_LANES 8
#define TOLMAVEN_VARIANT avx512
#define TOLMAVEN_VARIANT_TARGET "avx512f,avx512dq"
#include "core/variant_targeted.h"
#endif
