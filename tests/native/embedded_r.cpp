// The test program's main: one embedded R for the whole run, started the
// way any C++ program that links against tolmaven starts it.
//
// What this harness alone covers, of the three that test the C++ API: a
// program that is not an R package and links against tolmaven's shared
// library (the global functions of <tolmaven/linked.h>), <tolmaven/buffers.h>
// without Rcpp and before RcppArmadillo, `using namespace tolmaven;`, and
// the buffer functions at the edges of their contract and on many threads
// of its own. The wrappers against R's functions are the sourceCpp()
// client's (tests/testthat/fixtures/api-client.cpp); a package built with
// LinkingTo, tests/client's.
//
// R comes from libR.so and finds its files through R_HOME. The kernels look
// up Rcpp's routines in the running R, so the Rcpp namespace is loaded
// before any test runs; tolmaven itself is linked in, not loaded by R.
#include <gtest/gtest.h>

#include <cstdlib>

#define R_NO_REMAP
#include <Rembedded.h>
#include <Rinterface.h>
#include <Rinternals.h>

namespace {

bool load_namespace(const char* name) {
  SEXP call = PROTECT(Rf_lang2(Rf_install("loadNamespace"), Rf_mkString(name)));
  int failed = 0;
  R_tryEval(call, R_GlobalEnv, &failed);
  UNPROTECT(1);
  return !failed;
}

class EmbeddedR : public testing::Environment {
 public:
  void SetUp() override {
    // Without R_HOME, R would print a message and end the process.
    ASSERT_NE(std::getenv("R_HOME"), nullptr)
        << "R_HOME must be set to the output of `R RHOME`";
    // A crash is left to the default handlers (or a sanitizer's) instead of
    // R's, which would try to carry on.
    R_SignalHandlers = 0;
    char name[] = "tolmaven-native-test";
    char vanilla[] = "--vanilla";
    char silent[] = "--silent";
    char* argv[] = {name, vanilla, silent};
    Rf_initEmbeddedR(sizeof argv / sizeof argv[0], argv);
    started_ = true;
    ASSERT_TRUE(load_namespace("Rcpp")) << "the Rcpp package cannot be loaded";
  }

  void TearDown() override {
    if (started_) Rf_endEmbeddedR(0);
  }

 private:
  bool started_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new EmbeddedR);  // owned by gtest
  return RUN_ALL_TESTS();
}
