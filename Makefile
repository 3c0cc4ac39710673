# Developer tasks for the tolmaven package. Every target installs what it
# needs first, so each works on a fresh machine.

R        ?= R
RSCRIPT  ?= Rscript
DEPS     := tools/install-deps.sh

# Tests run against a private library, so they see exactly this checkout.
TEST_LIB := $(CURDIR)/build/lib
# make install and make demo use the user's own library.
USER_LIB  = $(shell $(RSCRIPT) -e 'cat(Sys.getenv("R_LIBS_USER"))')
DEMO_DIR ?= $(CURDIR)/build/demo
# The README's figures, made by the demo script.
FIGURES_DIR := $(CURDIR)/man/figures

# How a C++ client builds against the tolmaven installed in the library tree
# TOLMAVEN_LIB (the test library unless overridden):
#   $(R_CXX) $(TOLMAVEN_CPPFLAGS) -c client.cpp
#   $(R_CXX) client.o $(TOLMAVEN_LIBS)
# The program finds that tree's tolmaven.so and R's libR.so through its
# run-time search path, and runs with R_HOME=$(R_HOME_DIR). These expand
# when used, after the dependencies are installed.
TOLMAVEN_LIB     ?= $(TEST_LIB)
TOLMAVEN_DIR      = $(abspath $(TOLMAVEN_LIB))/tolmaven
TOLMAVEN_DLL_DIR  = $(TOLMAVEN_DIR)/libs
TOLMAVEN_DLL      = $(TOLMAVEN_DLL_DIR)/tolmaven.so
R_HOME_DIR        = $(shell $(R) RHOME)
R_CXX             = $(shell $(R) CMD config CXX)
RCPP_INCLUDE      = $(shell $(RSCRIPT) -e 'cat(system.file("include", package = "Rcpp"))')
TOLMAVEN_CPPFLAGS = $(shell $(R) CMD config --cppflags) -I$(RCPP_INCLUDE) \
                    -I$(TOLMAVEN_DIR)/include
# RcppArmadillo's headers where it is installed, for the native test that
# includes tolmaven's buffer header before them.
ARMADILLO_INCLUDE = $(shell $(RSCRIPT) -e 'cat(system.file("include", package = "RcppArmadillo"))')
TOLMAVEN_LIBS     = -L$(TOLMAVEN_DLL_DIR) -l:tolmaven.so \
                    -Wl,-rpath,$(TOLMAVEN_DLL_DIR) \
                    $(shell $(R) CMD config --ldflags) -Wl,-rpath,$(R_HOME_DIR)/lib

