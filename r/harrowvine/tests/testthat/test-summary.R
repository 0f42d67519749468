# summary(), print() and the pictures of a run.

test_that("the summary lists every QTL with its position, peak and effects", {
  skip_without_programs()
  run <- single_run()
  s <- summary(run)
  expect_length(s$traits, 1)
  q <- s$traits[[1]]$qtls
  expect_identical(q$qtl, c("Ch1@36.0", "Ch2@57.0", "Ch3@20.0", "Ch5@72.0"))
  expect_identical(q$interval, c("1-4", "2-6", "3-3", "5-8"))
  expect_identical(q$support[1], "33.0-40.0")
  expect_identical(q$LOD[1], "20.89")
  # Estimates with a star where p is below the level: Am of 1-4 (p 4e-14)
  # and Dm of 2-6 (p 0.0107), not Ae of 1-4 (p 0.26).
  expect_identical(q$Am[1], "0.949*")
  expect_identical(q$Ae[1], "0.204 ")
  expect_identical(q$Dm[2], "-0.331*")
  old <- options(width = 200)
  on.exit(options(old))
  out <- capture.output(print(run))
  expect_match(out[1], "harrowvine result: 1 trait, 4 QTLs, 0 epistatic pairs", fixed = TRUE)
  expect_true(any(grepl("Trait 1 T1: 4 QTLs (critical F 4.20, LOD 3.61)", out, fixed = TRUE)))
  expect_true(any(grepl(paste("^ +Ch5@72.0 +5-8 +72.0 +67.0-76.0 +20.02 +15.98 +12.0",
                              "+0.540\\* +0.290 +0.390\\* +-0.283 $"), out)))
})

test_that("the summary of an epistasis run lists its pairs", {
  skip_without_programs()
  skip_without_source()
  s <- summary(example_run("epistasis"))
  pairs <- s$traits[[1]]$pairs
  expect_identical(pairs$qtl_i, c("Ch1@35.0", "Ch3@44.0"))
  expect_identical(pairs$interval_i, c("1-4", "3-5"))
  expect_identical(pairs$PVE, c("2.6", "12.3"))
  expect_identical(pairs$AmAe[1], "0.922*")
  expect_identical(pairs$AmAm[2], "1.246*")
})

test_that("the effects by genotype class follow the codes of the effects", {
  skip_without_programs()
  run <- single_run()
  classes <- effect_classes(run)
  e <- read_harrowvine(run)$effects
  est <- function(qtl, effect) e$estimate[e$interval_code == qtl & e$effect == effect]
  se <- function(qtl, effect) e$se[e$interval_code == qtl & e$effect == effect]
  got <- function(qtl, part, class) classes[classes$interval_code == qtl & classes$part == part &
                                              classes$class == class, ]
  # Mothers P1, F1, P2: Am, Dm, -Am; seeds P1, F1, P2: Ae, De, -Ae (the
  # result file's rounded Am 0.9493 and Dm -0.1503).
  expect_identical(got("1-4", "maternal", "P1")$value, est("1-4", "Am"))
  expect_identical(round(got("1-4", "maternal", "P2")$value, 4), -0.9493)
  expect_identical(round(got("1-4", "maternal", "F1")$value, 4), -0.1503)
  expect_identical(as.character(got("1-4", "maternal", "F1")$qtl_label), "Ch1@36.0")
  expect_identical(got("3-3", "offspring", "F1")$value, est("3-3", "De"))
  expect_identical(got("3-3", "offspring", "P2")$value, -est("3-3", "Ae"))
  expect_identical(got("3-3", "offspring", "P2")$se, se("3-3", "Ae"))
  expect_identical(nrow(classes), 4L * 2L * 3L)
})

test_that("the profile and the effects are drawn with and without ggplot2", {
  skip_without_programs()
  run <- single_run()
  pdf(NULL)
  on.exit(dev.off())
  expect_identical(plot(run, engine = "base"), run)
  classes <- plot_effects(run, engine = "base")
  expect_s3_class(classes, "data.frame")
  skip_if_not_installed("ggplot2")
  g <- plot(run)
  expect_s3_class(g, "ggplot")
  built <- ggplot2::ggplot_build(g)
  # The axis names the chromosomes at their middles; the threshold is drawn.
  expect_identical(built$layout$panel_params[[1]]$x$get_labels(), paste0("Ch", 1:5))
  lines_at <- function(built) {
    unlist(lapply(built$data, function(d) if ("yintercept" %in% names(d)) d$yintercept))
  }
  tables <- read_harrowvine(run)
  expect_identical(lines_at(built), tables$critical_values$critical_F)
  expect_true(all(tables$qtls$qtl_label %in% unlist(lapply(built$data, `[[`, "label"))))
  # On the LOD scale, with the thresholds at three levels.
  lod <- ggplot2::ggplot_build(plot(run, statistic = "lod", alpha = c(0.1, 0.05, 0.01)))
  levels <- tables$thresholds[tables$thresholds$scan == "1D", ]
  expect_setequal(lines_at(lod), levels$critical_lod[levels$alpha %in% c(0.1, 0.05, 0.01)])
  expect_identical(max(lod$data[[2]]$y), max(tables$profile$lod))
  expect_error(plot(run, alpha = 0.2), "no threshold at the level 0.2")
  expect_identical(plot(run, engine = "base", statistic = "lod", alpha = 0.01), run)
  expect_s3_class(plot_effects(run), "ggplot")
  expect_error(plot(run, trait = "T7"), "no such trait: T7")
})

test_that("the pictures fall back to base graphics without ggplot2", {
  expect_identical(harrowvine:::hv_engine("auto", have_ggplot2 = FALSE), "base")
  expect_identical(harrowvine:::hv_engine("auto", have_ggplot2 = TRUE), "ggplot2")
  expect_identical(harrowvine:::hv_engine("base", have_ggplot2 = TRUE), "base")
  expect_error(harrowvine:::hv_engine("ggplot2", have_ggplot2 = FALSE), "needs the package ggplot2")
})

test_that("a trait without QTLs has no effect classes, a trait not in the run is an error", {
  tables <- list(
    effects = data.frame(trait = 1L, trait_name = "T1", qtl = 1L, qtl_label = "Ch1@3.0",
                         interval_code = "1-1", effect = c("Am", "Ae", "Dm", "De"),
                         environment = factor(NA), mode = "embryo", estimate = c(1, 2, 3, 4),
                         se = 0.1, stringsAsFactors = FALSE),
    critical_values = data.frame(trait = 1:2, trait_name = c("T1", "T2"), critical_F = c(4, 5),
                                 stringsAsFactors = FALSE))
  class(tables) <- "harrowvine_tables"
  expect_null(effect_classes(tables, trait = "T2"))
  expect_identical(nrow(effect_classes(tables, trait = 1)), 6L)
  expect_error(effect_classes(tables, trait = c(2, 3)), "no such trait: 3")
  expect_error(plot_effects(tables, trait = 2, engine = "base"), "holds no QTL")
})
