# What the tests share: the programs (HARROWVINE_BIN, else the PATH), the
# source tree of the project for its examples and expected files
# (HARROWVINE_SOURCE_DIR), runs of the examples made once, and an
# independent reader of the tab-separated tables.

programs_found <- function() {
  hv_available()
}

skip_without_programs <- function() {
  skip_if_not(programs_found(),
              "harrowvine-import, harrowvine-seed or harrowvine-tables not found (HARROWVINE_BIN)")
}

source_dir <- function() {
  dir <- Sys.getenv("HARROWVINE_SOURCE_DIR", "")
  if (nzchar(dir) && dir.exists(file.path(dir, "examples"))) dir else NULL
}

skip_without_source <- function() {
  skip_if(is.null(source_dir()), "HARROWVINE_SOURCE_DIR does not name the project's source tree")
}

extdata <- function(name) system.file("extdata", name, package = "harrowvine", mustWork = TRUE)

runs <- new.env()

# The single example from the lab's CSV files with its own settings (the
# program's defaults without epistasis), run once.
single_run <- function() {
  if (is.null(runs$single)) {
    input <- hv_import(genotypes = extdata("genotypes.csv"), map = extdata("map.csv"),
                       phenotypes = extdata("phenotypes.csv"))
    runs$single <- hv_run(input, settings = list(map_epistasis = 0), threads = 2)
  }
  runs$single
}

# Two traits (the second with the QTLs of the first and its own noise) in
# endosperm mode, simulated with harrowvine-simulate and run with light
# settings, once.
simulated_run <- function() {
  if (is.null(runs$simulated)) {
    simulate <- harrowvine:::hv_program("harrowvine-simulate")
    dir <- tempfile("simulated-")
    dir.create(dir)
    map <- file.path(dir, "map.txt")
    data <- file.path(dir, "data.txt")
    args <- c("--map", map, "--data", data, "--chromosomes", "3", "--markers", "6",
              "--spacing", "10", "--lines", "120", "--crosses", "240", "--seeds", "1",
              "--mode", "endosperm", "--qtl", "1:25:0.8:0.6:0:0.5", "--qtl", "3:30:0:0.9:0:0",
              "--traits", "2", "--other-traits", "shared", "--heritability", "0.6", "--seed", "11")
    status <- harrowvine:::hv_system(simulate, args, file.path(dir, "out"), file.path(dir, "err"))
    stopifnot(status == 0L)
    runs$simulated <- hv_run(map, data, settings = list(map_epistasis = 0, Permutation_times = 100,
                                                        Gibbs_sample_size = 1000))
  }
  runs$simulated
}

skip_without_simulator <- function() {
  skip_without_programs()
  skip_if(is.null(tryCatch(harrowvine:::hv_program("harrowvine-simulate"), error = function(e) NULL)),
          "harrowvine-simulate not found")
}

# An example of the source tree with its own settings file, run once.
example_run <- function(name) {
  if (is.null(runs[[name]])) {
    folder <- file.path(source_dir(), "examples", name)
    runs[[name]] <- hv_run(file.path(folder, "map.txt"), file.path(folder, "data.txt"),
                           config = file.path(folder, "harrowvine.conf"), threads = 2)
  }
  runs[[name]]
}

# The cells of a table as text, split at the tabs, without read.delim.
table_cells <- function(path) {
  lines <- readLines(path, warn = FALSE)
  split <- strsplit(lines, "\t", fixed = TRUE)
  header <- split[[1]]
  rows <- split[-1]
  cells <- matrix(as.character(unlist(lapply(rows, function(r) c(r, rep("", length(header) - length(r)))))),
                  ncol = length(header), byrow = TRUE)
  colnames(cells) <- header
  cells
}

# Every cell of the table file equals the cell of the data frame: NA where
# the file says NA, else the same text (text columns), level (factors),
# TRUE/FALSE (yes/no in earlier tables; logical columns) or number (numeric
# columns); numbers must be numeric columns and stay numbers. `renamed` maps
# a column of the file to its name in the frame.
expect_frame_is_table <- function(frame, path, numeric_columns = character(0), renamed = character(0)) {
  cells <- table_cells(path)
  at <- colnames(cells) %in% names(renamed)
  colnames(cells)[at] <- renamed[colnames(cells)[at]]
  label <- basename(path)
  expect_identical(nrow(frame), nrow(cells), info = label)
  expect_true(all(colnames(cells) %in% names(frame)), info = label)
  for (column in colnames(cells)) {
    text <- unname(cells[, column])
    value <- frame[[column]]
    info <- paste(label, column)
    expect_identical(is.na(value), text == "NA", info = info)
    known <- text != "NA"
    if (is.factor(value)) {
      expect_identical(as.character(value)[known], text[known], info = info)
    } else if (is.logical(value)) {
      expect_true(all(text[known] %in% c("TRUE", "FALSE", "yes", "no")), info = info)
      expect_identical(value[known], text[known] %in% c("TRUE", "yes"), info = info)
    } else if (is.numeric(value)) {
      expect_identical(as.numeric(value[known]), as.numeric(text[known]), info = info)
    } else {
      expect_false(column %in% numeric_columns, info = paste(info, "is not numeric"))
      expect_identical(value[known], text[known], info = info)
    }
  }
}

numeric_columns <- c("position", "genome_position", "support_from", "support_to", "estimate", "se",
                     "p", "F", "critical_F", "interval_position", "h2", "value", "gain",
                     "population_mean", "phenotypic_variance", "total_heritability",
                     "residual_share", "position_i", "position_j", "t", "df", "neg_log10_p",
                     "pve", "lod", "critical_lod", "drop_from", "drop_to")

# Every table file of the folder (the run's tables unless given) is its data
# frame, cell by cell; a data frame without its file is NULL.
expect_frames_are_tables <- function(run, folder = run$tables_dir) {
  tables <- read_harrowvine(if (identical(folder, run$tables_dir)) run else folder)
  files <- list.files(folder, pattern = "[.]tsv$")
  expect_true("qtl_effects.tsv" %in% files)
  for (name in names(harrowvine:::hv_table_files)) {
    file <- harrowvine:::hv_table_files[[name]]
    if (file %in% files) {
      expect_frame_is_table(tables[[name]], file.path(folder, file), numeric_columns)
    } else {
      expect_null(tables[[name]], info = file)
    }
  }
  tables
}

# Each wide row holds, under the effect's name, the long rows' estimate, se
# and p of its locus.
expect_wide_is_long <- function(wide, long, id) {
  key <- ifelse(is.na(long$environment), long$effect, paste0(long$effect, "_", long$environment))
  expect_identical(nrow(wide), length(unique(id(long))))
  row <- match(id(long), id(wide))
  expect_false(anyNA(row))
  for (i in seq_len(nrow(long))) {
    expect_identical(wide[[key[i]]][row[i]], long$estimate[i])
    expect_identical(wide[[paste0(key[i], "_se")]][row[i]], long$se[i])
    expect_identical(wide[[paste0(key[i], "_p")]][row[i]], long$p[i])
  }
}