# The native test program: GoogleTest on an embedded R. A build with other
# flags (sanitizers, say) sets NATIVE_CXXFLAGS and NATIVE_LDFLAGS, its own
# NATIVE_BUILD, and TOLMAVEN_LIB to a library it has installed itself. The
# reference sums in the tests need -ffp-contract=off as the kernels do.
NATIVE_BUILD    ?= $(CURDIR)/build/native
NATIVE_CXX      ?= $(R_CXX)
NATIVE_CXXFLAGS ?= -O2 -g
NATIVE_LDFLAGS  ?=
NATIVE_SOURCES  := $(wildcard tests/native/*.cpp)
NATIVE_HEADERS  := $(wildcard tests/native/*.h)
NATIVE_OBJECTS   = $(NATIVE_SOURCES:tests/native/%.cpp=$(NATIVE_BUILD)/%.o)
NATIVE_TEST      = $(NATIVE_BUILD)/tolmaven-native-test

PACKAGE_FILES := DESCRIPTION NAMESPACE configure $(wildcard R/*.R src/*.cpp \
                 src/*.h src/core/*.cpp src/core/*.h src/Makevars.in \
                 inst/include/*.h inst/include/tolmaven/*.h \
                 inst/include/tolmaven/buffers/*.h)

# $(call install_into,LIB[,OPTIONS]): a fresh build of this checkout in
# library LIB, with further R CMD INSTALL options, compiled BUILD_JOBS
# sources at a time.
install_into = rm -rf "$(1)" && mkdir -p "$(1)" && \
	MAKEFLAGS=-j$(BUILD_JOBS) $(R) CMD INSTALL --preclean $(2) -l "$(1)" .

# The benchmarks (bench/README.md) run against a library of their own.
BENCH_LIB := $(CURDIR)/build/bench-lib

# The whole suite, its heavy tests included: testthat skips the tests marked
# skip_on_cran() unless NOT_CRAN is true. R CMD check (make check) leaves it
# unset, as CRAN does.
SUITE_ENV := NOT_CRAN=true

# Parallel jobs for the package's builds and the native tests'.
BUILD_JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# Succeeds when the C++ compiler finds GoogleTest, header and library.
GTEST_FOUND = printf '\043include <gtest/gtest.h>\nint main() { return 0; }\n' | \
	$(R_CXX) -x c++ - -o /dev/null -lgtest -pthread >/dev/null 2>&1

# $(call native_tests,LIB,BUILD): the native test program, built in BUILD
# against the tolmaven in library tree LIB, and run; where GoogleTest is
# missing and cannot be installed (without root), a message instead.
native_tests = \
	if $(GTEST_FOUND) || { $(DEPS) --deb --optional libgtest-dev && $(GTEST_FOUND); }; then \
	  $(MAKE) -j$(BUILD_JOBS) TOLMAVEN_LIB="$(1)" NATIVE_BUILD="$(2)" \
	    NATIVE_CXX="$(NATIVE_CXX)" native-test; \
	else \
	  echo "native tests skipped: GoogleTest (libgtest-dev) is not installed;" \
	    "install libgtest-dev as root" >&2; \
	fi

.PHONY: deps native-deps document install demo figures test documented-output \
	native-test bench ber-curves interrupt-trials \
	accuracy-scan check sanitize valgrind check-flags check-baseline \
	core-test check-portable

# The package imports RUN_DEPS. knitr, rmarkdown and pandoc build the
# vignette. Rmpfr, bit64 and future.batchtools serve tests that skip
# without them, and pandoc only the vignette (make check): where they
# cannot be installed, a message says so and deps goes on.
RUN_DEPS := Rcpp jsonlite future future.apply progressr

# FFTW (and pkg-config, through which configure finds it) is a system
# library the package cannot be built without.
SYSTEM_DEPS := libfftw3-dev pkg-config

deps:
	$(DEPS) --deb $(SYSTEM_DEPS)
	$(DEPS) $(RUN_DEPS) testthat knitr rmarkdown
	$(DEPS) --optional Rmpfr bit64 future.batchtools
	$(DEPS) --deb --optional pandoc

native-deps: deps
	$(GTEST_FOUND) || $(DEPS) --deb libgtest-dev

document:
	$(DEPS) $(RUN_DEPS) roxygen2
	$(RSCRIPT) -e 'roxygen2::roxygenise(load_code = roxygen2::load_source)'

install: deps
	mkdir -p "$(USER_LIB)"
	MAKEFLAGS=-j$(BUILD_JOBS) $(R) CMD INSTALL --preclean -l "$(USER_LIB)" .

demo: install
	R_LIBS_USER="$(USER_LIB)" $(RSCRIPT) demo/pulses.R "$(DEMO_DIR)"

figures: install
	R_LIBS_USER="$(USER_LIB)" $(RSCRIPT) demo/pulses.R "$(FIGURES_DIR)"

# The suite also uses a small client package (tests/client) that calls
# tolmaven's C++ API as other packages do, and checks the documented
# outputs; then the native program and the core's own tests (which run
# the baseline build beside the AVX2 and AVX-512 ones).
test: deps
	$(call install_into,$(TEST_LIB))
	R_LIBS="$(TEST_LIB)" $(R) CMD INSTALL -l "$(TEST_LIB)" tests/client
	$(SUITE_ENV) R_LIBS="$(TEST_LIB)" $(RSCRIPT) tools/run-tests.R
	$(call documented_output,$(TEST_LIB))
	@$(call native_tests,$(TEST_LIB),$(NATIVE_BUILD))
	$(MAKE) core-test

# $(call documented_output,LIB): every "#>" line of the help pages'
# examples, the README and the vignettes is what the tolmaven in LIB
# prints; the check first shows that it finds one changed by hand.
documented_output = R_LIBS="$(1)" $(RSCRIPT) tools/check-documented-output.R

# The same alone, against the test library.
documented-output: deps $(TEST_LIB)/tolmaven/libs/tolmaven.so
	$(call documented_output,$(TEST_LIB))

bench:
	$(DEPS) $(RUN_DEPS) bench
	$(DEPS) --optional gsignal
	$(call install_into,$(BENCH_LIB))
	$(call core_program,$(firstword $(R_CXX)),build/bench/variants,bench/variants.cpp)
	$(call core_program,$(firstword $(R_CXX)),build/bench/multirate-variants,bench/multirate-variants.cpp)
	R_LIBS="$(BENCH_LIB)" $(RSCRIPT) bench/run.R

# pulse_taps() over the whole grid of designs against Rmpfr (a few minutes).
accuracy-scan: deps $(TEST_LIB)/tolmaven/libs/tolmaven.so
	R_LIBS="$(TEST_LIB)" $(RSCRIPT) tools/accuracy-scan.R

# The vignette's error-rate curves (vignettes/ber-curves.csv), on
# BER_WORKERS local worker processes (a minute or two on 8).
BER_WORKERS ?= 8
ber-curves: deps $(TEST_LIB)/tolmaven/libs/tolmaven.so
	R_LIBS="$(TEST_LIB)" $(RSCRIPT) tools/ber-curves.R $(BER_WORKERS)

# Every exported function on 1e8 elements, interrupted by SIGINT at random
# times, 20 calls each: each must stop within 0.5 s and hold nothing
# afterwards (several minutes; needs a few GB of memory).
interrupt-trials: deps $(TEST_LIB)/tolmaven/libs/tolmaven.so
	R_LIBS="$(TEST_LIB)" $(RSCRIPT) tools/interrupt-trials.R

# The program reaches tolmaven both ways: linked, and through the routines
# it registers once its namespace is loaded from TOLMAVEN_LIB.
native-test: $(NATIVE_TEST)
	R_HOME="$(R_HOME_DIR)" R_LIBS="$(abspath $(TOLMAVEN_LIB))" $(NATIVE_TEST)

# Alone, native-test installs the package into the test library when it is
# missing there or older than the sources.
$(TEST_LIB)/tolmaven/libs/tolmaven.so: $(PACKAGE_FILES) | deps
	$(call install_into,$(TEST_LIB))

$(NATIVE_BUILD)/%.o: tests/native/%.cpp $(NATIVE_HEADERS) $(TOLMAVEN_DLL) | native-deps
	mkdir -p "$(NATIVE_BUILD)"
	$(NATIVE_CXX) $(TOLMAVEN_CPPFLAGS) $(if $(ARMADILLO_INCLUDE),-I$(ARMADILLO_INCLUDE)) \
	  -ffp-contract=off -Wall \
	  $(NATIVE_CXXFLAGS) -c $< -o $@

$(NATIVE_TEST): $(NATIVE_OBJECTS) $(TOLMAVEN_DLL)
	$(NATIVE_CXX) $(NATIVE_CXXFLAGS) $(NATIVE_OBJECTS) -o $@ \
	  $(TOLMAVEN_LIBS) -lgtest -pthread $(NATIVE_LDFLAGS)

# R CMD check --as-cran on the built tarball, which must find nothing to
# report. Besides every package DESCRIPTION names, it needs checkbashisms
# (devscripts) for configure, LaTeX for the PDF manual (set in Times:
# Debian has Inconsolata only inside its 1.4 GB font collection) and, with
# vignettes, pandoc and qpdf. Without a network the CRAN and clock checks
# are off. The check's installation strips the debugging information from
# the shared object (_R_SHLIB_STRIP_, as R CMD INSTALL --strip, with
# strip --strip-debug so that its symbols stay for the check of compiled
# code): R's -g debugging information is most of its size, about 4 MB,
# which alone would take the installed package past the check's 5 MB.
# The build and the check's installation compile BUILD_JOBS sources at a
# time.
CHECK_DIR  := $(CURDIR)/build/check
CHECK_DEBS := devscripts texinfo texlive-latex-base texlive-latex-recommended \
	texlive-fonts-recommended $(if $(wildcard vignettes),pandoc qpdf)

check:
	$(DEPS) $$($(RSCRIPT) tools/description-deps.R)
	$(DEPS) --deb $(CHECK_DEBS)
	rm -rf "$(CHECK_DIR)" && mkdir -p "$(CHECK_DIR)"
	cd "$(CHECK_DIR)" && MAKEFLAGS=-j$(BUILD_JOBS) $(R) CMD build "$(CURDIR)"
	cd "$(CHECK_DIR)" && MAKEFLAGS=-j$(BUILD_JOBS) _R_CHECK_CRAN_INCOMING_REMOTE_=false \
	  _R_CHECK_SYSTEM_CLOCK_=FALSE _R_SHLIB_STRIP_=true \
	  R_STRIP_SHARED_LIB="strip --strip-debug" R_RD4PDF=times,hyper \
	  $(R) CMD check --as-cran tolmaven_*.tar.gz
	@grep -qx 'Status: OK' "$(CHECK_DIR)/tolmaven.Rcheck/00check.log" || \
	  { echo "R CMD check reported problems (see above)" >&2; exit 1; }

# The R test suite and the native test program against builds with
# AddressSanitizer and UndefinedBehaviorSanitizer. The flags reach only this
# package and the test program, through a private user Makevars and the
# native build's own variables; R itself is not instrumented, so the
# sanitizer runtimes are preloaded. R frees little at exit, so leaks are not
# looked for. An allocation too large for the sanitizer fails as malloc
# fails, so that the tests of failed allocations see R's error (ASan notes
# each in its log; those notes alone fail nothing). Every report aborts the
# process and is also written under build/sanitize, so a report from any
# process fails the target.
# The test files of CHECKER_SKIPS are left out here and under valgrind:
# they check arithmetic written in R on top of upfirdn() and fft(), whose
# compiled paths the other files reach, and instrumented they would take
# longer than the rest of the suite. (The Kaiser-window designs' tests,
# test-lowpass.R, run here for the core's screen of lengths, and are left
# out under valgrind.)
CHECKER_SKIPS ?= resample|theory
SANITIZE_DIR    := $(CURDIR)/build/sanitize
SANITIZE_LIB    := $(SANITIZE_DIR)/lib
SANITIZE_NATIVE := $(SANITIZE_DIR)/native
SANITIZE_FLAGS  := -fsanitize=address,undefined -fno-sanitize-recover=undefined \
	-fno-omit-frame-pointer
SANITIZE_CXX     = $(firstword $(R_CXX))
SANITIZE_ENV     = \
	LD_PRELOAD="$$($(SANITIZE_CXX) -print-file-name=libasan.so) $$($(SANITIZE_CXX) -print-file-name=libubsan.so)" \
	ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1:halt_on_error=1:abort_on_error=1:log_path=$(SANITIZE_DIR)/report \
	UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1:log_path=$(SANITIZE_DIR)/report

# What ASan writes for each allocation it lets fail: a note, not a report.
SANITIZE_ALLOCATION_NOTE := ^==[0-9]*==WARNING: AddressSanitizer failed to allocate 0x[0-9a-f]* bytes$$

sanitize: native-deps
	rm -rf "$(SANITIZE_DIR)" && mkdir -p "$(SANITIZE_DIR)"
	printf 'CXXFLAGS += %s\nLDFLAGS += %s\n' "$(SANITIZE_FLAGS)" "$(SANITIZE_FLAGS)" \
	  > "$(SANITIZE_DIR)/Makevars"
	export R_MAKEVARS_USER="$(SANITIZE_DIR)/Makevars" && \
	  $(call install_into,$(SANITIZE_LIB),--no-test-load)
	$(MAKE) TOLMAVEN_LIB="$(SANITIZE_LIB)" NATIVE_BUILD="$(SANITIZE_NATIVE)" \
	  NATIVE_CXXFLAGS="-O2 -g $(SANITIZE_FLAGS)" NATIVE_LDFLAGS="$(SANITIZE_FLAGS)" \
	  "$(SANITIZE_NATIVE)/tolmaven-native-test"
	{ $(SANITIZE_ENV) $(SUITE_ENV) R_LIBS="$(SANITIZE_LIB)" $(RSCRIPT) tools/run-tests.R \
	    '$(CHECKER_SKIPS)' --except && \
	  $(SANITIZE_ENV) R_HOME="$(R_HOME_DIR)" R_LIBS="$(SANITIZE_LIB)" \
	    "$(SANITIZE_NATIVE)/tolmaven-native-test"; } || \
	  status=$$?; \
	  reports=$$(for f in "$(SANITIZE_DIR)"/report.*; do \
	    [ -e "$$f" ] && grep -qv '$(SANITIZE_ALLOCATION_NOTE)' "$$f" && echo "$$f"; \
	  done); \
	  [ -z "$$reports" ] || cat $$reports >&2; \
	  [ -z "$$reports" ] && [ "$${status:-0}" = 0 ]

# The R test suite with R under valgrind's memcheck, against the test
# library (built afresh only when older than the sources, as make test
# leaves it): any invalid read or write, or use of an uninitialised value,
# fails the target.
# Besides the files the sanitizers leave out, the test files of
# VALGRIND_SKIPS are left out: simulations and file jobs written in R over
# routines whose compiled paths other files reach (the workers of the jobs
# do not run under valgrind anyway), and the fuzzing of arguments and the
# long signals' bit-for-bit cases (their references are sums in plain R),
# which the sanitizers' run covers; under valgrind each would take minutes.
VALGRIND := valgrind -q --error-exitcode=1
VALGRIND_SKIPS ?= $(CHECKER_SKIPS)|lowpass|ber|jobs|fuzz|long-signals

valgrind: deps $(TEST_DLL)
	$(DEPS) --deb valgrind
	$(SUITE_ENV) R_LIBS="$(TEST_LIB)" $(R) -d "$(VALGRIND)" --vanilla \
	  -f tools/run-tests.R --args '$(VALGRIND_SKIPS)' --except

# The package built with other flags, given through a private user Makevars
# as a user's ~/.R/Makevars would give them (R puts them after the
# package's own), must give the same bits: the tests that compare the
# kernels with plain R (FLAGS_TESTS, a pattern of test file names; empty for
# the whole suite) and the native test program pass against it, and
# tools/kernel-values.R gives byte for byte what it gives for the test
# library's build. Each build is made, tested and kept in build/flags.
#   make check-flags     -O2 -march=native -ffp-contract=fast, which fuses
#                        multiply-adds wherever the sources do not forbid
#                        it. Also: every source file includes strict_fp.h
#                        first, and builds with -ffast-math and the like
#                        fail with that header's message, and builds
#                        linked with -ffast-math with configure's.
#   make check-baseline  -DTOLMAVEN_BASELINE_ONLY: no AVX2 build of the
#                        kernels (nm must find none), so only the baseline
#                        build is linked in, on an AVX2 machine too.
FLAGS_DIR     := $(CURDIR)/build/flags
FLAGS_TESTS   ?= rcosine|sqrtrcosine|sinc|lengths|pulse-parameters|taps|upfirdn|long-signals|constellation
CONTRACT_VARS := CXXFLAGS = -O2 -march=native -ffp-contract=fast
BASELINE_VARS := CPPFLAGS += -DTOLMAVEN_BASELINE_ONLY
REFUSED_FLAGS := -ffast-math -ffinite-math-only -funsafe-math-optimizations \
	-fsingle-precision-constant
# Link flags that change the floating-point environment of the R process.
REFUSED_LDFLAGS := -ffast-math
TEST_DLL      := $(TEST_LIB)/tolmaven/libs/tolmaven.so

# $(call flags_install,NAME,MAKEVARS): this checkout built with the user
# Makevars line MAKEVARS into $(FLAGS_DIR)/NAME/lib.
flags_install = mkdir -p "$(FLAGS_DIR)/$(1)" && \
	printf '%b\n' "$(2)" > "$(FLAGS_DIR)/$(1)/Makevars" && \
	export R_MAKEVARS_USER="$(FLAGS_DIR)/$(1)/Makevars" && \
	$(call install_into,$(FLAGS_DIR)/$(1)/lib)

# $(call kernel_values,LIB,FILE): the kernels' values from the tolmaven in
# LIB, written to FILE.
kernel_values = R_LIBS="$(1)" $(RSCRIPT) tools/kernel-values.R "$(2)"

# $(call check_build,NAME,MAKEVARS[,TESTS]): the checks above for one
# build, running the test files TESTS matches (FLAGS_TESTS by default).
define check_build
	$(call flags_install,$(1),$(2))
	$(SUITE_ENV) R_LIBS="$(FLAGS_DIR)/$(1)/lib" $(RSCRIPT) tools/run-tests.R '$(or $(3),$(FLAGS_TESTS))'
	@$(call native_tests,$(FLAGS_DIR)/$(1)/lib,$(FLAGS_DIR)/$(1)/native)
	$(call kernel_values,$(TEST_LIB),$(FLAGS_DIR)/test-lib.values)
	$(call kernel_values,$(FLAGS_DIR)/$(1)/lib,$(FLAGS_DIR)/$(1).values)
	cmp "$(FLAGS_DIR)/test-lib.values" "$(FLAGS_DIR)/$(1).values"
	@echo "the kernels' values of the $(1) build: the test library's, to the bit"
endef

# $(call expect_refused,FLAG,MAKEVARS,HOW): a build with the user Makevars
# line MAKEVARS must fail with the message "tolmaven cannot be HOW with
# FLAG" (HOW is built or linked); its log is kept in build/flags/refused.
expect_refused = log="$(FLAGS_DIR)/refused/$(3)$(1).log"; \
	if ( $(call flags_install,refused,$(2)) ) > "$$log" 2>&1; then \
	  echo "a build $(3) with $(1) was not refused (see $$log)" >&2; exit 1; \
	fi; \
	grep -m1 -F "tolmaven cannot be $(3) with $(1)" "$$log" || \
	  { cat "$$log" >&2; echo "the build $(3) with $(1) failed for another reason" >&2; exit 1; }; \
	echo "a build $(3) with $(1) is refused, as it must be"

check-flags: deps $(TEST_DLL)
	@for f in src/*.cpp src/core/*.cpp; do \
	  case "$$(grep -m1 '^#include' "$$f")" in \
	    '#include "strict_fp.h"'*|'#include "core/strict_fp.h"'*) ;; \
	    *) echo "$$f: the first #include must be \"core/strict_fp.h\"" >&2; exit 1 ;; \
	  esac; \
	done
	rm -rf "$(FLAGS_DIR)/contract" "$(FLAGS_DIR)/refused"
	mkdir -p "$(FLAGS_DIR)/refused"
	$(call check_build,contract,$(CONTRACT_VARS))
	@$(foreach flag,$(REFUSED_FLAGS),\
	  $(call expect_refused,$(flag),CXXFLAGS = -O2 $(flag),built);) \
	$(foreach flag,$(REFUSED_LDFLAGS),\
	  $(call expect_refused,$(flag),LDFLAGS = $(flag),linked);) true

check-baseline: deps $(TEST_DLL)
	rm -rf "$(FLAGS_DIR)/baseline"
	$(call check_build,baseline,$(BASELINE_VARS))
	@builds() { nm -C "$$1" | grep -c 'tolmaven::core::avx[0-9]*::variant$$' || true; }; \
	  normal=$$(builds "$(TEST_DLL)"); \
	  baseline=$$(builds "$(FLAGS_DIR)/baseline/lib/tolmaven/libs/tolmaven.so"); \
	  echo "AVX2 and AVX-512 builds of the kernels: $$normal in the test library's build," \
	    "$$baseline in the baseline build"; \
	  [ "$$baseline" = 0 ] || { echo "the baseline build has an AVX build" >&2; exit 1; }

# The core's own tests (tests/core, no R): every build of the kernels this
# processor runs, on the same inputs, against the scalar forms, to the bit.
# $(call core_test,CXX,PROGRAM[,FLAGS]) builds the program with CXX.
# The FFT filter is left out: it is not one of the exact kernels these
# tests hold to the bits, it needs FFTW to link, which the static aarch64
# build has no library of, and the R suite tests it against the direct sum.
CORE_SOURCES  := $(filter-out src/core/fft_filter.cpp,$(wildcard src/core/*.cpp))
CORE_HEADERS  := $(wildcard src/core/*.h)
CORE_CXXFLAGS := -std=c++17 -O2 -ffp-contract=off -Wall -Wextra -pedantic -Werror
# $(call compile_each,SOURCES,DIR,COMMAND): COMMAND run on each of SOURCES,
# BUILD_JOBS at a time, with "$$1" the source and "$$o" its object file in
# DIR (made afresh); fails if any compilation fails.
compile_each = rm -rf "$(2)" && mkdir -p "$(2)" && \
	printf '%s\n' $(1) | xargs -n 1 -P $(BUILD_JOBS) sh -c \
	  'o="$(2)/$$(echo "$$1" | tr / _).o" && $(3)' sh
# $(call core_program,CXX,PROGRAM,SOURCE[,FLAGS]) builds any program on the
# core alone, as the benchmark of its builds (bench/variants.cpp).
core_program = $(call compile_each,$(3) $(CORE_SOURCES),$(2).objects,\
	  $(1) $(CORE_CXXFLAGS) $(4) -Isrc -c "$$1" -o "$$o") && \
	$(1) $(CORE_CXXFLAGS) $(4) "$(2).objects"/*.o -o "$(2)"
core_test = $(call core_program,$(1),$(2),tests/core/core_test.cpp,$(3))

# The FFT filter, left out of the program, is compiled alone against
# FFTW's header and no R path, so every file of the core is shown free of R.
core-test:
	$(call core_test,$(firstword $(R_CXX)),build/core/core-test)
	$(firstword $(R_CXX)) $(CORE_CXXFLAGS) $$(pkg-config --cflags fftw3) -Isrc \
	  -fsyntax-only src/core/fft_filter.cpp
	build/core/core-test

# Builds on the compilers and platforms CRAN uses besides this one:
#   clang    the package installed with Debian's clang (through a private
#            user Makevars), the tests of PORTABLE_TESTS and the native
#            program against it, the kernels' values byte for byte those
#            of the test library's build (as for the flag checks), and
#            the core's tests built with clang;
#   aarch64  every source of src/ compiled with g++-aarch64-linux-gnu
#            against R's and Rcpp's headers, and the core's tests built
#            static and run under qemu-aarch64-static, so the vector passes
#            in NEON are held to the bits of their scalar form there;
#   Windows  every source of src/ compiled with g++-mingw-w64-x86-64.
# The cross compiles are compile-only, with warnings as errors.
PORTABLE_DIR   := $(CURDIR)/build/portable
PORTABLE_DEBS  := clang g++-aarch64-linux-gnu g++-mingw-w64-x86-64 qemu-user-static
# The R tests run with clang's build: the kernels' tables against plain R
# (FLAGS_TESTS), and the entry frame's conversions, errors and unwinding
# and the interrupts, which rest on the compiler's C++ runtime; the rest
# of the suite tests R code over the same routines.
PORTABLE_TESTS ?= $(FLAGS_TESTS)|entry-frame|interrupts
CLANG_VARS     := CXX = clang++ -std=gnu++17\nCXX11 = clang++\nCXX14 = clang++\nCXX17 = clang++
CROSS_CXXFLAGS := -std=gnu++17 -O2 -ffp-contract=off -Wall -pedantic -Werror
# R's and Rcpp's headers as system headers: their own warnings (Rcpp's
# visibility attributes under mingw) are not this package's.
# FFTW's header is the native one, copied alone into a directory of its
# own: Debian ships no cross build of FFTW, and fftw3.h is the same
# portable C declarations on every platform (Debian installs one copy for
# all its architectures), so compiling against it is sound where linking
# against the native library would not be.
CROSS_FFTW_DIR := $(PORTABLE_DIR)/fftw-include
CROSS_INCLUDE   = $(patsubst -I%,-isystem %,$(shell $(R) CMD config --cppflags)) \
	-isystem $(RCPP_INCLUDE) -isystem $(CROSS_FFTW_DIR)

# $(call cross_compile,CXX,NAME): every source of src/ compiled with CXX.
cross_compile = mkdir -p "$(CROSS_FFTW_DIR)" && \
	cp "$$(pkg-config --variable=includedir fftw3)/fftw3.h" "$(CROSS_FFTW_DIR)/" && \
	$(call compile_each,$(wildcard src/*.cpp src/core/*.cpp),$(PORTABLE_DIR)/$(2),\
	  $(1) $(CROSS_CXXFLAGS) $(CROSS_INCLUDE) -Isrc -Iinst/include -c "$$1" -o "$$o") && \
	echo "every source of src/ compiles with $(1)"

check-portable: deps native-deps $(TEST_DLL)
	$(DEPS) --deb $(PORTABLE_DEBS)
	rm -rf "$(PORTABLE_DIR)" "$(FLAGS_DIR)/clang" && mkdir -p "$(PORTABLE_DIR)"
	$(call check_build,clang,$(CLANG_VARS),$(PORTABLE_TESTS))
	$(call core_test,clang++,$(PORTABLE_DIR)/core-test-clang)
	"$(PORTABLE_DIR)/core-test-clang"
	$(call cross_compile,aarch64-linux-gnu-g++,aarch64)
	$(call cross_compile,x86_64-w64-mingw32-g++,mingw)
	$(call core_test,aarch64-linux-gnu-g++,$(PORTABLE_DIR)/core-test-aarch64,-static)
	qemu-aarch64-static "$(PORTABLE_DIR)/core-test-aarch64"

include tools/make/cluster.mk
