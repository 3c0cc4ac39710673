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

.PHONY: deps document install demo figures test

# knitr, rmarkdown and pandoc build the vignette.
deps:
	$(DEPS) Rcpp testthat knitr rmarkdown
	$(DEPS) --deb pandoc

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
	rm -rf "$(TEST_LIB)" && mkdir -p "$(TEST_LIB)"
	$(R) CMD INSTALL --preclean -l "$(TEST_LIB)" .
	R_LIBS="$(TEST_LIB)" $(RSCRIPT) tools/run-tests.R
