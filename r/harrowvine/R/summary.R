# print() and summary() of a run: per trait, the QTLs in genome order with
# their label, interval code, position, support interval, peak F and LOD,
# percent of the phenotypic variance explained and effects, the critical
# value beside them.

hv_trait_labels <- function(tables) {
  t <- tables$critical_values
  if (is.null(t)) {
    q <- unique(tables$effects[c("trait", "trait_name")])
    t <- q[order(q$trait), , drop = FALSE]
  }
  t
}

# The estimates of one trait's loci, a star after each significant one.
hv_effect_cells <- function(long, loci, id) {
  keys <- unique(hv_effect_key(long$effect, long$environment))
  cells <- matrix("", nrow(loci), length(keys), dimnames = list(NULL, keys))
  row <- match(id(long), id(loci))
  key <- hv_effect_key(long$effect, long$environment)
  text <- ifelse(is.na(long$estimate), "NA", formatC(long$estimate, format = "f", digits = 3))
  text <- paste0(text, ifelse(long$significant %in% TRUE, "*", " "))
  cells[cbind(row, match(key, keys))] <- text
  as.data.frame(cells, stringsAsFactors = FALSE, check.names = FALSE)
}

hv_fixed <- function(x, digits) {
  if (is.null(x)) return(NA_character_)
  ifelse(is.na(x), NA_character_, formatC(x, format = "f", digits = digits))
}

hv_column <- function(d, name) if (name %in% names(d)) d[[name]] else rep(NA_real_, nrow(d))

summary.harrowvine_result <- function(object, ...) {
  tables <- read_harrowvine(object)
  traits <- hv_trait_labels(tables)
  per_trait <- lapply(seq_len(nrow(traits)), function(i) {
    trait <- traits$trait[i]
    long <- tables$effects[tables$effects$trait == trait, , drop = FALSE]
    q <- tables$qtls[tables$qtls$trait == trait, , drop = FALSE]
    q <- q[order(q$genome_position), , drop = FALSE]
    qtl_id <- function(d) paste(d$interval_code, d$position)
    loci <- data.frame(qtl = q$qtl_label, interval = q$interval_code,
                       position = hv_fixed(q$position, 1),
                       support = paste(hv_fixed(q$support_from, 1), hv_fixed(q$support_to, 1), sep = "-"),
                       F = hv_fixed(q$F, 2), LOD = hv_fixed(hv_column(q, "lod"), 2),
                       PVE = hv_fixed(hv_column(q, "pve"), 1), stringsAsFactors = FALSE)
    loci <- cbind(loci, hv_effect_cells(long, q, qtl_id))
    pairs <- NULL
    if (!is.null(tables$pairs)) {
      pl <- tables$pairs[tables$pairs$trait == trait, , drop = FALSE]
      if (nrow(pl)) {
        pair_id <- function(d) paste(d$interval_code_i, d$position_i, d$interval_code_j, d$position_j)
        pw <- pl[!duplicated(pair_id(pl)), , drop = FALSE]
        pve <- rep(NA_real_, nrow(pw))
        if (!is.null(tables$pair_loci)) {
          loci_of_trait <- tables$pair_loci[tables$pair_loci$trait == trait, , drop = FALSE]
          pve <- loci_of_trait$pve[match(pair_id(pw), pair_id(loci_of_trait))]
        }
        pairs <- cbind(data.frame(qtl_i = pw$qtl_label_i, qtl_j = pw$qtl_label_j,
                                  interval_i = pw$interval_code_i, interval_j = pw$interval_code_j,
                                  PVE = hv_fixed(pve, 1), stringsAsFactors = FALSE),
                       hv_effect_cells(pl, pw, pair_id))
      }
    }
    list(trait = trait, trait_name = traits$trait_name[i],
         critical_F = if (!is.null(traits$critical_F)) traits$critical_F[i] else NA_real_,
         critical_lod = if (!is.null(traits$critical_lod)) traits$critical_lod[i] else NA_real_,
         qtls = loci, pairs = pairs)
  })
  structure(list(traits = per_trait, dir = object$dir), class = "summary.harrowvine_result")
}

print.summary.harrowvine_result <- function(x, ...) {
  for (t in x$traits) {
    cat(sprintf("Trait %d %s: %d QTL%s", t$trait, t$trait_name, nrow(t$qtls),
                if (nrow(t$qtls) == 1L) "" else "s"))
    if (!is.na(t$critical_F)) {
      cat(sprintf(" (critical F %.2f%s)", t$critical_F,
                  if (is.na(t$critical_lod)) "" else sprintf(", LOD %.2f", t$critical_lod)))
    }
    cat("\n")
    if (nrow(t$qtls)) print(t$qtls, row.names = FALSE, right = TRUE)
    if (!is.null(t$pairs)) {
      cat("Epistatic pairs:\n")
      print(t$pairs, row.names = FALSE, right = TRUE)
    }
    cat("\n")
  }
  cat("* significant (p below _SL_effect); positions in cM from the chromosome start;",
      "PVE: percent of the phenotypic variance explained\n")
  invisible(x)
}

print.harrowvine_result <- function(x, ...) {
  tables <- read_harrowvine(x)
  traits <- hv_trait_labels(tables)
  pairs <- if (is.null(tables$pairs_wide)) 0L else nrow(tables$pairs_wide)
  cat(sprintf("harrowvine result: %d trait%s, %d QTL%s, %d epistatic pair%s\n",
              nrow(traits), if (nrow(traits) == 1L) "" else "s",
              nrow(tables$qtls), if (nrow(tables$qtls) == 1L) "" else "s",
              pairs, if (pairs == 1L) "" else "s"))
  cat("  result file:", x$result, "\n")
  if (!is.null(x$record)) cat("  record:", x$record, "\n")
  print(summary(x))
  invisible(x)
}
