# The package built with other flags, given through a private user Makevars
# as a user's ~/.R/Makevars would give them (R puts them after the
# package's own), must give the same bits: the tests that compare the
# kernels with plain R (FLAGS_TESTS, a pattern of test file names; empty for
# the whole suite) and the native test program pass against it, and
# tools/kernel-values.R gives byte for byte what it gives for the test
# library's build. Each build is made, tested and kept in a folder of its
# own, build/flags/NAME.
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
	@$(call native_tests,$(FLAGS_DIR)/$(1)/lib,$(FLAGS_DIR)/$(1)/native,$(NATIVE_BUILD))
	$(call kernel_values,$(TEST_LIB),$(FLAGS_DIR)/$(1)/test-lib.values)
	$(call kernel_values,$(FLAGS_DIR)/$(1)/lib,$(FLAGS_DIR)/$(1)/build.values)
	cmp "$(FLAGS_DIR)/$(1)/test-lib.values" "$(FLAGS_DIR)/$(1)/build.values"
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
