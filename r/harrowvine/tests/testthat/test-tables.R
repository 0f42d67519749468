# The data frames of read_harrowvine() against the tables harrowvine-tables
# wrote, cell by cell, for the single example from the lab's CSV files and
# for the epistasis and two-environment examples.

test_that("the single example from the lab's CSV files gives the expected result file", {
  skip_without_programs()
  skip_without_source()
  run <- single_run()
  expected <- file.path(source_dir(), "tests", "driver", "golden", "single-default", "result.txt")
  expect_identical(readLines(run$result), readLines(expected))
})

test_that("the jackknife and light settings give the expected result file", {
  skip_without_programs()
  skip_without_source()
  input <- hv_import(genotypes = extdata("genotypes.csv"), map = extdata("map.csv"),
                     phenotypes = extdata("phenotypes.csv"))
  run <- hv_run(input, method = "jackknife",
                settings = list(map_epistasis = 0, Permutation_times = 100, show_all_peaks = 1))
  expected <- file.path(source_dir(), "tests", "driver", "golden", "single-jackknife")
  expect_identical(readLines(run$result), readLines(file.path(expected, "result.txt")))
  expect_identical(readLines(paste0(run$result, ".h2.txt")),
                   readLines(file.path(expected, "result.txt.h2.txt")))
  # The run record lists every setting the program read with its value in
  # effect: the keys this package knows, the given values among them.
  record <- strsplit(grep("^setting\t", readLines(paste0(run$result, ".run.txt")), value = TRUE), "\t")
  values <- setNames(vapply(record, `[`, "", 3), tolower(vapply(record, `[`, "", 2)))
  expect_setequal(names(values), tolower(harrowvine:::hv_setting_keys))
  expect_identical(unname(values[c("_map_epistasis", "_permutation_times", "_show_all_peaks",
                                   "_gibbs_sample_size")]), c("0", "100", "1", "0"))
})

test_that("the single example's data frames are its tables, cell by cell", {
  skip_without_programs()
  run <- single_run()
  tables <- expect_frames_are_tables(run)
  expect_identical(levels(tables$effects$chromosome), paste0("Ch", 1:5))
  expect_identical(tables$chromosomes, paste0("Ch", 1:5))
  expect_identical(tables$qtls$qtl, c("1-4", "2-6", "3-3", "5-8"))
  expect_wide_is_long(tables$effects_wide, tables$effects, function(d) paste(d$trait, d$qtl))
  expect_identical(names(tables$effects_wide)[-seq_len(12)],
                   paste0(rep(c("Am", "Ae", "Dm", "De"), each = 3), c("", "_se", "_p")))
  expect_null(tables$pairs_wide)
  # The peak of each QTL is the highest F of the profile in its support
  # interval, and the threshold the profile's critical F.
  profile <- table_cells(file.path(run$tables_dir, "profile.tsv"))
  for (i in seq_len(nrow(tables$qtls))) {
    q <- tables$qtls[i, ]
    inside <- profile[, "chromosome"] == q$chromosome &
      as.numeric(profile[, "position"]) >= q$support_from &
      as.numeric(profile[, "position"]) <= q$support_to
    expect_identical(q$F, max(as.numeric(profile[inside, "F"])), info = q$qtl)
  }
  expect_identical(tables$thresholds$critical_F, as.numeric(unique(profile[, "critical_F"])))
  selection <- table_cells(file.path(run$tables_dir, "selection.tsv"))
  expect_identical(tables$thresholds$selection_critical_F,
                   as.numeric(unique(selection[, "critical_F"])))
})

test_that("the epistasis example's pairs are its table, long and wide", {
  skip_without_programs()
  skip_without_source()
  run <- example_run("epistasis")
  tables <- expect_frames_are_tables(run)
  expect_false(is.null(tables$pairs))
  expect_wide_is_long(tables$pairs_wide, tables$pairs, function(d) paste(d$trait, d$qtl_i, d$qtl_j))
  expect_identical(tables$pairs_wide$qtl_i, c("1-4", "3-5"))
  expect_identical(tables$pairs_wide$qtl_j, c("2-6", "4-6"))
  expect_identical(levels(tables$pairs$chromosome_j), paste0("Ch", 1:5))
  for (name in c("pair_selection", "scan2d")) {
    cells <- table_cells(file.path(run$tables_dir, harrowvine:::hv_table_files[[name]]))
    expect_identical(tables$thresholds[[sub("pair_selection", "pair", paste0(name, "_critical_F"))]],
                     as.numeric(unique(cells[, "critical_F"])), info = name)
  }
})

test_that("environments are factors and their effects columns of their own", {
  skip_without_programs()
  skip_without_source()
  run <- example_run("two-environments")
  tables <- expect_frames_are_tables(run)
  expect_identical(levels(tables$effects$environment), c("1", "2"))
  expect_identical(levels(tables$predictions$environment), c("all", "E1", "E2"))
  expect_true(all(is.na(tables$effects$se)))
  expect_wide_is_long(tables$effects_wide, tables$effects, function(d) paste(d$trait, d$qtl))
  expect_true(all(c("AmE1", "AmE2", "DeE2_p") %in% names(tables$effects_wide)))
  expect_null(tables$heritabilities)
})

test_that("a run into the folder of an earlier one reads its own tables alone", {
  skip_without_programs()
  skip_without_source()
  dir <- tempfile("again-")
  folder <- file.path(source_dir(), "examples")
  first <- hv_run(file.path(folder, "epistasis", "map.txt"), file.path(folder, "epistasis", "data.txt"),
                  config = file.path(folder, "epistasis", "harrowvine.conf"), dir = dir)
  expect_false(is.null(read_harrowvine(first)$pairs))
  second <- hv_run(file.path(folder, "single", "map.txt"), file.path(folder, "single", "data.txt"),
                   settings = list(map_epistasis = 0), dir = dir)
  tables <- read_harrowvine(second)
  expect_null(tables$pairs)
  expect_null(tables$scan2d)
  expect_identical(tables$effects, read_harrowvine(single_run())$effects)
})
