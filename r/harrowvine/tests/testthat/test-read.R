# Reading tables with columns this package does not know, and refusing
# cells that do not fit their column.

copy_tables <- function(run) {
  copy <- tempfile("tables-")
  dir.create(copy)
  file.copy(list.files(run$tables_dir, full.names = TRUE), copy)
  copy
}

edit_table <- function(dir, file, edit) {
  path <- file.path(dir, file)
  cells <- table_cells(path)
  cells <- edit(cells)
  writeLines(c(paste(colnames(cells), collapse = "\t"), apply(cells, 1, paste, collapse = "\t")), path)
}

test_that("columns added to the tables are read, numbers as numbers", {
  skip_without_programs()
  copy <- copy_tables(single_run())
  edit_table(copy, "qtl_effects.tsv", function(cells) {
    cbind(cells, estimate_full = sprintf("%.17g", as.numeric(cells[, "estimate"]) + 1e-9),
          note = ifelse(seq_len(nrow(cells)) %% 2 == 0, "NA", "checked"),
          calibrated = c("TRUE", "FALSE", "NA")[seq_len(nrow(cells)) %% 3 + 1])
  })
  tables <- read_harrowvine(copy)
  expect_frame_is_table(tables$effects, file.path(copy, "qtl_effects.tsv"))
  expect_type(tables$effects$estimate_full, "double")
  expect_type(tables$effects$note, "character")
  expect_type(tables$effects$calibrated, "logical")
  expect_equal(tables$effects$estimate_full, tables$effects$estimate + 1e-9, tolerance = 1e-12)
})

test_that("a cell that does not fit its column is named with its file", {
  skip_without_programs()
  cases <- list(
    list("qtl_effects.tsv", "significant", "maybe",
         "qtl_effects.tsv: the column significant holds \"maybe\" where TRUE or FALSE belongs"),
    list("qtl.tsv", "in_result_file", "1", "qtl.tsv: the column in_result_file holds \"1\""),
    list("qtl_effects.tsv", "neg_log10_p", "big",
         "qtl_effects.tsv: the column neg_log10_p holds \"big\", which is not a number"),
    list("qtl.tsv", "qtl", "first", "qtl.tsv: the column qtl holds \"first\""),
    list("profile.tsv", "interval", "x1", "profile.tsv: the column interval holds \"x1\""),
    list("profile.tsv", "interval", "2.5", "profile.tsv: the column interval holds \"2.5\", which is not a whole number"),
    list("qtl_effects.tsv", "estimate", "0.9.4", "qtl_effects.tsv: the column estimate holds \"0.9.4\""))
  for (case in cases) {
    copy <- copy_tables(single_run())
    edit_table(copy, case[[1]], function(cells) {
      cells[1, case[[2]]] <- case[[3]]
      cells
    })
    expect_error(read_harrowvine(copy), case[[4]], fixed = TRUE)
  }
  copy <- copy_tables(single_run())
  lines <- readLines(file.path(copy, "profile.tsv"))
  width <- length(strsplit(lines[1], "\t")[[1]])
  lines[5] <- sub("\t[^\t]*$", "", lines[5])
  writeLines(lines, file.path(copy, "profile.tsv"))
  expect_error(read_harrowvine(copy),
               sprintf("profile.tsv: line 5 has %d cells where the header has %d", width - 1L, width),
               fixed = TRUE)
  expect_error(read_harrowvine(tempdir()), "holds no qtl_effects.tsv")
  expect_error(read_harrowvine(42), "needs a harrowvine_result")
})

test_that("data frames import as their CSV files do", {
  skip_without_programs()
  from_files <- hv_import(genotypes = extdata("genotypes.csv"), map = extdata("map.csv"),
                          phenotypes = extdata("phenotypes.csv"))
  read <- function(name) utils::read.csv(extdata(name), colClasses = "character", check.names = FALSE)
  from_frames <- hv_import(genotypes = read("genotypes.csv"), map = read("map.csv"),
                           phenotypes = read("phenotypes.csv"))
  expect_identical(readLines(from_frames$data), readLines(from_files$data))
  expect_identical(readLines(from_frames$map), readLines(from_files$map))
  bad <- data.frame(line = "L1,L2", M1 = "A")
  expect_error(hv_import(genotypes = bad, map = read("map.csv"), phenotypes = read("phenotypes.csv")),
               "comma, quote or line break")
})

test_that("the package's lab files are those of the project's example", {
  skip_without_source()
  for (name in c("genotypes.csv", "map.csv", "phenotypes.csv")) {
    expect_identical(readLines(extdata(name)),
                     readLines(file.path(source_dir(), "examples", "single-tables", name)), info = name)
  }
})

test_that("hv_load reads an earlier result as the run did", {
  skip_without_programs()
  run <- single_run()
  again <- hv_load(run$map, run$result, data = run$data, settings = run$settings)
  for (file in list.files(run$tables_dir)) {
    expect_identical(readLines(file.path(again$tables_dir, file)),
                     readLines(file.path(run$tables_dir, file)), info = file)
  }
  expect_identical(read_harrowvine(again)$effects, read_harrowvine(run)$effects)
})

test_that("a VCF file imports as the genotype table does", {
  skip_without_programs()
  skip_without_source()
  from_table <- hv_import(genotypes = extdata("genotypes.csv"), map = extdata("map.csv"),
                          phenotypes = extdata("phenotypes.csv"))
  from_vcf <- hv_import(vcf = file.path(source_dir(), "examples", "single-vcf", "calls.vcf"),
                        parents = c("P1", "P2"), map = extdata("map.csv"),
                        phenotypes = extdata("phenotypes.csv"))
  expect_identical(readLines(from_vcf$data), readLines(from_table$data))
  expect_identical(readLines(from_vcf$map), readLines(from_table$map))
})
