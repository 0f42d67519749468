# The settings file of a run, made from settings = list(...), a settings file
# and the method.

test_that("settings take the place of their keys, in any spelling, or are added", {
  config <- tempfile(fileext = ".conf")
  writeLines(c("# a comment", "_map_epistasis 1", "_Permutation_times 1000", "_SL_QTL 0.05"), config)
  lines <- harrowvine:::hv_settings_lines(
    list(MAP_EPISTASIS = 0, `_permutation_times` = 200, walk_speed = 0.5, show_all_peaks = TRUE),
    config)
  expect_identical(lines, c("# a comment", "_map_epistasis 0", "_Permutation_times 200",
                            "_SL_QTL 0.05", "_walk_speed 0.5", "_show_all_peaks 1"))
})

test_that("without a settings file only the given keys are written", {
  lines <- harrowvine:::hv_settings_lines(list(SL_effect = 1e-5), NULL)
  expect_identical(grep("^_", lines, value = TRUE), "_SL_effect 0.00001")
})

test_that("the method sets the Gibbs sample size or refuses a contradiction", {
  expect_true("_Gibbs_sample_size 0" %in%
                harrowvine:::hv_settings_lines(list(Gibbs_sample_size = 5000), NULL, "jackknife"))
  expect_error(harrowvine:::hv_settings_lines(list(Gibbs_sample_size = 0), NULL, "gibbs"),
               "Gibbs_sample_size above 0")
  expect_true("_Gibbs_sample_size 5000" %in%
                harrowvine:::hv_settings_lines(list(Gibbs_sample_size = 5000), NULL, "gibbs"))
})

test_that("bad settings are refused before any program runs", {
  cases <- list(
    list(list(permutations = 100), "unknown setting \"permutations\""),
    list(list(SL_QTL = "a lot"), "must be one number"),
    list(list(SL_QTL = c(0.01, 0.05)), "must be one number"),
    list(list(0.01), "named list"))
  for (case in cases) {
    expect_error(harrowvine:::hv_settings_lines(case[[1]], NULL), case[[2]], fixed = TRUE)
  }
  expect_error(harrowvine:::hv_settings_lines(list(), tempfile()), "does not exist")
})

test_that("threads and traits become arguments or are refused", {
  expect_identical(harrowvine:::hv_traits_argument(c(1, 3)), c("--traits", "1,3"))
  expect_identical(harrowvine:::hv_traits_argument(c("T1", "2-5")), c("--traits", "T1,2-5"))
  expect_error(harrowvine:::hv_traits_argument("T1,T2"), "without commas")
  expect_identical(harrowvine:::hv_threads_argument(4), c("--threads", "4"))
  for (bad in list(0, 2.5, 2000, NA_real_, "4")) {
    expect_error(harrowvine:::hv_threads_argument(bad), "whole number")
  }
})
