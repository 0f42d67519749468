# print() and summary() of a run: per trait, the QTLs with their position,
# support interval, peak F and effects, the critical value beside them.

hv_trait_labels <- function(tables) {
  t <- tables$thresholds
  if (is.null(t)) {
    q <- unique(tables$effects[c("trait", "trait_name")])
    t <- q[order(q$trait), , drop = FALSE]
  }
  t
}

# The estimates of one trait's QTLs, a star after each significant one.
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

summary.harrowvine_result <- function(object, ...) {
  tables <- read_harrowvine(object)
  traits <- hv_trait_labels(tables)
  per_trait <- lapply(seq_len(nrow(traits)), function(i) {
    trait <- traits$trait[i]
    long <- tables$effects[tables$effects$trait == trait, , drop = FALSE]
    q <- tables$qtls[tables$qtls$trait == trait, , drop = FALSE]
    qtl_id <- function(d) d$qtl
    loci <- data.frame(qtl = q$qtl, chromosome = q$chromosome, position = q$position,
                       support = paste(formatC(q$support_from, format = "f", digits = 1),
                                       formatC(q$support_to, format = "f", digits = 1), sep = "-"),
                       F = q$F, stringsAsFactors = FALSE)
    loci <- cbind(loci, hv_effect_cells(long, q, qtl_id))
    pairs <- NULL
    if (!is.null(tables$pairs)) {
      pl <- tables$pairs[tables$pairs$trait == trait, , drop = FALSE]
      if (nrow(pl)) {
        pair_id <- function(d) paste(d$qtl_i, d$qtl_j)
        pw <- pl[!duplicated(pair_id(pl)), , drop = FALSE]
        pairs <- cbind(data.frame(qtl_i = pw$qtl_i, qtl_j = pw$qtl_j,
                                  position_i = pw$position_i, position_j = pw$position_j,
                                  stringsAsFactors = FALSE),
                       hv_effect_cells(pl, pw, pair_id))
      }
    }
    list(trait = trait, trait_name = traits$trait_name[i],
         critical_F = if (!is.null(traits$critical_F)) traits$critical_F[i] else NA_real_,
         qtls = loci, pairs = pairs)
  })
  structure(list(traits = per_trait, dir = object$dir), class = "summary.harrowvine_result")
}

print.summary.harrowvine_result <- function(x, ...) {
  for (t in x$traits) {
    cat(sprintf("Trait %d %s: %d QTL%s", t$trait, t$trait_name, nrow(t$qtls),
                if (nrow(t$qtls) == 1L) "" else "s"))
    if (!is.na(t$critical_F)) cat(sprintf(" (critical F %s)", format(t$critical_F)))
    cat("\n")
    if (nrow(t$qtls)) print(t$qtls, row.names = FALSE, right = TRUE)
    if (!is.null(t$pairs)) {
      cat("Epistatic pairs:\n")
      print(t$pairs, row.names = FALSE, right = TRUE)
    }
    cat("\n")
  }
  cat("* significant (p below _SL_effect); positions in cM from the chromosome start\n")
  invisible(x)
}

print.harrowvine_result <- function(x, ...) {
  tables <- read_harrowvine(x)
  traits <- hv_trait_labels(tables)
  cat(sprintf("harrowvine result: %d trait%s, %d QTL%s, %d epistatic pair%s\n",
              nrow(traits), if (nrow(traits) == 1L) "" else "s",
              nrow(tables$qtls), if (nrow(tables$qtls) == 1L) "" else "s",
              if (is.null(tables$pairs_wide)) 0L else nrow(tables$pairs_wide),
              if (!is.null(tables$pairs_wide) && nrow(tables$pairs_wide) == 1L) "" else "s"))
  cat("  result file:", x$result, "\n")
  print(summary(x))
  invisible(x)
}
