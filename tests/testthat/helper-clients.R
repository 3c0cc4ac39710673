# C++ clients of tolmaven's API, compiled by Rcpp::sourceCpp() from
# tests/testthat/fixtures once per session each; sourceCpp() needs a
# compiler.
compiled_clients <- new.env()

compiled_client <- function(fixture) {
  skip_on_cran()
  skip_if(!nzchar(Sys.which(sub(" .*", "", system2(
    file.path(R.home("bin"), "R"), c("CMD", "config", "CXX"), stdout = TRUE)))),
    "no C++ compiler")
  if (is.null(compiled_clients[[fixture]])) {
    client <- new.env()
    Rcpp::sourceCpp(test_path("fixtures", fixture), env = client, showOutput = FALSE)
    compiled_clients[[fixture]] <- client
  }
  compiled_clients[[fixture]]
}
