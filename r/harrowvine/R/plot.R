# Pictures of a run: the F profile along the genome, and the effects of each
# QTL by genotype class. Drawn with ggplot2 when it is installed, else with
# base graphics.

hv_engine <- function(engine, have_ggplot2 = requireNamespace("ggplot2", quietly = TRUE)) {
  engine <- match.arg(engine, c("auto", "ggplot2", "base"))
  if (engine == "auto") engine <- if (have_ggplot2) "ggplot2" else "base"
  if (engine == "ggplot2" && !have_ggplot2) {
    stop("engine = \"ggplot2\" needs the package ggplot2", call. = FALSE)
  }
  engine
}

# The rows of the chosen traits (by number or name); a trait that the run
# does not have is an error, one without rows here (no QTL) gives none.
hv_pick_traits <- function(d, trait, tables) {
  if (is.null(trait) || is.null(d)) return(d)
  known <- hv_trait_labels(tables)
  unknown <- !(trait %in% known$trait | trait %in% known$trait_name)
  if (any(unknown)) stop("no such trait: ", paste(trait[unknown], collapse = ", "), call. = FALSE)
  d[d$trait %in% trait | d$trait_name %in% trait, , drop = FALSE]
}

# Where each chromosome lies on the genome axis: its offset (the genome
# position of its 0 cM), its end, and the middle for the axis label.
hv_chromosome_spans <- function(profile) {
  chromosomes <- levels(droplevels(profile$chromosome))
  spans <- lapply(chromosomes, function(ch) {
    rows <- profile[profile$chromosome == ch, , drop = FALSE]
    offset <- rows$genome_position[1] - rows$position[1]
    data.frame(chromosome = ch, offset = offset, end = max(rows$genome_position),
               stringsAsFactors = FALSE)
  })
  spans <- do.call(rbind, spans)
  spans$middle <- (spans$offset + spans$end) / 2
  spans
}

# The critical values drawn on the profile: the run's own (critical_F of the
# profile) or, with `alpha`, those of the genome scan's thresholds at these
# levels; on the LOD scale their LOD equivalents.
hv_profile_thresholds <- function(tables, profile, alpha, statistic) {
  column <- if (statistic == "lod") "critical_lod" else "critical_F"
  if (is.null(alpha)) {
    if (!(column %in% names(profile))) return(NULL)
    t <- unique(profile[c("trait", "trait_name", column)])
    t$alpha <- rep(NA_real_, nrow(t))
  } else {
    levels <- tables$thresholds
    if (is.null(levels)) stop("the result has no thresholds at several levels (a run without a record)",
                              call. = FALSE)
    levels <- levels[levels$scan == "1D" & levels$trait %in% profile$trait, , drop = FALSE]
    missing <- setdiff(alpha, levels$alpha)
    if (length(missing)) {
      stop("no threshold at the level ", paste(missing, collapse = ", "), "; the levels are ",
           paste(sort(unique(levels$alpha)), collapse = ", "), call. = FALSE)
    }
    t <- levels[levels$alpha %in% alpha, c("trait", "trait_name", column, "alpha")]
  }
  names(t)[names(t) == column] <- "value"
  t <- t[order(t$trait, -t$alpha), , drop = FALSE]
  label <- ifelse(is.na(t$alpha), "critical value", sprintf("%g %%", 100 * t$alpha))
  t$label <- factor(label, levels = unique(label))
  rownames(t) <- NULL
  t
}

