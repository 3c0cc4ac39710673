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
# (FLAGS_TESTS), and the entry frame's conversions, errors and unwinding,
# the interrupts and the receiver's loops stopped and resumed, which rest
# on the compiler's C++ runtime; the rest of the suite tests R code over
# the same routines.
PORTABLE_TESTS ?= $(FLAGS_TESTS)|entry-frame|interrupts|receiver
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
