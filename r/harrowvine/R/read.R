# The tables of harrowvine-tables as typed data frames.
#
# Columns are typed by name: the locus and label columns stay text, the
# chromosome and environment columns become factors, the yes/no columns
# logical, the counters integer. A column this code does not know is made
# numeric when every cell reads as a number and kept as text otherwise, so
# tables with more columns read as well.

hv_text_columns <- c("trait_name", "qtl", "qtl_i", "qtl_j", "left_marker", "right_marker",
                     "left_marker_i", "right_marker_i", "left_marker_j", "right_marker_j",
                     "markers", "effect", "mode", "section", "mother", "father", "offspring")
hv_factor_columns <- c("chromosome", "chromosome_i", "chromosome_j", "environment")
hv_logical_columns <- c("significant", "chosen", "observed")
hv_integer_columns <- c("trait", "interval", "interval_i", "interval_j", "rank", "crosses")
hv_numeric_columns <- c("estimate", "se", "p", "F", "critical_F", "position", "genome_position")

# The file of each table, by the name of its data frame.
hv_table_files <- c(effects = "qtl_effects.tsv", pairs = "epistasis_effects.tsv",
                    profile = "profile.tsv", selection = "selection.tsv",
                    pair_selection = "pair_selection.tsv", scan2d = "scan2d.tsv",
                    heritabilities = "heritability.tsv",
                    variance_components = "variance_components.tsv",
                    predictions = "predictions.tsv")

hv_read_cells <- function(path) {
  fields <- utils::count.fields(path, sep = "\t", quote = "", comment.char = "", blank.lines.skip = FALSE)
  short <- which(fields != fields[1])
  if (length(short)) {
    stop(sprintf("%s: line %d has %d cells where the header has %d", basename(path), short[1],
                 fields[short[1]], fields[1]), call. = FALSE)
  }
  utils::read.delim(path, colClasses = "character", na.strings = "NA", quote = "",
                    comment.char = "", check.names = FALSE, stringsAsFactors = FALSE)
}

hv_as_number <- function(x, column, file) {
  v <- suppressWarnings(as.numeric(x))
  bad <- is.na(v) & !is.na(x)
  if (any(bad)) {
    stop(sprintf("%s: the column %s holds \"%s\", which is not a number", file, column,
                 x[which(bad)[1]]), call. = FALSE)
  }
  v
}

hv_as_logical <- function(x, column, file) {
  bad <- !is.na(x) & !(x %in% c("yes", "no"))
  if (any(bad)) {
    stop(sprintf("%s: the column %s holds \"%s\" where yes or no belongs", file, column,
                 x[which(bad)[1]]), call. = FALSE)
  }
  ifelse(is.na(x), NA, x == "yes")
}

hv_type_table <- function(cells, file) {
  for (column in names(cells)) {
    x <- cells[[column]]
    if (column %in% c(hv_text_columns, hv_factor_columns)) next
    if (column %in% hv_logical_columns) {
      cells[[column]] <- hv_as_logical(x, column, file)
    } else if (column %in% hv_integer_columns) {
      v <- hv_as_number(x, column, file)
      fraction <- !is.na(v) & v != round(v)
      if (any(fraction)) {
        stop(sprintf("%s: the column %s holds \"%s\", which is not a whole number", file, column,
                     x[which(fraction)[1]]), call. = FALSE)
      }
      cells[[column]] <- as.integer(v)
    } else if (column %in% hv_numeric_columns) {
      cells[[column]] <- hv_as_number(x, column, file)
    } else {
      v <- suppressWarnings(as.numeric(x))
      if (!any(is.na(v) & !is.na(x))) cells[[column]] <- v
    }
  }
  cells
}

# The chromosomes in map order: the global interval number grows along the
# map, so each chromosome sits where its first interval does.
hv_chromosome_order <- function(tables) {
  names <- character(0)
  first <- numeric(0)
  for (t in tables) {
    for (suffix in c("", "_i", "_j")) {
      chromosome <- paste0("chromosome", suffix)
      interval <- paste0("interval", suffix)
      if (!all(c(chromosome, interval) %in% names(t))) next
      keep <- !is.na(t[[chromosome]]) & !is.na(t[[interval]])
      names <- c(names, as.character(t[[chromosome]][keep]))
      first <- c(first, as.numeric(t[[interval]][keep]))
    }
  }
  if (!length(names)) return(character(0))
  lowest <- tapply(first, names, min)
  names(sort(lowest))
}

hv_environment_levels <- function(x) {
  values <- unique(x[!is.na(x)])
  numbers <- suppressWarnings(as.numeric(values))
  if (length(values) && !anyNA(numbers)) return(values[order(numbers)])
  values
}

hv_factors <- function(t, chromosomes) {
  for (column in intersect(names(t), hv_factor_columns)) {
    levels <- if (column == "environment") hv_environment_levels(t[[column]]) else chromosomes
    t[[column]] <- factor(t[[column]], levels = levels)
  }
  t
}

# The name of an effect column of a wide table: the effect, with the
# environment number for an interaction effect (AmE1, AmE2, ...).
hv_effect_key <- function(effect, environment) {
  ifelse(is.na(environment), effect, paste0(effect, as.character(environment)))
}

