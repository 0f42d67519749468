# Two traits in endosperm mode: one threshold, summary block and panel per
# trait, the endosperm's genotype classes, and a run of one chosen trait.

test_that("each trait has its own rows, threshold and summary", {
  skip_without_simulator()
  run <- simulated_run()
  tables <- expect_frames_are_tables(run)
  expect_identical(tables$critical_values$trait, 1:2)
  expect_identical(tables$critical_values$trait_name, c("T1", "T2"))
  profile <- table_cells(file.path(run$tables_dir, "profile.tsv"))
  for (trait in 1:2) {
    expect_identical(tables$critical_values$critical_F[trait],
                     as.numeric(unique(profile[profile[, "trait"] == trait, "critical_F"])))
  }
  expect_true(all(tables$effects$mode == "endosperm"))
  s <- summary(run)
  expect_identical(vapply(s$traits, `[[`, "", "trait_name"), c("T1", "T2"))
  by_genome <- tables$qtls[order(tables$qtls$trait, tables$qtls$genome_position), ]
  expect_identical(lapply(s$traits, function(t) t$qtls$qtl),
                   split(by_genome$qtl_label, by_genome$trait, drop = TRUE), ignore_attr = TRUE)
})

test_that("the endosperm's classes follow the doses of P1 alleles", {
  skip_without_simulator()
  run <- simulated_run()
  e <- read_harrowvine(run)$effects
  classes <- effect_classes(run, trait = "T2")
  expect_identical(unique(classes$trait_name), "T2")
  seed <- classes[classes$part == "offspring" & classes$interval_code == "3-4", ]
  expect_identical(as.character(seed$class), c("111", "112", "221", "222"))
  ae <- e$estimate[e$trait == 2 & e$interval_code == "3-4" & e$effect == "Ae"]
  de <- e$estimate[e$trait == 2 & e$interval_code == "3-4" & e$effect == "De"]
  expect_equal(seed$value, c(1.5 * ae, 0.5 * ae + de, -0.5 * ae + de, -1.5 * ae))
  # The standard error of a class with two effects as for independent estimates.
  se_ae <- e$se[e$trait == 2 & e$interval_code == "3-4" & e$effect == "Ae"]
  se_de <- e$se[e$trait == 2 & e$interval_code == "3-4" & e$effect == "De"]
  expect_equal(seed$se, c(1.5 * se_ae, sqrt((0.5 * se_ae)^2 + se_de^2),
                          sqrt((0.5 * se_ae)^2 + se_de^2), 1.5 * se_ae))
})

test_that("the profile has a panel per trait", {
  skip_without_simulator()
  run <- simulated_run()
  pdf(NULL)
  on.exit(dev.off())
  expect_identical(plot(run, engine = "base"), run)
  skip_if_not_installed("ggplot2")
  built <- ggplot2::ggplot_build(plot(run))
  expect_identical(nrow(built$layout$layout), 2L)
  one <- ggplot2::ggplot_build(plot(run, trait = 2))
  expect_identical(nrow(one$layout$layout), 1L)
})

test_that("a run of the second trait holds that trait alone", {
  skip_without_simulator()
  run <- simulated_run()
  # The trait keeps its number in the data file; without the data file the
  # tables have no mode.
  second <- hv_run(run$map, run$data, traits = "T2",
                   settings = list(map_epistasis = 0, Permutation_times = 100, Gibbs_sample_size = 1000))
  both <- read_harrowvine(run)
  alone <- read_harrowvine(second)
  expect_identical(unique(alone$effects$trait), 2L)
  expect_identical(alone$critical_values$trait_name, "T2")
  expect_true(all(is.na(alone$effects$mode)))
  # The genome scan of a trait does not depend on the other traits.
  expect_identical(alone$profile$F, both$profile$F[both$profile$trait == 2])
  expect_identical(summary(second)$traits[[1]]$trait_name, "T2")
})
