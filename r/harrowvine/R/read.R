# The tables of a run as typed data frames.
#
# The source is a folder of tables written by harrowvine-tables (the run's
# tables/), or the record a run writes beside its result file
# (RESULT.record/, the program's own numbers at full precision). Tables of
# harrowvine-tables of earlier versions, which named the interval code `qtl`
# and wrote yes/no, read as well.
#
# Columns are typed by name: the label columns stay text, the chromosome and
# environment columns become factors, the logical columns (TRUE/FALSE, or
# yes/no) logical, the counters integer. A column this code does not know is
# made numeric when every cell reads as a number, logical when every cell is
# TRUE or FALSE, and kept as text otherwise, so tables with more columns read
# as well.

hv_suffixed <- function(names) c(names, paste0(names, "_i"), paste0(names, "_j"))

hv_text_columns <- c(hv_suffixed(c("qtl_label", "interval_code", "left_marker", "right_marker")),
                     "trait_name", "position_label", "markers", "effect", "mode", "section",
                     "mother", "father", "offspring", "scan", "method", "analysis", "estimation",
                     "component")
hv_factor_columns <- c(hv_suffixed("chromosome"), "environment")
hv_logical_columns <- c("significant", "chosen", "observed", "in_result_file", "used_by_run")
hv_integer_columns <- c(hv_suffixed("interval"), "trait", "qtl", "pair", "rank", "crosses",
                        "observations", "environments", "qtl_count", "pair_count")
hv_numeric_columns <- c(hv_suffixed(c("position", "genome_position")), "estimate", "se", "t", "p",
                        "neg_log10_p", "F", "lod", "pve", "critical_F", "critical_lod")

# The file of each table read as it is, by the name of its data frame.
hv_table_files <- c(qtls = "qtl.tsv", effects = "qtl_effects.tsv", pairs = "epistasis_effects.tsv",
                    pair_loci = "pairs.tsv", profile = "profile.tsv",
                    thresholds = "thresholds.tsv", traits = "traits.tsv",
                    model_variances = "model_variances.tsv", selection = "selection.tsv",
                    pair_selection = "pair_selection.tsv", scan2d = "scan2d.tsv",
                    heritabilities = "heritability.tsv",
                    variance_components = "variance_components.tsv",
                    predictions = "predictions.tsv")

hv_locus <- c("qtl_label", "interval_code", "chromosome", "interval", "left_marker", "right_marker",
              "interval_position", "position", "genome_position", "support_from", "support_to")
hv_locus_columns <- c("trait", "trait_name", "qtl", hv_locus, "mode", "in_result_file")
hv_pair_columns <- c("trait", "trait_name", "pair", paste0(hv_locus, "_i"), paste0(hv_locus, "_j"),
                     "mode", "in_result_file")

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

# Earlier tables held the interval code (1-4) under `qtl` (`qtl_i`, `qtl_j`);
# today that is `interval_code`, and `qtl` the number of the QTL within its
# trait.
hv_old_names <- function(cells) {
  for (suffix in c("", "_i", "_j")) {
    old <- paste0("qtl", suffix)
    new <- paste0("interval_code", suffix)
    if (old %in% names(cells) && !(new %in% names(cells))) {
      x <- cells[[old]]
      if (!all(is.na(x) | grepl("^-?[0-9]+$", x))) names(cells)[names(cells) == old] <- new
    }
  }
  cells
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
  bad <- !is.na(x) & !(x %in% c("TRUE", "FALSE", "yes", "no"))
  if (any(bad)) {
    stop(sprintf("%s: the column %s holds \"%s\" where TRUE or FALSE belongs", file, column,
                 x[which(bad)[1]]), call. = FALSE)
  }
  ifelse(is.na(x), NA, x %in% c("TRUE", "yes"))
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
    } else if (length(x) && all(is.na(x) | x %in% c("TRUE", "FALSE")) && !all(is.na(x))) {
      cells[[column]] <- x == "TRUE"
    } else {
      v <- suppressWarnings(as.numeric(x))
      if (!any(is.na(v) & !is.na(x))) cells[[column]] <- v
    }
  }
  cells
}

# Earlier tables have no qtl_label: it is made from the chromosome and the
# position as the program makes it (Ch1@36.0).
hv_add_labels <- function(t) {
  if (is.null(t)) return(t)
  for (suffix in c("", "_i", "_j")) {
    label <- paste0("qtl_label", suffix)
    code <- paste0("interval_code", suffix)
    chromosome <- paste0("chromosome", suffix)
    position <- paste0("position", suffix)
    if (label %in% names(t) || !all(c(code, chromosome, position) %in% names(t))) next
    value <- ifelse(is.na(t[[chromosome]]) | is.na(t[[position]]), NA_character_,
                    sprintf("%s@%.1f", t[[chromosome]], t[[position]]))
    at <- match(code, names(t))
    new <- data.frame(value, stringsAsFactors = FALSE)
    names(new) <- label
    t <- cbind(t[seq_len(at - 1L)], new, t[at:ncol(t)])
  }
  t
}

