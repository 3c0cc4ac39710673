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
# The tarball is built from a copy of the sources, without the other
# targets' builds (which may be under way beside it).
# The build and the check's installation compile BUILD_JOBS sources at a
# time.
CHECK_DIR  := $(CURDIR)/build/check
CHECK_DEBS := devscripts texinfo texlive-latex-base texlive-latex-recommended \
	texlive-fonts-recommended $(if $(wildcard vignettes),pandoc qpdf)

check:
	$(DEPS) $$($(RSCRIPT) tools/description-deps.R)
	$(DEPS) --deb $(CHECK_DEBS)
	rm -rf "$(CHECK_DIR)" && $(call package_copy,$(CHECK_DIR)/tolmaven)
	cd "$(CHECK_DIR)" && MAKEFLAGS=-j$(BUILD_JOBS) $(R) CMD build tolmaven
	cd "$(CHECK_DIR)" && MAKEFLAGS=-j$(BUILD_JOBS) _R_CHECK_CRAN_INCOMING_REMOTE_=false \
	  _R_CHECK_SYSTEM_CLOCK_=FALSE _R_SHLIB_STRIP_=true \
	  R_STRIP_SHARED_LIB="strip --strip-debug" R_RD4PDF=times,hyper \
	  $(R) CMD check --as-cran tolmaven_*.tar.gz
	@grep -qx 'Status: OK' "$(CHECK_DIR)/tolmaven.Rcheck/00check.log" || \
	  { echo "R CMD check reported problems (see above)" >&2; exit 1; }