# One row per locus (or pair) of a long effect table: the locus columns, then
# for every effect its estimate (named by the effect), standard error
# (EFFECT_se) and p-value (EFFECT_p), in the order of the long table.
hv_wide <- function(long, id_columns) {
  if (is.null(long)) return(NULL)
  id_columns <- intersect(id_columns, names(long))
  id <- do.call(paste, c(lapply(long[id_columns], as.character), sep = "\r"))
  first <- !duplicated(id)
  wide <- long[first, id_columns, drop = FALSE]
  rownames(wide) <- NULL
  row <- match(id, id[first])
  key <- hv_effect_key(long$effect, long$environment)
  for (k in unique(key)) {
    at <- which(key == k)
    for (part in c("estimate", "se", "p")) {
      values <- rep(NA_real_, nrow(wide))
      values[row[at]] <- long[[part]][at]
      wide[[if (part == "estimate") k else paste0(k, "_", part)]] <- values
    }
  }
  wide
}

hv_locus_columns <- c("trait", "trait_name", "qtl", "chromosome", "interval", "left_marker",
                      "right_marker", "position", "genome_position", "support_from", "support_to",
                      "mode")
hv_pair_columns <- c("trait", "trait_name",
                     paste0(rep(c("qtl", "chromosome", "interval", "left_marker", "right_marker",
                                  "position", "genome_position", "support_from", "support_to"),
                                2), rep(c("_i", "_j"), each = 9)),
                     "mode")

# The peak of a QTL: the largest F of the profile at the QTL's interval and
# position (a marker position belongs to two intervals).
hv_peaks <- function(qtls, profile) {
  qtls$F <- rep(NA_real_, nrow(qtls))
  qtls$critical_F <- rep(NA_real_, nrow(qtls))
  if (is.null(profile) || !nrow(qtls)) return(qtls)
  for (i in seq_len(nrow(qtls))) {
    at <- profile$trait == qtls$trait[i] & profile$interval == qtls$interval[i] &
      abs(profile$position - qtls$position[i]) < 1e-6
    if (any(at)) qtls$F[i] <- max(profile$F[at])
    same_trait <- profile$trait == qtls$trait[i]
    if (any(same_trait)) qtls$critical_F[i] <- profile$critical_F[which(same_trait)[1]]
  }
  qtls
}

# One row per trait: the critical value of each scan that wrote one.
hv_thresholds <- function(tables) {
  traits <- NULL
  for (t in tables) {
    if (!is.null(t) && all(c("trait", "trait_name") %in% names(t))) {
      traits <- rbind(traits, unique(t[c("trait", "trait_name")]))
    }
  }
  if (is.null(traits)) return(NULL)
  traits <- unique(traits)
  traits <- traits[order(traits$trait), , drop = FALSE]
  rownames(traits) <- NULL
  sources <- c(critical_F = "profile", selection_critical_F = "selection",
               pair_critical_F = "pair_selection", scan2d_critical_F = "scan2d")
  for (column in names(sources)) {
    t <- tables[[sources[[column]]]]
    traits[[column]] <- if (is.null(t)) {
      rep(NA_real_, nrow(traits))
    } else {
      t$critical_F[match(traits$trait, t$trait)]
    }
  }
  traits
}

read_harrowvine <- function(x) {
  if (inherits(x, "harrowvine_result")) {
    if (!is.null(x$tables)) return(x$tables)
    x <- x$tables_dir
  }
  if (!is.character(x) || length(x) != 1L || !dir.exists(x)) {
    stop("read_harrowvine() needs a harrowvine_result or a folder of tables", call. = FALSE)
  }
  if (!file.exists(file.path(x, hv_table_files[["effects"]]))) {
    stop(sprintf("the folder \"%s\" holds no %s", x, hv_table_files[["effects"]]), call. = FALSE)
  }
  tables <- lapply(names(hv_table_files), function(name) {
    path <- file.path(x, hv_table_files[[name]])
    if (file.exists(path)) hv_type_table(hv_read_cells(path), hv_table_files[[name]])
  })
  names(tables) <- names(hv_table_files)
  chromosomes <- hv_chromosome_order(tables)
  tables <- lapply(tables, function(t) if (!is.null(t)) hv_factors(t, chromosomes))
  locus_columns <- setdiff(hv_locus_columns, "mode")
  effects <- tables$effects
  qtls <- effects[!duplicated(effects[c("trait", "qtl")]),
                  intersect(locus_columns, names(effects)), drop = FALSE]
  rownames(qtls) <- NULL
  out <- list(qtls = hv_peaks(qtls, tables$profile),
              effects = effects,
              effects_wide = hv_wide(effects, hv_locus_columns),
              pairs = tables$pairs,
              pairs_wide = hv_wide(tables$pairs, hv_pair_columns),
              profile = tables$profile,
              thresholds = hv_thresholds(tables),
              selection = tables$selection,
              pair_selection = tables$pair_selection,
              scan2d = tables$scan2d,
              variance_components = tables$variance_components,
              heritabilities = tables$heritabilities,
              predictions = tables$predictions,
              chromosomes = chromosomes)
  structure(out, class = c("harrowvine_tables", "list"))
}

print.harrowvine_tables <- function(x, ...) {
  cat("harrowvine tables:\n")
  for (name in setdiff(names(x), "chromosomes")) {
    t <- x[[name]]
    cat(sprintf("  %-20s %s\n", name,
                if (is.null(t)) "(not written)" else sprintf("%d rows, %d columns", nrow(t), ncol(t))))
  }
  invisible(x)
}
