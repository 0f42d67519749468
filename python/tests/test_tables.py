"""The tables of read_result() against the files harrowvine-tables wrote,
cell by cell, for the single example from the lab's CSV files and for the
epistasis and two-environment examples."""

import os

import pytest

import harrowvine as hv
from harrowvine.runner import SETTING_KEYS
from conftest import FORMS, GOLDEN, assert_frame_is_table, needs_programs, records_of, table_cells

pytestmark = needs_programs

NUMERIC = {"position", "genome_position", "support_from", "support_to", "estimate", "se", "p",
           "F", "critical_F", "interval_position", "h2", "value", "gain", "t", "df",
           "neg_log10_p", "pve", "lod"}


def assert_frames_are_tables(run, pandas, folder=None):
    """Every table file of the folder (the run's tables unless given) is its
    frame, cell by cell; a frame without its file is None."""
    folder = folder or run.tables_dir
    tables = hv.read_result(folder if folder != run.tables_dir else run, pandas=pandas)
    files = set(os.listdir(folder))
    assert "qtl_effects.tsv" in files
    for name, file in hv.tables.TABLE_FILES.items():
        if file in files:
            assert_frame_is_table(tables[name], os.path.join(folder, file))
        else:
            assert tables[name] is None, file
    return tables


def assert_wide_is_long(wide, long, id_columns):
    wide, long = records_of(wide), records_of(long)
    by_id = {tuple(r[c] for c in id_columns): r for r in wide}
    assert len(by_id) == len(wide) == len({tuple(r[c] for c in id_columns) for r in long})
    for r in long:
        key = r["effect"] + ("" if r["environment"] is None else "_" + str(r["environment"]))
        w = by_id[tuple(r[c] for c in id_columns)]
        assert (w[key], w[key + "_se"], w[key + "_p"]) == (r["estimate"], r["se"], r["p"])


def test_single_example_from_csv_gives_the_expected_result_file(single_run):
    with open(single_run.result) as got, open(os.path.join(GOLDEN, "single-default", "result.txt")) as want:
        assert got.read() == want.read()


def test_jackknife_method_gives_the_expected_result_files(tmp_path):
    from conftest import lab_import
    run = hv.run(lab_import(str(tmp_path / "in")), method="jackknife",
                 settings={"map_epistasis": 0, "Permutation_times": 100, "show_all_peaks": 1},
                 directory=str(tmp_path / "run"))
    for name in ("result.txt", "result.txt.h2.txt"):
        with open(os.path.join(run.directory, name)) as got, \
                open(os.path.join(GOLDEN, "single-jackknife", name)) as want:
            assert got.read() == want.read(), name
    # The run record lists every setting the program read with its value in
    # effect: the keys this module knows, the given values among them.
    with open(run.result + ".run.txt") as f:
        record = [line.rstrip("\n").split("\t") for line in f if line.startswith("setting\t")]
    values = {key.lower(): value for _, key, value in record}
    assert set(values) == {key.lower() for key in SETTING_KEYS}
    assert [values[k] for k in ("_map_epistasis", "_permutation_times", "_show_all_peaks",
                                "_gibbs_sample_size")] == ["0", "100", "1", "0"]


@pytest.mark.parametrize("pandas", FORMS)
def test_single_example_frames_are_its_tables(single_run, pandas):
    tables = assert_frames_are_tables(single_run, pandas)
    assert tables["chromosomes"] == ["Ch1", "Ch2", "Ch3", "Ch4", "Ch5"]
    if pandas:
        assert list(tables["effects"]["chromosome"].cat.categories) == tables["chromosomes"]
        for column in NUMERIC & set(tables["effects"].columns):
            assert tables["effects"][column].dtype.kind == "f", column
        assert str(tables["effects"]["significant"].dtype) == "boolean"
        assert str(tables["qtls"]["qtl"].dtype) == "Int64"
    qtls = records_of(tables["qtls"])
    assert [q["interval_code"] for q in qtls] == ["1-4", "2-6", "3-3", "5-8"]
    assert [q["qtl_label"] for q in qtls] == ["Ch1@36.0", "Ch2@57.0", "Ch3@20.0", "Ch5@72.0"]
    assert_wide_is_long(tables["effects_wide"], tables["effects"], ["trait", "qtl"])
    assert tables["pairs_wide"] is None
    # The peak of each QTL is the highest F of the profile in its support
    # interval, the threshold the profile's critical F.
    header, rows = table_cells(os.path.join(single_run.tables_dir, "profile.tsv"))
    col = {name: i for i, name in enumerate(header)}
    for q in qtls:
        inside = [float(r[col["F"]]) for r in rows if r[col["chromosome"]] == q["chromosome"]
                  and q["support_from"] <= float(r[col["position"]]) <= q["support_to"]]
        assert q["F"] == max(inside), q["qtl_label"]
    critical = records_of(tables["critical_values"])
    assert [t["critical_F"] for t in critical] == sorted({float(r[col["critical_F"]]) for r in rows})
    assert [t["critical_lod"] for t in critical] == sorted({float(r[col["critical_lod"]]) for r in rows})
    assert critical[0]["pair_critical_F"] is None
    assert {q["critical_F"] for q in qtls} == {critical[0]["critical_F"]}
    # The thresholds at three levels; the run's own is the critical value.
    levels = records_of(tables["thresholds"])
    assert {t["alpha"] for t in levels} >= {0.1, 0.05, 0.01}
    used = [t for t in levels if t["used_by_run"]]
    assert [(t["scan"], t["alpha"], t["critical_F"]) for t in used] == \
        [("1D", 0.05, critical[0]["critical_F"])]
    by_alpha = {t["alpha"]: t["critical_F"] for t in levels if t["scan"] == "1D"}
    assert by_alpha[0.1] <= by_alpha[0.05] <= by_alpha[0.01]


