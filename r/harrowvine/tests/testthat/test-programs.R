# Finding the programs and handing them their arguments.

test_that("a missing program is named with the place it was sought", {
  empty <- tempfile("no-programs-")
  dir.create(empty)
  withr_options <- options(harrowvine.bin = empty)
  on.exit(options(withr_options), add = TRUE)
  expect_error(harrowvine:::hv_program("harrowvine-seed"),
               sprintf("harrowvine-seed was not found in the folder \"%s\" (set by options(harrowvine.bin))",
                       empty), fixed = TRUE)
  options(harrowvine.bin = NULL)
  old_bin <- Sys.getenv("HARROWVINE_BIN", NA)
  old_path <- Sys.getenv("PATH")
  on.exit(if (is.na(old_bin)) Sys.unsetenv("HARROWVINE_BIN") else Sys.setenv(HARROWVINE_BIN = old_bin),
          add = TRUE)
  on.exit(Sys.setenv(PATH = old_path), add = TRUE)
  Sys.setenv(HARROWVINE_BIN = empty)
  expect_error(harrowvine:::hv_program("harrowvine-tables"), "(set by HARROWVINE_BIN)", fixed = TRUE)
  Sys.unsetenv("HARROWVINE_BIN")
  Sys.setenv(PATH = empty)
  expect_error(hv_run(extdata("map.csv"), extdata("map.csv")),
               "harrowvine-seed was not found on the PATH; set options(harrowvine.bin = FOLDER)",
               fixed = TRUE)
})

test_that("file names with blanks, quotes and shell characters reach the programs intact", {
  skip_without_programs()
  odd <- file.path(tempfile("odd-"), "a b'c\"d $(touch pwned);e")
  input <- hv_import(genotypes = extdata("genotypes.csv"), map = extdata("map.csv"),
                     phenotypes = extdata("phenotypes.csv"), dir = odd)
  expect_true(file.exists(file.path(odd, "map.txt")))
  expect_true(file.exists(file.path(odd, "data.txt")))
  expect_false(file.exists("pwned"))
  expect_false(file.exists(file.path(dirname(odd), "pwned")))
  # The programs' own folder may hold such characters too.
  bin <- file.path(tempfile("bin-"), "my 'tools' $(touch pwned)")
  dir.create(bin, recursive = TRUE)
  file.symlink(harrowvine:::hv_program("harrowvine-import"), file.path(bin, "harrowvine-import"))
  old <- options(harrowvine.bin = bin)
  on.exit(options(old), add = TRUE)
  again <- hv_import(genotypes = extdata("genotypes.csv"), map = extdata("map.csv"),
                     phenotypes = extdata("phenotypes.csv"))
  expect_identical(readLines(again$data), readLines(input$data))
  expect_false(file.exists("pwned"))
})

test_that("a failing program stops with its own message", {
  skip_without_programs()
  input <- hv_import(genotypes = extdata("genotypes.csv"), map = extdata("map.csv"),
                     phenotypes = extdata("phenotypes.csv"))
  expect_error(hv_run(input, settings = list(SL_QTL = 5)),
               "harrowvine-seed failed (exit status 255):\nharrowvine-seed: Invalid option after \"_SL_QTL\" in the config file!",
               fixed = TRUE)
  expect_error(hv_run(input, traits = "T9"),
               "The trait \"T9\" of --traits is not in the data file", fixed = TRUE)
  expect_error(hv_import(genotypes = extdata("genotypes.csv"), map = extdata("phenotypes.csv"),
                         phenotypes = extdata("phenotypes.csv")),
               "harrowvine-import failed (exit status", fixed = TRUE)
})

test_that("the import needs one source of genotypes and its map", {
  expect_error(hv_import(phenotypes = "p.csv"), "either genotypes")
  expect_error(hv_import(genotypes = "g.csv", vcf = "c.vcf", phenotypes = "p.csv"), "either genotypes")
  expect_error(hv_import(genotypes = "g.csv", phenotypes = "p.csv"), "needs a map table")
  expect_error(hv_import(vcf = "c.vcf", parents = "P1", map = "m.csv", phenotypes = "p.csv"),
               "two parents")
  expect_error(hv_import(vcf = "c.vcf", parents = c("P1", "P2"), phenotypes = "p.csv"),
               "either a map table or cm_per_mb")
  expect_error(hv_import(genotypes = tempfile(), map = "m.csv", phenotypes = "p.csv"),
               "does not exist")
})
