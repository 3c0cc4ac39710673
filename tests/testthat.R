library(testthat)
library(tolmaven)

test_check("tolmaven")
