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
           "F", "critical_F", "interval_position", "h2", "value", "gain"}


def assert_frames_are_tables(run, pandas):
    tables = hv.read_result(run, pandas=pandas)
    files = set(os.listdir(run.tables_dir))
    assert "qtl_effects.tsv" in files
    for name, file in hv.tables.TABLE_FILES.items():
        if file in files:
            assert_frame_is_table(tables[name], os.path.join(run.tables_dir, file))
        else:
            assert tables[name] is None, file
    return tables


def assert_wide_is_long(wide, long, id_columns):
    wide, long = records_of(wide), records_of(long)
    by_id = {tuple(r[c] for c in id_columns): r for r in wide}
    assert len(by_id) == len(wide) == len({tuple(r[c] for c in id_columns) for r in long})
    for r in long:
        key = r["effect"] + ("" if r["environment"] is None else str(r["environment"]))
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
    qtls = records_of(tables["qtls"])
    assert [q["qtl"] for q in qtls] == ["1-4", "2-6", "3-3", "5-8"]
    assert_wide_is_long(tables["effects_wide"], tables["effects"], ["trait", "qtl"])
    assert tables["pairs_wide"] is None
    # The peak of each QTL is the highest F of the profile in its support
    # interval, the threshold the profile's critical F.
    header, rows = table_cells(os.path.join(single_run.tables_dir, "profile.tsv"))
    col = {name: i for i, name in enumerate(header)}
    for q in qtls:
        inside = [float(r[col["F"]]) for r in rows if r[col["chromosome"]] == q["chromosome"]
                  and q["support_from"] <= float(r[col["position"]]) <= q["support_to"]]
        assert q["F"] == max(inside), q["qtl"]
    thresholds = records_of(tables["thresholds"])
    assert [t["critical_F"] for t in thresholds] == sorted({float(r[col["critical_F"]]) for r in rows})
    assert thresholds[0]["pair_critical_F"] is None


@pytest.mark.parametrize("pandas", FORMS)
def test_epistasis_pairs_are_their_table_long_and_wide(epistasis_run, pandas):
    tables = assert_frames_are_tables(epistasis_run, pandas)
    wide = records_of(tables["pairs_wide"])
    assert [(w["qtl_i"], w["qtl_j"]) for w in wide] == [("1-4", "2-6"), ("3-5", "4-6")]
    assert_wide_is_long(tables["pairs_wide"], tables["pairs"], ["trait", "qtl_i", "qtl_j"])
    t = records_of(tables["thresholds"])[0]
    for column, file in (("pair_critical_F", "pair_selection.tsv"), ("scan2d_critical_F", "scan2d.tsv")):
        header, rows = table_cells(os.path.join(epistasis_run.tables_dir, file))
        assert {float(r[header.index("critical_F")]) for r in rows} == {t[column]}, file


@pytest.mark.parametrize("pandas", FORMS)
def test_environments_are_categories_with_effect_columns_of_their_own(environments_run, pandas):
    tables = assert_frames_are_tables(environments_run, pandas)
    if pandas:
        assert list(tables["effects"]["environment"].cat.categories) == ["1", "2"]
        assert list(tables["predictions"]["environment"].cat.categories) == ["all", "E1", "E2"]
    assert all(r["se"] is None for r in records_of(tables["effects"]))
    assert_wide_is_long(tables["effects_wide"], tables["effects"], ["trait", "qtl"])
    wide = records_of(tables["effects_wide"])[0]
    assert {"AmE1", "AmE2", "DeE2_p"} <= set(wide)
    assert tables["heritabilities"] is None


def test_summary_lists_qtls_with_position_peak_and_effects(single_run, epistasis_run):
    text = hv.summary(single_run).splitlines()
    assert text[0] == "Trait 1 T1: 4 QTLs (critical F 4.2)"
    assert text[1].split() == ["qtl", "chromosome", "position", "support", "F", "Am", "Ae", "Dm", "De"]
    # A star after each significant estimate: Am of 1-4 (p 0), Dm of 2-6.
    assert text[2].split() == ["1-4", "Ch1", "36", "33.0-40.0", "26.95", "0.949*", "0.204", "-0.150",
                               "-0.112"]
    assert text[3].split()[7] == "-0.331*"
    pairs = hv.summary(epistasis_run).splitlines()
    at = pairs.index("Epistatic pairs:")
    assert pairs[at + 2].split()[:2] == ["1-4", "2-6"] and pairs[at + 2].split()[6] == "0.922*"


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