@pytest.mark.parametrize("pandas", FORMS)
def test_the_record_reads_as_the_tables_made_from_it(single_run, epistasis_run, pandas):
    # The record beside the result file holds the same numbers as the
    # tables; its effect tables get the locus columns of qtl.tsv and
    # pairs.tsv joined in.
    for run in (single_run, epistasis_run):
        assert run.record == run.result + ".record"
        tables = hv.read_result(run, pandas=False)
        record = hv.read_result(run.record, pandas=False)
        assert hv.read_result(run.result, pandas=False)["effects"] == record["effects"]
        for name, item in (("effects", "qtl"), ("pairs", "pair")):
            if tables[name] is None:
                assert not record[name], name
                continue

            def key(r):
                return r["trait"], r[item], r["effect"], r["environment"] or ""

            assert len(record[name]) == len(tables[name])
            for a, b in zip(sorted(record[name], key=key), sorted(tables[name], key=key)):
                assert {k: v for k, v in a.items() if k in b} == {k: b[k] for k in a if k in b}, name
                assert set(b) - set(a) <= {"mode"}, name
        for name in ("qtls", "pair_loci", "thresholds", "traits", "model_variances"):
            assert (record[name] or None) == tables[name], name
        # The tables' profile adds the critical value to the record's.
        assert len(tables["profile"]) == len(record["profile"])
        pairs = zip(tables["profile"], record["profile"])
        assert [{k: v for k, v in p.items() if k in a} for p, a in pairs] == record["profile"]
        for file in os.listdir(run.record):
            assert_frame_is_table(hv.read_result(run.record, pandas=pandas)[
                {v: k for k, v in hv.tables.TABLE_FILES.items()}[file]], os.path.join(run.record, file))


@pytest.mark.parametrize("pandas", FORMS)
def test_epistasis_pairs_are_their_table_long_and_wide(epistasis_run, pandas):
    tables = assert_frames_are_tables(epistasis_run, pandas)
    wide = records_of(tables["pairs_wide"])
    assert [(w["interval_code_i"], w["interval_code_j"]) for w in wide] == [("1-4", "2-6"), ("3-5", "4-6")]
    assert [(w["qtl_label_i"], w["qtl_label_j"]) for w in wide] == [("Ch1@35.0", "Ch2@56.0"),
                                                                    ("Ch3@44.0", "Ch4@52.0")]
    assert_wide_is_long(tables["pairs_wide"], tables["pairs"], ["trait", "pair"])
    assert [p["pair"] for p in records_of(tables["pair_loci"])] == [1, 2]
    t = records_of(tables["critical_values"])[0]
    for column, file in (("pair_critical_F", "pair_selection.tsv"), ("scan2d_critical_F", "scan2d.tsv")):
        header, rows = table_cells(os.path.join(epistasis_run.tables_dir, file))
        assert {float(r[header.index("critical_F")]) for r in rows} == {t[column]}, file


@pytest.mark.parametrize("pandas", FORMS)
def test_environments_are_categories_with_effect_columns_of_their_own(environments_run, pandas):
    tables = assert_frames_are_tables(environments_run, pandas)
    if pandas:
        assert list(tables["effects"]["environment"].cat.categories) == ["E1", "E2"]
        assert list(tables["predictions"]["environment"].cat.categories) == ["all", "E1", "E2"]
    # Every effect has its standard error, also with environments.
    assert all(r["se"] is not None for r in records_of(tables["effects"]))
    assert_wide_is_long(tables["effects_wide"], tables["effects"], ["trait", "qtl"])
    wide = records_of(tables["effects_wide"])[0]
    assert {"AmE_E1", "AmE_E2", "DeE_E2_p", "DeE_E2_se"} <= set(wide)
    assert tables["heritabilities"] is None


