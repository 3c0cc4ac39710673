// Floating-point rules for the whole package: each operation rounds to
// double on its own, as R's arithmetic does.
//
// src/Makevars passes -ffp-contract=off, but R puts the user's CXXFLAGS
// (~/.R/Makevars, say) after the package's flags, so -ffp-contract=fast
// with FMA instructions (-march=native) would override it. Every source
// file therefore includes this header before any other: from here on the
// compiler fuses no multiply and add into one rounding, whatever the
// command line says. The pragmas cover every function defined after them,
// inline functions of the headers that follow and the AVX2 and baseline
// builds of the kernels (core/variant_*.cpp) included.
//   GCC    #pragma GCC optimize: per function, and it overrides the
//          command line's -ffp-contract.
//   Clang  the standard pragma and its own; both yield to the command
//          line's -ffp-contract=fast, which configure detects and refuses.
//
// Flags that let the compiler assume no NaN or infinity, reorder sums or
// replace divisions change results outright, and no pragma undoes them in
// every compiler: such a build stops here.
#ifndef TOLMAVEN_STRICT_FP_H
#define TOLMAVEN_STRICT_FP_H

#if defined(__FAST_MATH__)
#error "tolmaven cannot be built with -ffast-math: it lets the compiler assume no NaN or infinity, reorder sums and fuse operations, so the kernels would not give the bits of R's arithmetic. Remove it from CXXFLAGS (~/.R/Makevars, say) for this package."
#elif defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#error "tolmaven cannot be built with -ffinite-math-only: it lets the compiler assume that no value is NaN or infinite, while the kernels take and give both as R does. Remove it from CXXFLAGS (~/.R/Makevars, say) for this package."
#elif defined(__ASSOCIATIVE_MATH__) || defined(__RECIPROCAL_MATH__) || \
    defined(__NO_SIGNED_ZEROS__)
#error "tolmaven cannot be built with -funsafe-math-optimizations, -fassociative-math, -freciprocal-math or -fno-signed-zeros: they change the results of sums, divisions and signed zeros, so the kernels would not give the bits of R's arithmetic. Remove them from CXXFLAGS (~/.R/Makevars, say) for this package."
#endif

// -fsingle-precision-constant has no macro: it shows as constants that
// lose their double precision.
static_assert(1.0 + 1e-10 != 1.0,
              "tolmaven cannot be built with -fsingle-precision-constant: it "
              "rounds floating-point constants to single precision, so the "
              "kernels would not give the bits of R's arithmetic. Remove it "
              "from CXXFLAGS (~/.R/Makevars, say) for this package.");

#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

#endif
