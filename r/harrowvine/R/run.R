# A run of harrowvine-seed and harrowvine-tables in a folder of its own.

# The keys of harrowvine.conf that the program reads (_map_function, which the
# default file shows, is not read); a key missing from the file keeps its default.
hv_setting_keys <- c(
  "_SL_filter_marker", "_grouping_criteria", "_SL_grouping",
  "_critical_distance", "_critical_marker_number", "_map_epistasis",
  "_map_high_order_epistasis", "_2D_scan", "_SL_marker", "_test_window", "_walk_speed",
  "_filter_window", "_SL_QTL", "_Permutation_times", "_Gibbs_sample_size",
  "_superior_genotype_prediction", "_SL_effect", "_show_F_value", "_show_all_peaks",
  "_max_decimal", "_calibrated_tests")

# The key of a name given in settings = list(...): with or without the leading
# underscore, in any letter case. An unknown name is an error here, where the
# program itself would only warn and go on with the default.
hv_setting_key <- function(name) {
  bare <- sub("^_", "", name)
  hit <- match(tolower(bare), tolower(sub("^_", "", hv_setting_keys)))
  if (is.na(hit)) {
    stop(sprintf("unknown setting \"%s\"; the settings are %s", name,
                 paste(sub("^_", "", hv_setting_keys), collapse = ", ")), call. = FALSE)
  }
  hv_setting_keys[hit]
}

hv_setting_value <- function(name, value) {
  if (is.logical(value) && length(value) == 1L && !is.na(value)) value <- as.integer(value)
  if (!is.numeric(value) || length(value) != 1L || is.na(value)) {
    stop(sprintf("the setting \"%s\" must be one number", name), call. = FALSE)
  }
  format(value, scientific = FALSE, digits = 15, trim = TRUE)
}

# The lines of the settings file of a run: those of `config` (or none, every
# setting then at the program's default) with the given settings put in
# place of their keys' lines or added at the end.
hv_settings_lines <- function(settings, config = NULL, method = NULL) {
  lines <- if (is.null(config)) {
    "# Settings of a run started from R; a key not listed keeps its default"
  } else {
    if (!file.exists(config)) stop(sprintf("the settings file \"%s\" does not exist", config), call. = FALSE)
    readLines(config, warn = FALSE)
  }
  if (length(settings) && (is.null(names(settings)) || any(!nzchar(names(settings))))) {
    stop("settings must be a named list, such as list(map_epistasis = 0)", call. = FALSE)
  }
  if (!is.null(method)) {
    if (method == "jackknife") settings[["Gibbs_sample_size"]] <- 0
  }
  line_keys <- tolower(sub("^\\s*(\\S+).*$", "\\1", lines))
  for (name in names(settings)) {
    key <- hv_setting_key(name)
    line <- paste(key, hv_setting_value(name, settings[[name]]))
    at <- which(line_keys == tolower(key))
    if (length(at)) {
      lines[at] <- line
    } else {
      lines <- c(lines, line)
      line_keys <- c(line_keys, tolower(key))
    }
  }
  if (identical(method, "gibbs")) {
    at <- which(line_keys == "_gibbs_sample_size")
    if (length(at) && suppressWarnings(as.numeric(sub("^\\s*\\S+\\s+(\\S+).*$", "\\1",
                                                      lines[max(at)]))) %in% 0) {
      stop("method = \"gibbs\" needs a Gibbs_sample_size above 0", call. = FALSE)
    }
  }
  lines
}

hv_traits_argument <- function(traits) {
  if (is.null(traits)) return(character(0))
  traits <- as.character(traits)
  if (!length(traits) || anyNA(traits) || any(grepl("[,[:space:]]", traits))) {
    stop("traits must be trait numbers or names (without commas or blanks)", call. = FALSE)
  }
  c("--traits", paste(traits, collapse = ","))
}

hv_threads_argument <- function(threads) {
  if (is.null(threads)) return(character(0))
  if (!is.numeric(threads) || length(threads) != 1L || is.na(threads) ||
      threads != round(threads) || threads < 1 || threads > 1024) {
    stop("threads must be a whole number from 1 to 1024", call. = FALSE)
  }
  c("--threads", as.character(as.integer(threads)))
}

hv_existing_file <- function(path, what) {
  if (!is.character(path) || length(path) != 1L || is.na(path) || !file.exists(path)) {
    stop(sprintf("the %s file \"%s\" does not exist", what, format(path)), call. = FALSE)
  }
  normalizePath(path)
}

hv_run <- function(map, data, settings = list(), traits = NULL, threads = NULL,
                   method = NULL, config = NULL, dir = tempfile("harrowvine-")) {
  if (inherits(map, "harrowvine_input")) {
    if (!missing(data)) stop("give either the result of hv_import() or map and data", call. = FALSE)
    data <- map$data
    map <- map$map
  }
  if (!is.null(method)) method <- match.arg(method, c("gibbs", "jackknife"))
  map <- hv_existing_file(map, "map")
  data <- hv_existing_file(data, "data")
  lines <- hv_settings_lines(as.list(settings), config, method)
  dir.create(dir, showWarnings = FALSE, recursive = TRUE)
  dir <- normalizePath(dir)
  conf <- file.path(dir, "harrowvine.conf")
  writeLines(lines, conf)
  result <- file.path(dir, "result.txt")
  tables <- file.path(dir, "tables")
  hv_call("harrowvine-seed",
          c("--config", conf, hv_threads_argument(threads), hv_traits_argument(traits),
            map, data, result), dir)
  # harrowvine-tables takes a data file only with every trait of it; after a
  # run of some traits the mode column stays NA.
  data_option <- if (is.null(traits)) c("--data", data) else character(0)
  hv_clear_tables(tables)
  hv_call("harrowvine-tables", c(data_option, "--settings", conf, map, result, tables), dir)
  hv_result_object(map = map, data = data, result = result, settings = conf, tables = tables,
                   dir = dir)
}

# The tables of an earlier run in the same folder (every .tsv file of the
# run's own tables folder) go first: a table that this run does not write
# (the pairs of an epistasis run) must not be read as this run's.
hv_clear_tables <- function(tables) {
  unlink(list.files(tables, pattern = "[.]tsv$", full.names = TRUE))
}

hv_result_object <- function(map, data, result, settings, tables, dir) {
  x <- structure(list(dir = dir, map = map, data = data, result = result, settings = settings,
                      tables_dir = tables,
                      record = if (dir.exists(paste0(result, ".record"))) paste0(result, ".record"),
                      console = if (file.exists(file.path(dir, "harrowvine-seed.out")))
                        file.path(dir, "harrowvine-seed.out")),
                 class = "harrowvine_result")
  x$tables <- read_harrowvine(tables)
  x
}

hv_load <- function(map, result, data = NULL, settings = NULL, dir = tempfile("harrowvine-")) {
  map <- hv_existing_file(map, "map")
  result <- hv_existing_file(result, "result")
  if (!is.null(data)) data <- hv_existing_file(data, "data")
  if (!is.null(settings)) settings <- hv_existing_file(settings, "settings")
  dir.create(dir, showWarnings = FALSE, recursive = TRUE)
  dir <- normalizePath(dir)
  tables <- file.path(dir, "tables")
  hv_clear_tables(tables)
  hv_call("harrowvine-tables",
          c(hv_option("--data", data), hv_option("--settings", settings), map, result, tables), dir)
  hv_result_object(map = map, data = data, result = result, settings = settings, tables = tables,
                   dir = dir)
}