def test_summary_lists_qtls_with_position_peak_and_effects(single_run, epistasis_run):
    text = hv.summary(single_run).splitlines()
    assert text[0] == "Trait 1 T1: 4 QTLs (critical F 4.20, LOD 3.61)"
    assert text[1].split() == ["qtl", "interval", "position", "support", "F", "LOD", "PVE",
                               "Am", "Ae", "Dm", "De"]
    # A star after each significant estimate: Am of 1-4 (p 4e-14), Dm of 2-6.
    assert text[2].split() == ["Ch1@36.0", "1-4", "36.0", "33.0-40.0", "26.95", "20.89", "19.8",
                               "0.949*", "0.204", "-0.150", "-0.112"]
    assert text[3].split()[9] == "-0.331*"
    pairs = hv.summary(epistasis_run).splitlines()
    at = pairs.index("Epistatic pairs:")
    assert pairs[at + 2].split()[:4] == ["Ch1@35.0", "Ch2@56.0", "1-4", "2-6"]
    assert pairs[at + 2].split()[7] == "0.922*"


def test_a_run_into_the_folder_of_an_earlier_one_reads_its_own_tables_alone(tmp_path, single_run):
    from conftest import EXAMPLES
    folder = os.path.join(EXAMPLES, "epistasis")
    first = hv.run(os.path.join(folder, "map.txt"), os.path.join(folder, "data.txt"),
                   config=os.path.join(folder, "harrowvine.conf"), directory=str(tmp_path))
    assert hv.read_result(first)["pairs"] is not None
    folder = os.path.join(EXAMPLES, "single")
    second = hv.run(os.path.join(folder, "map.txt"), os.path.join(folder, "data.txt"),
                    settings={"map_epistasis": 0}, directory=str(tmp_path))
    tables = hv.read_result(second, pandas=False)
    assert tables["pairs"] is None and tables["scan2d"] is None
    assert tables["effects"] == hv.read_result(single_run, pandas=False)["effects"]


OLD_TABLES = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                          "r", "harrowvine", "tests", "testthat", "old-tables")


@pytest.mark.parametrize("pandas", FORMS)
def test_tables_of_earlier_versions_read_with_the_names_of_today(epistasis_run, pandas):
    # The epistasis example's tables as harrowvine-tables wrote them before
    # the record: the interval code under qtl, yes/no, rounded numbers.
    tables = hv.read_result(OLD_TABLES, pandas=pandas)
    renamed = {"qtl": "interval_code", "qtl_i": "interval_code_i", "qtl_j": "interval_code_j"}
    for name, file in hv.tables.TABLE_FILES.items():
        if os.path.isfile(os.path.join(OLD_TABLES, file)):
            assert_frame_is_table(tables[name], os.path.join(OLD_TABLES, file), renamed)
        elif name != "qtls":
            assert tables[name] is None, file
    if pandas:
        assert str(tables["effects"]["significant"].dtype) == "boolean"
    new = hv.read_result(epistasis_run, pandas=False)
    old = {name: None if t is None else records_of(t) for name, t in tables.items() if name != "chromosomes"}
    # The QTLs, derived from the effect table with the peak F of the profile,
    # and the pairs are those of today's tables, labelled the same way.
    locus = ["qtl_label", "interval_code", "chromosome", "interval", "left_marker", "right_marker",
             "position", "support_from", "support_to"]
    by_genome = sorted(new["qtls"], key=lambda q: q["genome_position"])
    assert [[q[c] for c in locus] for q in old["qtls"]] == [[q[c] for c in locus] for q in by_genome]
    for q, n in zip(old["qtls"], by_genome):
        assert q["F"] == pytest.approx(n["F"], abs=0.005), q["qtl_label"]
        assert q["critical_F"] == pytest.approx(n["critical_F"], abs=0.005)
    pair_locus = [c + s for s in ("_i", "_j") for c in ("qtl_label", "interval_code", "position")]
    assert [[w[c] for c in pair_locus] for w in old["pairs_wide"]] == \
        [[w[c] for c in pair_locus] for w in new["pairs_wide"]]
    assert [r["significant"] for r in old["effects"]] == [r["significant"] for r in new["effects"]]
    assert [r["interval_code_i"] for r in old["heritabilities"]] == \
        [r["interval_code_i"] for r in new["heritabilities"]]
    assert old["thresholds"] is None and old["traits"] is None
    summary = hv.summary(OLD_TABLES).splitlines()
    assert summary[0] == "Trait 1 T1: 3 QTLs (critical F 4.29)"
    assert [line.split()[:4] for line in summary[2:5]] == \
        [line.split()[:4] for line in hv.summary(epistasis_run).splitlines()[2:5]]
