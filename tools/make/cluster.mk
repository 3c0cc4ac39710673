# The tests of tests/testthat/test-cluster.R on a real Slurm cluster, a
# single node of the check's own: tools/slurm/cluster.sh starts munged,
# slurmctld and slurmd from files under a new temporary folder, on free
# ports, runs the tests against the test library, and stops every daemon it
# started on any exit, saying how long each part took. It needs root and
# Debian's slurm-wlm and munge; make test leaves these tests skipped.
CLUSTER_DEBS := slurm-wlm munge

.PHONY: check-cluster

check-cluster: deps $(TEST_LIB)/tolmaven/libs/tolmaven.so
	$(DEPS) --deb $(CLUSTER_DEBS)
	$(DEPS) future.batchtools
	tools/slurm/cluster.sh run env $(SUITE_ENV) R_LIBS="$(TEST_LIB)" \
	  $(RSCRIPT) tools/run-tests.R '^cluster$$'
