# Long runs, none of them part of make test: the benchmarks, the accuracy
# scan, the vignette's error-rate curves and the interrupt trials.

bench:
	$(DEPS) $(RUN_DEPS) bench
	$(DEPS) --optional gsignal
	$(call install_into,$(BENCH_LIB))
	$(call core_program,$(firstword $(R_CXX)),build/bench/variants,bench/variants.cpp)
	$(call core_program,$(firstword $(R_CXX)),build/bench/multirate-variants,bench/multirate-variants.cpp)
	R_LIBS="$(BENCH_LIB)" $(RSCRIPT) bench/run.R
# pulse_taps() over the whole grid of designs against Rmpfr (a few minutes).
accuracy-scan: deps $(TEST_DLL)
	R_LIBS="$(TEST_LIB)" $(RSCRIPT) tools/accuracy-scan.R

# The vignette's error-rate curves (vignettes/ber-curves.csv), on
# BER_WORKERS local worker processes (a minute or two on 8).
BER_WORKERS ?= 8
ber-curves: deps $(TEST_DLL)
	R_LIBS="$(TEST_LIB)" $(RSCRIPT) tools/ber-curves.R $(BER_WORKERS)

# Every exported function on 1e8 elements, interrupted by SIGINT at random
# times, 20 calls each: each must stop within 0.5 s and hold nothing
# afterwards (several minutes; needs a few GB of memory).
interrupt-trials: deps $(TEST_DLL)
	R_LIBS="$(TEST_LIB)" $(RSCRIPT) tools/interrupt-trials.R
