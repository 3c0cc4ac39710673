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
TOLMAVEN_LIBS     = -L$(TOLMAVEN_DLL_DIR) -l:tolmaven.so \
                    -Wl,-rpath,$(TOLMAVEN_DLL_DIR) \
                    $(shell $(R) CMD config --ldflags) -Wl,-rpath,$(R_HOME_DIR)/lib

# The native test program: GoogleTest on an embedded R. A build with other
# flags (sanitizers, say) sets NATIVE_CXXFLAGS and NATIVE_LDFLAGS, its own
# NATIVE_BUILD, and TOLMAVEN_LIB to a library it has installed itself. The
# reference sums in the tests need -ffp-contract=off as the kernels do.
NATIVE_BUILD    ?= $(CURDIR)/build/native
NATIVE_CXXFLAGS ?= -O2 -g
NATIVE_LDFLAGS  ?=
NATIVE_SOURCES  := $(wildcard tests/native/*.cpp)
NATIVE_HEADERS  := $(wildcard tests/native/*.h)
NATIVE_OBJECTS   = $(NATIVE_SOURCES:tests/native/%.cpp=$(NATIVE_BUILD)/%.o)
NATIVE_TEST      = $(NATIVE_BUILD)/tolmaven-native-test

PACKAGE_FILES := DESCRIPTION NAMESPACE $(wildcard R/*.R src/*.cpp src/*.h \
                 src/Makevars inst/include/*.h)

define install-test-lib
rm -rf "$(TEST_LIB)" && mkdir -p "$(TEST_LIB)"
$(R) CMD INSTALL --preclean -l "$(TEST_LIB)" .
endef

# The benchmarks (bench/README.md) run against a library of their own.
BENCH_LIB := $(CURDIR)/build/bench-lib

.PHONY: deps native-deps document install demo figures test native-test bench

# knitr, rmarkdown and pandoc build the vignette.
deps:
	$(DEPS) Rcpp testthat knitr rmarkdown
	$(DEPS) --deb pandoc

native-deps: deps
	$(DEPS) --deb libgtest-dev

document:
	$(DEPS) Rcpp roxygen2
	$(RSCRIPT) -e 'roxygen2::roxygenise(load_code = roxygen2::load_source)'

install: deps
	mkdir -p "$(USER_LIB)"
	$(R) CMD INSTALL --preclean -l "$(USER_LIB)" .

demo: install
	R_LIBS_USER="$(USER_LIB)" $(RSCRIPT) demo/pulses.R "$(DEMO_DIR)"

figures: install
	R_LIBS_USER="$(USER_LIB)" $(RSCRIPT) demo/pulses.R "$(FIGURES_DIR)"

test: deps
	$(install-test-lib)
	R_LIBS="$(TEST_LIB)" $(RSCRIPT) tools/run-tests.R
	$(MAKE) native-test

bench:
	$(DEPS) Rcpp bench
	rm -rf "$(BENCH_LIB)" && mkdir -p "$(BENCH_LIB)"
	$(R) CMD INSTALL --preclean -l "$(BENCH_LIB)" .
	R_LIBS="$(BENCH_LIB)" $(RSCRIPT) bench/run.R

native-test: $(NATIVE_TEST)
	R_HOME="$(R_HOME_DIR)" $(NATIVE_TEST)

# Alone, native-test installs the package into the test library when it is
# missing there or older than the sources.
$(TEST_LIB)/tolmaven/libs/tolmaven.so: $(PACKAGE_FILES) | deps
	$(install-test-lib)

$(NATIVE_BUILD)/%.o: tests/native/%.cpp $(NATIVE_HEADERS) $(TOLMAVEN_DLL) | native-deps
	mkdir -p "$(NATIVE_BUILD)"
	$(R_CXX) $(TOLMAVEN_CPPFLAGS) -ffp-contract=off -Wall \
	  $(NATIVE_CXXFLAGS) -c $< -o $@

$(NATIVE_TEST): $(NATIVE_OBJECTS) $(TOLMAVEN_DLL)
	$(R_CXX) $(NATIVE_CXXFLAGS) $(NATIVE_OBJECTS) -o $@ \
	  $(TOLMAVEN_LIBS) -lgtest -pthread $(NATIVE_LDFLAGS)
