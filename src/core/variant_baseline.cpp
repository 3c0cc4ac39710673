// The kernels built for the instruction set the compiler's flags name: the
// build every processor runs.
#include "strict_fp.h"  // first: the floating-point rules for all that follows

#define TOLMAVEN_VARIANT baseline
#include "core/variant_kernels.h"