plot.harrowvine_result <- function(x, trait = NULL, engine = c("auto", "ggplot2", "base"),
                                   statistic = c("F", "lod"), alpha = NULL, ...) {
  tables <- read_harrowvine(x)
  statistic <- match.arg(statistic)
  profile <- hv_pick_traits(tables$profile, trait, tables)
  if (is.null(profile) || !nrow(profile)) {
    stop("the result holds no F profile (it is written with _show_F_value 1)", call. = FALSE)
  }
  if (!(statistic %in% names(profile))) {
    stop("the profile has no LOD column (a run without a record)", call. = FALSE)
  }
  profile$y <- profile[[statistic]]
  qtls <- hv_pick_traits(tables$qtls, trait, tables)
  if (!is.null(qtls)) {
    qtls$y <- if (statistic %in% names(qtls)) qtls[[statistic]] else rep(NA_real_, nrow(qtls))
    qtls <- qtls[!is.na(qtls$y), , drop = FALSE]
  }
  spans <- hv_chromosome_spans(profile)
  thresholds <- hv_profile_thresholds(tables, profile, alpha, statistic)
  traits <- unique(profile[c("trait", "trait_name")])
  y_label <- if (statistic == "lod") "LOD" else "F"
  engine <- hv_engine(engine)
  if (engine == "ggplot2") {
    g <- ggplot2::ggplot(profile, ggplot2::aes(x = .data$genome_position, y = .data$y,
                                               group = .data$chromosome)) +
      ggplot2::geom_vline(xintercept = spans$offset[-1], colour = "grey70", linetype = "dotted") +
      ggplot2::geom_line() +
      ggplot2::scale_x_continuous(breaks = spans$middle, labels = spans$chromosome) +
      ggplot2::labs(x = "chromosome", y = y_label) +
      ggplot2::theme_bw() +
      ggplot2::theme(panel.grid.minor = ggplot2::element_blank())
    if (!is.null(thresholds) && nrow(thresholds)) {
      g <- g + ggplot2::geom_hline(data = thresholds,
                                   ggplot2::aes(yintercept = .data$value, linetype = .data$label),
                                   colour = "red") +
        ggplot2::labs(linetype = NULL)
      if (is.null(alpha)) g <- g + ggplot2::guides(linetype = "none")
    }
    if (!is.null(qtls) && nrow(qtls)) {
      g <- g + ggplot2::geom_point(data = qtls, ggplot2::aes(x = .data$genome_position, y = .data$y),
                                   inherit.aes = FALSE, shape = 25, fill = "red", colour = "red") +
        ggplot2::geom_text(data = qtls, ggplot2::aes(x = .data$genome_position, y = .data$y,
                                                     label = .data$qtl_label),
                           inherit.aes = FALSE, vjust = -0.8, size = 3)
    }
    if (nrow(traits) > 1L) g <- g + ggplot2::facet_wrap(~trait_name, ncol = 1, scales = "free_y")
    return(g)
  }
  old <- graphics::par(mfrow = c(nrow(traits), 1))
  on.exit(graphics::par(old))
  for (i in seq_len(nrow(traits))) {
    p <- profile[profile$trait == traits$trait[i], , drop = FALSE]
    h <- thresholds[thresholds$trait == traits$trait[i], , drop = FALSE]
    q <- qtls[qtls$trait == traits$trait[i], , drop = FALSE]
    graphics::plot(NA, xlim = range(p$genome_position),
                   ylim = c(0, 1.08 * max(c(p$y, h$value), na.rm = TRUE)),
                   xaxt = "n", xlab = "chromosome", ylab = y_label, main = traits$trait_name[i], ...)
    graphics::abline(v = spans$offset[-1], col = "grey70", lty = 3)
    for (ch in unique(as.character(p$chromosome))) {
      rows <- p[p$chromosome == ch, , drop = FALSE]
      graphics::lines(rows$genome_position, rows$y)
    }
    if (nrow(h)) {
      style <- as.integer(h$label) + 1L
      graphics::abline(h = h$value, col = "red", lty = style)
      if (!is.null(alpha)) {
        graphics::legend("topright", legend = as.character(h$label), lty = style, col = "red",
                         bty = "n", cex = 0.8)
      }
    }
    graphics::axis(1, at = spans$middle, labels = spans$chromosome, tick = FALSE)
    if (nrow(q)) {
      graphics::points(q$genome_position, q$y, pch = 25, col = "red", bg = "red")
      graphics::text(q$genome_position, q$y, q$qtl_label, pos = 3, cex = 0.7)
    }
  }
  invisible(x)
}

# The genotype classes of each part of a QTL's effect and the code of each
# effect in that class (see harrowvine-seed(1), "What the sign of an effect
# means"): the mother P1, F1, P2; the seed (embryo) P1, F1, P2; the seed
# (endosperm) by its alleles, the two maternal doses first.
hv_class_codes <- list(
  maternal = data.frame(class = c("P1", "F1", "P2"), additive = c(1, 0, -1),
                        dominance = c(0, 1, 0)),
  embryo = data.frame(class = c("P1", "F1", "P2"), additive = c(1, 0, -1),
                      dominance = c(0, 1, 0)),
  endosperm = data.frame(class = c("111", "112", "221", "222"), additive = c(1.5, 0.5, -0.5, -1.5),
                         dominance = c(0, 1, 1, 0)))

