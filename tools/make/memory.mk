# The suite under the memory checkers: AddressSanitizer and
# UndefinedBehaviorSanitizer, and valgrind.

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
# The test files of CHECKER_SKIPS are left out: they check arithmetic
# written in R on top of upfirdn() and fft(), whose compiled paths the
# other files reach, and instrumented they would take longer than the rest
# of the suite. (The Kaiser-window designs' tests, test-lowpass.R, run
# here for the core's screen of lengths.)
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

# The binding layer's test files with R under valgrind's memcheck, against
# the test library (built afresh only when older than the sources, as make
# test leaves it): any invalid read or write, or use of an uninitialised
# value, fails the target. VALGRIND_TESTS names the files where R meets
# C++: the entry frame's conversions, errors and unwinding, the C++ API
# that other packages call, the streaming filter's state, the receiver's
# loops rebuilt from their states (copied, resumed, interrupted, and as the
# C++ API holds them), the SigMF recordings and the checks of arguments.
# Only valgrind sees a use of
# uninitialised memory there; the kernels under them are held to the bits
# of their plain sums by the core's tests and the whole suite, and run
# under the sanitizers with the rest of the suite.
VALGRIND := valgrind -q --error-exitcode=1
VALGRIND_TESTS ?= entry-frame|native-api|stream|receiver|sigmf|arguments

valgrind: deps $(TEST_DLL)
	$(DEPS) --deb valgrind
	$(SUITE_ENV) R_LIBS="$(TEST_LIB)" $(R) -d "$(VALGRIND)" --vanilla \
	  -f tools/run-tests.R --args '$(VALGRIND_TESTS)'
