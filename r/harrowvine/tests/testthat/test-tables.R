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
  expect_type(tables$effects$significant, "logical")
  expect_type(tables$qtls$qtl, "integer")
  expect_identical(tables$qtls$interval_code, c("1-4", "2-6", "3-3", "5-8"))
  expect_identical(tables$qtls$qtl_label, c("Ch1@36.0", "Ch2@57.0", "Ch3@20.0", "Ch5@72.0"))
  expect_wide_is_long(tables$effects_wide, tables$effects, function(d) paste(d$trait, d$qtl))
  expect_identical(setdiff(names(tables$effects_wide), names(tables$effects)),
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
    expect_identical(q$F, max(as.numeric(profile[inside, "F"])), info = q$qtl_label)
  }
  critical <- tables$critical_values
  expect_identical(critical$critical_F, as.numeric(unique(profile[, "critical_F"])))
  expect_identical(critical$critical_lod, as.numeric(unique(profile[, "critical_lod"])))
  expect_identical(unique(tables$qtls$critical_F), critical$critical_F)
  selection <- table_cells(file.path(run$tables_dir, "selection.tsv"))
  expect_identical(critical$selection_critical_F, as.numeric(unique(selection[, "critical_F"])))
  # The thresholds at three levels; the run's own is the critical value.
  levels <- tables$thresholds
  expect_true(all(c(0.1, 0.05, 0.01) %in% levels$alpha))
  used <- levels[levels$used_by_run, ]
  expect_identical(list(used$scan, used$alpha, used$critical_F), list("1D", 0.05, critical$critical_F))
  scan <- levels[levels$scan == "1D", ]
  expect_false(is.unsorted(scan$critical_F[match(c(0.1, 0.05, 0.01), scan$alpha)]))
})

test_that("the record reads as the tables made from it", {
  skip_without_programs()
  skip_without_source()
  for (run in list(single_run(), example_run("epistasis"))) {
    expect_identical(run$record, paste0(run$result, ".record"))
    tables <- read_harrowvine(run)
    record <- read_harrowvine(run$record)
    expect_identical(read_harrowvine(run$result)$effects, record$effects)
    for (name in c("effects", "pairs")) {
      if (is.null(tables[[name]])) {
        expect_identical(nrow(record[[name]]), 0L, info = name)
        next
      }
      item <- if (name == "effects") "qtl" else "pair"
      key <- function(d) order(d$trait, d[[item]], d$effect, as.character(d$environment))
      a <- record[[name]][key(record[[name]]), , drop = FALSE]
      b <- tables[[name]][key(tables[[name]]), , drop = FALSE]
      rownames(a) <- rownames(b) <- NULL
      expect_identical(setdiff(names(b), names(a)), "mode", info = name)
      expect_identical(a, b[names(a)], info = name)
    }
    for (name in c("qtls", "thresholds", "traits", "model_variances")) {
      expect_identical(record[[name]], tables[[name]], info = name)
    }
    if (!is.null(tables$pair_loci)) expect_identical(record$pair_loci, tables$pair_loci)
    # The tables' profile adds the critical value to the record's.
    expect_identical(record$profile, tables$profile[names(record$profile)])
    for (file in list.files(run$record)) {
      name <- names(harrowvine:::hv_table_files)[harrowvine:::hv_table_files == file]
      expect_frame_is_table(record[[name]], file.path(run$record, file), numeric_columns)
    }
  }
})

test_that("the epistasis example's pairs are its table, long and wide", {
  skip_without_programs()
  skip_without_source()
  run <- example_run("epistasis")
  tables <- expect_frames_are_tables(run)
  expect_false(is.null(tables$pairs))
  expect_wide_is_long(tables$pairs_wide, tables$pairs, function(d) paste(d$trait, d$pair))
  expect_identical(tables$pairs_wide$interval_code_i, c("1-4", "3-5"))
  expect_identical(tables$pairs_wide$interval_code_j, c("2-6", "4-6"))
  expect_identical(tables$pairs_wide$qtl_label_i, c("Ch1@35.0", "Ch3@44.0"))
  expect_identical(tables$pair_loci$pair, 1:2)
  expect_identical(levels(tables$pairs$chromosome_j), paste0("Ch", 1:5))
  for (name in c("pair_selection", "scan2d")) {
    cells <- table_cells(file.path(run$tables_dir, harrowvine:::hv_table_files[[name]]))
    expect_identical(tables$critical_values[[sub("pair_selection", "pair", paste0(name, "_critical_F"))]],
                     as.numeric(unique(cells[, "critical_F"])), info = name)
  }
})

test_that("environments are factors and their effects columns of their own", {
  skip_without_programs()
  skip_without_source()
  run <- example_run("two-environments")
  tables <- expect_frames_are_tables(run)
  expect_identical(levels(tables$effects$environment), c("E1", "E2"))
  expect_identical(levels(tables$predictions$environment), c("all", "E1", "E2"))
  # Every effect has its standard error, also with environments.
  expect_false(anyNA(tables$effects$se))
  expect_wide_is_long(tables$effects_wide, tables$effects, function(d) paste(d$trait, d$qtl))
  expect_true(all(c("AmE_E1", "AmE_E2", "DeE_E2_p", "DeE_E2_se") %in% names(tables$effects_wide)))
  expect_null(tables$heritabilities)
})

test_that("tables of earlier versions read with the names of today", {
  skip_without_programs()
  skip_without_source()
  # The epistasis example's tables as harrowvine-tables wrote them before
  # the record: the interval code under qtl, yes/no, rounded numbers.
  old_dir <- test_path("old-tables")
  old <- read_harrowvine(old_dir)
  renamed <- c(qtl = "interval_code", qtl_i = "interval_code_i", qtl_j = "interval_code_j")
  for (name in names(harrowvine:::hv_table_files)) {
    file <- harrowvine:::hv_table_files[[name]]
    if (file.exists(file.path(old_dir, file))) {
      expect_frame_is_table(old[[name]], file.path(old_dir, file), numeric_columns, renamed)
    } else if (name != "qtls") {
      expect_null(old[[name]], info = file)
    }
  }
  expect_type(old$effects$significant, "logical")
  new <- read_harrowvine(example_run("epistasis"))
  # The QTLs, derived from the effect table with the peak F of the profile,
  # and the pairs are those of today's tables, labelled the same way.
  locus <- c("qtl_label", "interval_code", "chromosome", "interval", "left_marker", "right_marker",
             "position", "support_from", "support_to")
  by_genome <- new$qtls[order(new$qtls$genome_position), ]
  rownames(by_genome) <- NULL
  expect_identical(old$qtls[locus], by_genome[locus])
  expect_true(all(abs(old$qtls$F - by_genome$F) <= 0.005))
  expect_true(all(abs(old$qtls$critical_F - by_genome$critical_F) <= 0.005))
  pair_locus <- paste0(rep(c("qtl_label", "interval_code", "position"), 2), rep(c("_i", "_j"), each = 3))
  expect_identical(old$pairs_wide[pair_locus], new$pairs_wide[pair_locus])
  expect_identical(old$effects$significant, new$effects$significant)
  expect_identical(old$heritabilities$interval_code_i, new$heritabilities$interval_code_i)
  expect_null(old$thresholds)
  expect_null(old$traits)
  s <- summary(structure(list(tables = old), class = "harrowvine_result"))
  expect_identical(s$traits[[1]]$qtls[c("qtl", "interval", "position", "support")],
                   summary(example_run("epistasis"))$traits[[1]]$qtls[c("qtl", "interval", "position", "support")])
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