effect_classes <- function(x, trait = NULL) {
  tables <- if (inherits(x, "harrowvine_tables")) x else read_harrowvine(x)
  long <- hv_pick_traits(tables$effects, trait, tables)
  long <- long[is.na(long$environment), , drop = FALSE]
  if (!nrow(long)) return(NULL)
  loci <- unique(long[c("trait", "trait_name", "qtl_label", "interval_code")])
  rows <- list()
  for (i in seq_len(nrow(loci))) {
    l <- long[long$trait == loci$trait[i] & long$qtl_label == loci$qtl_label[i], , drop = FALSE]
    get <- function(effect, what) {
      v <- l[[what]][l$effect == effect]
      if (length(v)) v[1] else NA_real_
    }
    seed <- if (identical(l$mode[1], "endosperm")) "endosperm" else "embryo"
    parts <- list(maternal = c("Am", "Dm"), offspring = c("Ae", "De"))
    for (part in names(parts)) {
      codes <- hv_class_codes[[if (part == "maternal") "maternal" else seed]]
      a <- parts[[part]][1]
      d <- parts[[part]][2]
      value <- codes$additive * get(a, "estimate") + codes$dominance * get(d, "estimate")
      # Standard error as if the two estimates were independent.
      se <- sqrt((codes$additive * get(a, "se"))^2 + (codes$dominance * get(d, "se"))^2)
      rows[[length(rows) + 1L]] <- data.frame(
        trait = loci$trait[i], trait_name = loci$trait_name[i], qtl_label = loci$qtl_label[i],
        interval_code = loci$interval_code[i], part = part, class = codes$class, value = value,
        se = se, stringsAsFactors = FALSE)
    }
  }
  out <- do.call(rbind, rows)
  out$qtl_label <- factor(out$qtl_label, levels = unique(loci$qtl_label))
  out$part <- factor(out$part, levels = c("maternal", "offspring"))
  out$class <- factor(out$class, levels = unique(c("P1", "F1", "P2", out$class)))
  rownames(out) <- NULL
  out
}

plot_effects <- function(x, trait = NULL, engine = c("auto", "ggplot2", "base"), ...) {
  classes <- effect_classes(x, trait)
  if (is.null(classes)) stop("the result holds no QTL (of the traits chosen)", call. = FALSE)
  classes$low <- classes$value - classes$se
  classes$high <- classes$value + classes$se
  engine <- hv_engine(engine)
  if (engine == "ggplot2") {
    dodge <- ggplot2::position_dodge(width = 0.4)
    return(ggplot2::ggplot(classes, ggplot2::aes(x = .data$class, y = .data$value,
                                                 colour = .data$part, group = .data$part)) +
             ggplot2::geom_hline(yintercept = 0, colour = "grey60") +
             ggplot2::geom_pointrange(ggplot2::aes(ymin = .data$low, ymax = .data$high),
                                      position = dodge, na.rm = TRUE) +
             ggplot2::facet_wrap(~ trait_name + qtl_label,
                                 labeller = ggplot2::label_wrap_gen(multi_line = FALSE)) +
             ggplot2::labs(x = "genotype class", y = "effect on the trait", colour = NULL) +
             ggplot2::theme_bw())
  }
  panels <- unique(classes[c("trait", "trait_name", "qtl_label")])
  side <- ceiling(sqrt(nrow(panels)))
  old <- graphics::par(mfrow = c(ceiling(nrow(panels) / side), side))
  on.exit(graphics::par(old))
  for (i in seq_len(nrow(panels))) {
    d <- classes[classes$trait == panels$trait[i] & classes$qtl_label == panels$qtl_label[i], , drop = FALSE]
    at <- seq_len(nrow(d)) + ifelse(d$part == "offspring", 1, 0)
    range <- range(c(d$low, d$high, 0), na.rm = TRUE)
    graphics::plot(at, d$value, ylim = range, xaxt = "n", xlab = "mother | seed", ylab = "effect",
                   pch = ifelse(d$part == "maternal", 19, 1),
                   main = paste(panels$trait_name[i], panels$qtl_label[i]), ...)
    graphics::abline(h = 0, col = "grey60")
    ok <- !is.na(d$se) & d$se > 0
    if (any(ok)) {
      graphics::arrows(at[ok], d$low[ok], at[ok], d$high[ok], angle = 90, code = 3, length = 0.03)
    }
    graphics::axis(1, at = at, labels = as.character(d$class), cex.axis = 0.8)
  }
  invisible(classes)
}
