library(testthat)
library(harrowvine)

test_check("harrowvine")
