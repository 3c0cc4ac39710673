# The core's own tests (tests/core, no R): every build of the kernels this
# processor runs, on the same inputs, against the scalar forms, to the bit.
# $(call core_test,CXX,PROGRAM[,FLAGS]) builds the program with CXX.
# The FFT filter and the spectra's transforms are left out: they are not
# among the exact kernels these tests hold to the bits, they need FFTW to
# link, which the static aarch64 build has no library of, and the R suite
# tests them (against the direct sum, and scipy's values).
FFTW_SOURCES  := $(addprefix src/core/,fft_filter.cpp fftw_plans.cpp spectral_transforms.cpp)
CORE_SOURCES  := $(filter-out $(FFTW_SOURCES),$(wildcard src/core/*.cpp))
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

# The FFTW sources, left out of the program, are compiled alone against
# FFTW's header and no R path, so every file of the core is shown free of R.
core-test:
	$(call core_test,$(firstword $(R_CXX)),build/core/core-test)
	for source in $(FFTW_SOURCES); do \
	  $(firstword $(R_CXX)) $(CORE_CXXFLAGS) $$(pkg-config --cflags fftw3) -Isrc \
	    -fsyntax-only "$$source" || exit 1; \
	done
	build/core/core-test
