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

# $(call install_into,LIB[,OPTIONS]): a fresh build of this checkout in
# library LIB, with further R CMD INSTALL options.
install_into = rm -rf "$(1)" && mkdir -p "$(1)" && \
	$(R) CMD INSTALL --preclean $(2) -l "$(1)" .

.PHONY: deps document install demo test check sanitize valgrind

deps:
	$(DEPS) Rcpp testthat

document:
	$(DEPS) Rcpp roxygen2
	$(RSCRIPT) -e 'roxygen2::roxygenise(load_code = roxygen2::load_source)'

install: deps
	mkdir -p "$(USER_LIB)"
	$(R) CMD INSTALL --preclean -l "$(USER_LIB)" .

demo: install
	R_LIBS_USER="$(USER_LIB)" $(RSCRIPT) demo/pulses.R "$(DEMO_DIR)"

test: deps
	$(call install_into,$(TEST_LIB))
	R_LIBS="$(TEST_LIB)" $(RSCRIPT) tools/run-tests.R

# R CMD check --as-cran on the built tarball, which must find nothing to
# report. Besides every package DESCRIPTION names, it needs checkbashisms
# (devscripts) for configure, LaTeX for the PDF manual (set in Times:
# Debian has Inconsolata only inside its 1.4 GB font collection) and, with
# vignettes, pandoc and qpdf. Without a network the CRAN and clock checks
# are off.
CHECK_DIR  := $(CURDIR)/build/check
CHECK_DEBS := devscripts texinfo texlive-latex-base texlive-latex-recommended \
	texlive-fonts-recommended $(if $(wildcard vignettes),pandoc qpdf)

check:
	$(DEPS) $$($(RSCRIPT) tools/description-deps.R)
	$(DEPS) --deb $(CHECK_DEBS)
	rm -rf "$(CHECK_DIR)" && mkdir -p "$(CHECK_DIR)"
	cd "$(CHECK_DIR)" && $(R) CMD build "$(CURDIR)"
	cd "$(CHECK_DIR)" && _R_CHECK_CRAN_INCOMING_REMOTE_=false \
	  _R_CHECK_SYSTEM_CLOCK_=FALSE R_RD4PDF=times,hyper \
	  $(R) CMD check --as-cran tolmaven_*.tar.gz
	@grep -qx 'Status: OK' "$(CHECK_DIR)/tolmaven.Rcheck/00check.log" || \
	  { echo "R CMD check reported problems (see above)" >&2; exit 1; }

# The test suite against a build with AddressSanitizer and
# UndefinedBehaviorSanitizer. The flags reach only this package, through a
# private user Makevars; R itself is not instrumented, so the sanitizer
# runtimes are preloaded. R frees little at exit, so leaks are not looked
# for. Every report aborts R and is also written under build/sanitize, so a
# report from any process fails the target.
SANITIZE_DIR   := $(CURDIR)/build/sanitize
SANITIZE_LIB   := $(SANITIZE_DIR)/lib
SANITIZE_FLAGS := -fsanitize=address,undefined -fno-sanitize-recover=undefined \
	-fno-omit-frame-pointer
SANITIZE_CXX    = $(firstword $(shell $(R) CMD config CXX))
SANITIZE_ENV    = \
	LD_PRELOAD="$$($(SANITIZE_CXX) -print-file-name=libasan.so) $$($(SANITIZE_CXX) -print-file-name=libubsan.so)" \
	ASAN_OPTIONS=detect_leaks=0:halt_on_error=1:abort_on_error=1:log_path=$(SANITIZE_DIR)/report \
	UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1:log_path=$(SANITIZE_DIR)/report

sanitize: deps
	rm -rf "$(SANITIZE_DIR)" && mkdir -p "$(SANITIZE_DIR)"
	printf 'CXXFLAGS += %s\nLDFLAGS += %s\n' "$(SANITIZE_FLAGS)" "$(SANITIZE_FLAGS)" \
	  > "$(SANITIZE_DIR)/Makevars"
	export R_MAKEVARS_USER="$(SANITIZE_DIR)/Makevars" && \
	  $(call install_into,$(SANITIZE_LIB),--no-test-load)
	$(SANITIZE_ENV) R_LIBS="$(SANITIZE_LIB)" $(RSCRIPT) tools/run-tests.R || status=$$?; \
	  reports=$$(ls "$(SANITIZE_DIR)"/report.* 2>/dev/null); \
	  [ -z "$$reports" ] || cat $$reports >&2; \
	  [ -z "$$reports" ] && [ "$${status:-0}" = 0 ]

# The test suite with R under valgrind's memcheck: any invalid read or
# write, or use of an uninitialised value, fails the target.
VALGRIND := valgrind --error-exitcode=1

valgrind: deps
	$(DEPS) --deb valgrind
	$(call install_into,$(TEST_LIB))
	R_LIBS="$(TEST_LIB)" $(R) -d "$(VALGRIND)" --vanilla -f tools/run-tests.R
