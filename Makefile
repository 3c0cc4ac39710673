# Developer tasks for the tolmaven package. Every target installs what it
# needs first, so each works on a fresh machine. Here: the dependencies,
# the user's installation and the demo, the test suite and the test
# library; the other checks, a file each, in tools/make/ (included below):
#   native.mk    the native test program (GoogleTest on an embedded R)
#   core.mk      the core's own tests, without R
#   runs.mk      long runs: benchmarks, accuracy scan, error-rate curves,
#                interrupt trials
#   check.mk     R CMD check --as-cran
#   memory.mk    the suite under the sanitizers and under valgrind
#   flags.mk     builds with other flags, and the baseline build alone
#   portable.mk  clang, aarch64 and Windows builds
#   cluster.mk   the cluster tests on a Slurm cluster of their own
# Each target builds into a folder of its own under build/, so that
# targets run side by side (as .ci/run runs them) share no build.

R        ?= R
RSCRIPT  ?= Rscript
DEPS     := tools/install-deps.sh

# Tests run against a private library, so they see exactly this checkout.
TEST_LIB := $(CURDIR)/build/lib
TEST_DLL := $(TEST_LIB)/tolmaven/libs/tolmaven.so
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
# $(call tolmaven_cppflags,LIB): the same against the headers of the
# tolmaven in library tree LIB.
tolmaven_cppflags = $(shell $(R) CMD config --cppflags) -I$(RCPP_INCLUDE) \
                    -I$(abspath $(1))/tolmaven/include
TOLMAVEN_CPPFLAGS = $(call tolmaven_cppflags,$(TOLMAVEN_LIB))
# RcppArmadillo's headers where it is installed, for the native test that
# includes tolmaven's buffer header before them.
ARMADILLO_INCLUDE = $(shell $(RSCRIPT) -e 'cat(system.file("include", package = "RcppArmadillo"))')
TOLMAVEN_LIBS     = -L$(TOLMAVEN_DLL_DIR) -l:tolmaven.so \
                    -Wl,-rpath,$(TOLMAVEN_DLL_DIR) \
                    $(shell $(R) CMD config --ldflags) -Wl,-rpath,$(R_HOME_DIR)/lib

# The package's sources. A build into a library compiles a copy of them
# (package_copy), so that builds into different libraries can run at once.
PACKAGE_FILES := DESCRIPTION NAMESPACE configure $(wildcard R/*.R src/*.cpp \
                 src/*.h src/core/*.cpp src/core/*.h src/Makevars.in \
                 inst/include/*.h inst/include/tolmaven/*.h \
                 inst/include/tolmaven/buffers/*.h)

# $(call package_copy,DIR): this checkout's files in DIR (made afresh),
# without its builds and anything compiled.
package_copy = rm -rf "$(1)" && mkdir -p "$(1)" && \
	tar -cf - --exclude=./build --exclude=./.git --exclude='*.o' --exclude='*.so' \
	  --exclude=./src/Makevars --exclude='*.tar.gz' . | tar -xf - -C "$(1)"

# $(call install_into,LIB[,OPTIONS]): a fresh build of this checkout in
# library LIB, with further R CMD INSTALL options, compiled BUILD_JOBS
# sources at a time, from a copy of the sources in LIB.src.
install_into = rm -rf "$(1)" && mkdir -p "$(1)" && $(call package_copy,$(1).src) && \
	MAKEFLAGS=-j$(BUILD_JOBS) $(R) CMD INSTALL --preclean $(2) -l "$(1)" "$(1).src"

# The benchmarks (bench/README.md) run against a library of their own.
BENCH_LIB := $(CURDIR)/build/bench-lib

# The whole suite, its heavy tests included: testthat skips the tests marked
# skip_on_cran() unless NOT_CRAN is true. R CMD check (make check) leaves it
# unset, as CRAN does.
SUITE_ENV := NOT_CRAN=true

# Parallel jobs for the package's builds and the native tests'.
BUILD_JOBS ?= $(shell nproc 2>/dev/null || echo 2)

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
document:
	$(DEPS) $(RUN_DEPS) roxygen2
	$(RSCRIPT) -e 'roxygen2::roxygenise(load_code = roxygen2::load_source)'

# make install and make demo install the package as a user gets it: R CMD
# build, which builds the vignettes, then R CMD INSTALL of its tarball, so
# that vignette(package = "tolmaven") lists them. Without pandoc (which
# only root can install from Debian) the vignettes cannot be built, and
# the package is installed without them, saying so.
PACKAGE_DIR := $(CURDIR)/build/package

install: deps
	rm -rf "$(PACKAGE_DIR)" && $(call package_copy,$(PACKAGE_DIR)/tolmaven)
	cd "$(PACKAGE_DIR)" && if $(RSCRIPT) -e 'quit(status = !rmarkdown::pandoc_available())'; then \
	  MAKEFLAGS=-j$(BUILD_JOBS) $(R) CMD build --no-manual tolmaven; \
	else \
	  echo "pandoc is not installed: the vignettes are not built (install pandoc as root)" >&2; \
	  $(R) CMD build --no-manual --no-build-vignettes tolmaven; \
	fi
	mkdir -p "$(USER_LIB)"
	MAKEFLAGS=-j$(BUILD_JOBS) $(R) CMD INSTALL -l "$(USER_LIB)" "$(PACKAGE_DIR)"/tolmaven_*.tar.gz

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
documented-output: deps $(TEST_DLL)
	$(call documented_output,$(TEST_LIB))
# Alone, a target that runs against the test library installs the package
# there when it is missing or older than the sources.
$(TEST_DLL): $(PACKAGE_FILES) | deps
	$(call install_into,$(TEST_LIB))

include tools/make/native.mk
include tools/make/core.mk
include tools/make/runs.mk
include tools/make/check.mk
include tools/make/memory.mk
include tools/make/flags.mk
include tools/make/portable.mk
include tools/make/cluster.mk
