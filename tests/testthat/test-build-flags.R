# Flags of the build that would change R's own arithmetic are refused by
# configure (make check-flags shows it); a normal build must leave the
# R process's floating-point environment as it was.

test_that("loading tolmaven leaves R's subnormal arithmetic as it was", {
  skip_on_cran()
  # In a fresh R, before and after loading: the smallest normal double
  # over 4 is a subnormal number, and upfirdn() keeps one.
  out <- run_in_child(c(
    "before <- 2.2250738585072014e-308 / 4",
    "library(tolmaven)",
    "after <- 2.2250738585072014e-308 / 4",
    "cat(before > 0, identical(after, before),",
    "    identical(upfirdn(c(1e-310, 1), c(1, 0.5)), c(1e-310, 1, 0.5)))"
  ))
  expect_identical(out, "TRUE TRUE TRUE")
})
