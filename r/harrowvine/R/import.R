# The map and data files of a run from a lab's tables (harrowvine-import).

# A table given as a data frame is written as a comma-separated file in the
# run folder; a file name is used as it is.
hv_table_file <- function(x, dir, name) {
  if (is.null(x)) return(NULL)
  if (is.data.frame(x)) {
    cells <- vapply(x, function(col) any(grepl("[,\"\n]", as.character(col))), logical(1))
    if (any(cells) || any(grepl("[,\"\n]", names(x)))) {
      stop(sprintf("the %s table holds a comma, quote or line break in a cell or name", name),
           call. = FALSE)
    }
    path <- file.path(dir, paste0(name, ".csv"))
    utils::write.table(x, path, sep = ",", quote = FALSE, row.names = FALSE, na = "NA")
    return(path)
  }
  if (!is.character(x) || length(x) != 1L || is.na(x)) {
    stop(sprintf("%s must be a file name or a data frame", name), call. = FALSE)
  }
  if (!file.exists(x)) stop(sprintf("the %s file \"%s\" does not exist", name, x), call. = FALSE)
  normalizePath(x)
}

hv_option <- function(flag, value) {
  if (is.null(value)) return(character(0))
  if (length(value) > 1L) value <- paste(value, collapse = ",")
  c(flag, as.character(value))
}

hv_import <- function(genotypes = NULL, map = NULL, phenotypes, vcf = NULL, parents = NULL,
                      cm_per_mb = NULL, bin = NULL, codes = NULL, mother = NULL, father = NULL,
                      environment = NULL, replication = NULL,
                      mode = c("embryo", "endosperm"), map_function = c("K", "H", "HW"),
                      dir = tempfile("harrowvine-")) {
  mode <- match.arg(mode)
  map_function <- match.arg(map_function)
  if (missing(phenotypes) || is.null(phenotypes)) stop("phenotypes is missing", call. = FALSE)
  if (is.null(vcf) == is.null(genotypes)) {
    stop("give either genotypes (a genotype table) or vcf (a VCF or BCF file)", call. = FALSE)
  }
  if (!is.null(genotypes) && is.null(map)) stop("a genotype table needs a map table", call. = FALSE)
  if (!is.null(vcf)) {
    if (is.null(parents) || length(parents) != 2L) {
      stop("a VCF file needs parents: the two parents' sample names", call. = FALSE)
    }
    if (is.null(map) == is.null(cm_per_mb)) {
      stop("a VCF file needs either a map table or cm_per_mb", call. = FALSE)
    }
  }
  dir.create(dir, showWarnings = FALSE, recursive = TRUE)
  dir <- normalizePath(dir)
  args <- c(hv_option("--genotypes", hv_table_file(genotypes, dir, "genotypes")),
            hv_option("--vcf", hv_table_file(vcf, dir, "vcf")),
            hv_option("--parents", parents),
            hv_option("--map", hv_table_file(map, dir, "map_table")),
            hv_option("--cm-per-mb", cm_per_mb),
            hv_option("--bin", bin),
            hv_option("--phenotypes", hv_table_file(phenotypes, dir, "phenotypes")),
            hv_option("--codes", codes),
            hv_option("--mother", mother), hv_option("--father", father),
            hv_option("--environment", environment), hv_option("--replication", replication),
            "--mode", mode, "--map-function", map_function)
  map_file <- file.path(dir, "map.txt")
  data_file <- file.path(dir, "data.txt")
  log <- hv_call("harrowvine-import", c(args, map_file, data_file), dir)
  structure(list(map = map_file, data = data_file, dir = dir,
                 report = readLines(log$stderr, warn = FALSE)),
            class = "harrowvine_input")
}

print.harrowvine_input <- function(x, ...) {
  cat("harrowvine input files in", x$dir, "\n")
  cat("  map: ", x$map, "\n  data:", x$data, "\n")
  if (length(x$report)) cat(paste0("  ", x$report), sep = "\n")
  invisible(x)
}
