// One build of the kernels for an instruction set beyond the compiler's
// flags, on x86-64 with gcc or clang: included once by variant_avx2.cpp and
// variant_avx512.cpp, with TOLMAVEN_VARIANT set to the build's namespace
// and TOLMAVEN_VARIANT_TARGET to its target string ("avx2", say). Every
// header the kernels use but the lanes' is included before the target is
// set, so that only the kernels' own code takes it; no target names FMA,
// so no operation may fuse.
#ifndef TOLMAVEN_CORE_VARIANT_TARGETED_H
#define TOLMAVEN_CORE_VARIANT_TARGETED_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numeric>

#include "core/kernels.h"
#include "core/lengths.h"
#include "core/variants.h"

#define TOLMAVEN_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define TOLMAVEN_TARGET_PUSH(isa) \
  TOLMAVEN_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define TOLMAVEN_TARGET_POP TOLMAVEN_PRAGMA(clang attribute pop)
#else
#define TOLMAVEN_TARGET_PUSH(isa) \
  TOLMAVEN_PRAGMA(GCC push_options) TOLMAVEN_PRAGMA(GCC target(isa))
#define TOLMAVEN_TARGET_POP TOLMAVEN_PRAGMA(GCC pop_options)
#endif

TOLMAVEN_TARGET_PUSH(TOLMAVEN_VARIANT_TARGET)
#include "core/variant_kernels.h"
TOLMAVEN_TARGET_POP

#undef TOLMAVEN_TARGET_POP
#undef TOLMAVEN_TARGET_PUSH
#undef TOLMAVEN_PRAGMA

#endif