# The locus `columns` of `loci` that `t` lacks, joined in by `keys` (the
# record's effect tables give a QTL or pair its number and label, not its
# markers and support interval).
hv_join <- function(t, loci, keys, columns) {
  if (is.null(t) || is.null(loci) || !all(keys %in% names(t)) || !all(keys %in% names(loci))) return(t)
  extra <- setdiff(intersect(columns, names(loci)), names(t))
  row <- match(do.call(paste, c(t[keys], sep = "\r")), do.call(paste, c(loci[keys], sep = "\r")))
  for (column in extra) t[[column]] <- loci[[column]][row]
  t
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

# The name of an effect's columns in a wide table: the effect, with the
# environment's label after an underscore for an interaction level (AmE_E1).
hv_effect_key <- function(effect, environment) {
  ifelse(is.na(environment), effect, paste0(effect, "_", as.character(environment)))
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

# Earlier tables have no qtl.tsv: one row per QTL of the effect table, its
# peak the largest F of the profile at the QTL's interval and position (a
# marker position belongs to two intervals).
hv_derived_qtls <- function(effects, profile) {
  columns <- intersect(setdiff(hv_locus_columns, "mode"), names(effects))
  qtls <- effects[!duplicated(effects[c("trait", "interval_code", "position")]), columns, drop = FALSE]
  rownames(qtls) <- NULL
  qtls$F <- rep(NA_real_, nrow(qtls))
  if (is.null(profile)) return(qtls)
  for (i in seq_len(nrow(qtls))) {
    at <- profile$trait == qtls$trait[i] & profile$interval == qtls$interval[i] &
      abs(profile$position - qtls$position[i]) < 1e-6
    if (any(at)) qtls$F[i] <- max(profile$F[at])
  }
  qtls
}

hv_first_of_trait <- function(t, traits, column) {
  if (is.null(t) || !(column %in% names(t))) return(rep(NA_real_, length(traits)))
  t[[column]][match(traits, t$trait)]
}

# One row per trait: the critical value of each scan (and its LOD where the
# record gives it).
hv_critical_values <- function(tables) {
  if (!is.null(tables$traits)) {
    out <- tables$traits[c("trait", "trait_name")]
  } else {
    out <- NULL
    for (t in tables) {
      if (!is.null(t) && all(c("trait", "trait_name") %in% names(t))) {
        out <- rbind(out, unique(t[c("trait", "trait_name")]))
      }
    }
    if (is.null(out)) return(NULL)
    out <- unique(out)
    out <- out[order(out$trait), , drop = FALSE]
  }
  rownames(out) <- NULL
  for (column in c("critical_F", "critical_lod")) {
    value <- hv_first_of_trait(tables$traits, out$trait, column)
    from_profile <- hv_first_of_trait(tables$profile, out$trait, column)
    out[[column]] <- ifelse(is.na(value), from_profile, value)
  }
  sources <- c(selection_critical_F = "selection", pair_critical_F = "pair_selection",
               scan2d_critical_F = "scan2d")
  for (column in names(sources)) {
    out[[column]] <- hv_first_of_trait(tables[[sources[[column]]]], out$trait, "critical_F")
  }
  out
}

# The folder of tables that `x` names: a harrowvine_result, a folder of
# tables or a record folder, or a result file beside its record.
hv_source_folder <- function(x) {
  if (inherits(x, "harrowvine_result")) return(x$tables_dir)
  if (is.character(x) && length(x) == 1L && !is.na(x)) {
    if (dir.exists(x)) return(x)
    if (dir.exists(paste0(x, ".record"))) return(paste0(x, ".record"))
  }
  stop("read_harrowvine() needs a harrowvine_result, a folder of tables, a record folder ",
       "(RESULT.record) or a result file beside its record", call. = FALSE)
}

read_harrowvine <- function(x) {
  if (inherits(x, "harrowvine_result") && !is.null(x$tables)) return(x$tables)
  folder <- hv_source_folder(x)
  if (!file.exists(file.path(folder, hv_table_files[["effects"]]))) {
    stop(sprintf("the folder \"%s\" holds no %s", folder, hv_table_files[["effects"]]), call. = FALSE)
  }
  tables <- lapply(names(hv_table_files), function(name) {
    path <- file.path(folder, hv_table_files[[name]])
    if (file.exists(path)) hv_type_table(hv_old_names(hv_read_cells(path)), hv_table_files[[name]])
  })
  names(tables) <- names(hv_table_files)
  for (name in c("effects", "pairs", "heritabilities", "predictions")) {
    tables[[name]] <- hv_add_labels(tables[[name]])
  }
  tables$effects <- hv_join(tables$effects, tables$qtls, c("trait", "qtl"), hv_locus_columns)
  tables$pairs <- hv_join(tables$pairs, tables$pair_loci, c("trait", "pair"), hv_pair_columns)
  chromosomes <- hv_chromosome_order(tables)
  tables <- lapply(tables, function(t) if (!is.null(t)) hv_factors(t, chromosomes))
  critical <- hv_critical_values(tables)
  qtls <- if (is.null(tables$qtls)) hv_derived_qtls(tables$effects, tables$profile) else tables$qtls
  for (column in setdiff(c("critical_F", "critical_lod"), names(qtls))) {
    qtls[[column]] <- critical[[column]][match(qtls$trait, critical$trait)]
  }
  out <- list(qtls = qtls,
              effects = tables$effects,
              effects_wide = hv_wide(tables$effects, hv_locus_columns),
              pairs = tables$pairs,
              pairs_wide = hv_wide(tables$pairs, hv_pair_columns),
              pair_loci = tables$pair_loci,
              profile = tables$profile,
              thresholds = tables$thresholds,
              critical_values = critical,
              traits = tables$traits,
              model_variances = tables$model_variances,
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
