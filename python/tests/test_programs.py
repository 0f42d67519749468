"""Finding the programs, handing them their arguments, their failures, the
settings file of a run, and reading tables with more columns."""

import os
import shutil

import pytest

import harrowvine as hv
from conftest import FORMS, LAB, assert_frame_is_table, lab_import, needs_programs, table_cells


def test_a_missing_program_is_named_with_the_place_it_was_sought(tmp_path, monkeypatch):
    with pytest.raises(hv.HarrowvineError, match=r'harrowvine-seed was not found in the folder ".*" '
                                                 r"\(set by bin_dir\)"):
        hv.find_program("harrowvine-seed", bin_dir=str(tmp_path))
    monkeypatch.setenv("HARROWVINE_BIN", str(tmp_path))
    with pytest.raises(hv.HarrowvineError, match=r"\(set by HARROWVINE_BIN\)"):
        hv.find_program("harrowvine-tables")
    monkeypatch.delenv("HARROWVINE_BIN")
    monkeypatch.setenv("PATH", str(tmp_path))
    with pytest.raises(hv.HarrowvineError, match="harrowvine-import was not found on the PATH"):
        lab_import(str(tmp_path / "in"))
    assert not hv.available()


@needs_programs
def test_file_names_with_blanks_quotes_and_shell_characters_arrive_intact(tmp_path):
    odd = tmp_path / "a b'c\"d $(touch pwned);e"
    lab = tmp_path / "lab files; `x`"
    shutil.copytree(LAB, lab)
    data = hv.import_data(str(lab / "genotypes.csv"), str(lab / "map.csv"), str(lab / "phenotypes.csv"),
                          directory=str(odd))
    assert os.path.isfile(data.map) and os.path.isfile(data.data)
    assert not os.path.exists("pwned") and not (tmp_path / "pwned").exists()


@needs_programs
def test_a_failing_program_raises_its_own_message(tmp_path):
    data = lab_import(str(tmp_path / "in"))
    with pytest.raises(hv.HarrowvineError) as failure:
        hv.run(data, settings={"SL_QTL": 5}, directory=str(tmp_path / "bad"))
    assert str(failure.value) == ("harrowvine-seed failed (exit status 255):\n"
                                  'harrowvine-seed: Invalid option after "_SL_QTL" in the config file!')
    with pytest.raises(hv.HarrowvineError, match='The trait "T9" of --traits is not in the data file'):
        hv.run(data, traits="T9", directory=str(tmp_path / "t9"))
    with pytest.raises(hv.HarrowvineError, match=r"harrowvine-import failed \(exit status"):
        hv.import_data(os.path.join(LAB, "genotypes.csv"), os.path.join(LAB, "phenotypes.csv"),
                       os.path.join(LAB, "phenotypes.csv"), directory=str(tmp_path / "x"))


def test_settings_take_the_place_of_their_keys_or_are_added(tmp_path):
    config = tmp_path / "h.conf"
    config.write_text("# a comment\n_map_epistasis 1\n_Permutation_times 1000\n_SL_QTL 0.05\n")
    lines = hv.settings_lines({"MAP_EPISTASIS": 0, "_permutation_times": 200, "walk_speed": 0.5,
                               "show_all_peaks": True}, str(config))
    assert lines == ["# a comment", "_map_epistasis 0", "_Permutation_times 200", "_SL_QTL 0.05",
                     "_walk_speed 0.5", "_show_all_peaks 1"]
    assert "_Gibbs_sample_size 0" in hv.settings_lines({"Gibbs_sample_size": 5000}, None, "jackknife")
    assert "_Gibbs_sample_size 5000" in hv.settings_lines({"Gibbs_sample_size": 5000}, None, "gibbs")


@pytest.mark.parametrize("settings, method, message", [
    ({"permutations": 100}, None, 'unknown setting "permutations"'),
    ({"SL_QTL": "a lot"}, None, "must be one number"),
    ({"SL_QTL": float("nan")}, None, "must be one number"),
    ({"Gibbs_sample_size": 0}, "gibbs", "Gibbs_sample_size above 0"),
    ({}, "bootstrap", 'method must be "gibbs" or "jackknife"'),
])
def test_bad_settings_are_refused_before_any_program_runs(settings, method, message):
    with pytest.raises(hv.HarrowvineError, match=message):
        hv.settings_lines(settings, None, method)


@pytest.mark.parametrize("kwargs, message", [
    ({"threads": 0}, "whole number"), ({"threads": 2.5}, "whole number"),
    ({"threads": True}, "whole number"), ({"traits": "T1,T2"}, "without commas"),
    ({"traits": []}, "without commas"),
])
def test_bad_threads_and_traits_are_refused(tmp_path, kwargs, message):
    map_file = tmp_path / "m.txt"
    map_file.write_text("x\n")
    with pytest.raises(hv.HarrowvineError, match=message):
        hv.run(str(map_file), str(map_file), directory=str(tmp_path / "run"), **kwargs)


@pytest.mark.parametrize("kwargs, message", [
    ({"phenotypes": "p.csv"}, "either genotypes"),
    ({"genotypes": "g.csv", "vcf": "c.vcf", "phenotypes": "p.csv"}, "either genotypes"),
    ({"genotypes": "g.csv", "phenotypes": "p.csv"}, "needs a map table"),
    ({"vcf": "c.vcf", "parents": "P1", "map": "m.csv", "phenotypes": "p.csv"}, "two parents"),
    ({"vcf": "c.vcf", "parents": ["P1", "P2"], "phenotypes": "p.csv"}, "map table or cm_per_mb"),
    ({"genotypes": "nowhere.csv", "map": "m.csv", "phenotypes": "p.csv"}, "does not exist"),
])
def test_the_import_needs_one_source_of_genotypes_and_its_map(kwargs, message):
    with pytest.raises(hv.HarrowvineError, match=message):
        hv.import_data(**kwargs)


def copy_tables(run, tmp_path):
    copy = tmp_path / "tables"
    shutil.copytree(run.tables_dir, copy)
    return copy


def write_cells(path, header, rows):
    path.write_text("\n".join("\t".join(r) for r in [header] + rows) + "\n")


@needs_programs
@pytest.mark.parametrize("pandas", FORMS)
def test_columns_added_to_the_tables_are_read_numbers_as_numbers(single_run, tmp_path, pandas):
    copy = copy_tables(single_run, tmp_path)
    path = copy / "qtl_effects.tsv"
    header, rows = table_cells(str(path))
    est = header.index("estimate")
    rows = [r + [repr(float(r[est]) + 1e-9), "NA" if i % 2 else "checked", ["TRUE", "FALSE", "NA"][i % 3]]
            for i, r in enumerate(rows)]
    write_cells(path, header + ["estimate_full", "note", "calibrated"], rows)
    tables = hv.read_result(str(copy), pandas=pandas)
    assert_frame_is_table(tables["effects"], str(path))
    if pandas:
        assert tables["effects"]["estimate_full"].dtype.kind == "f"
        assert tables["effects"]["note"].dtype == object
        assert str(tables["effects"]["calibrated"].dtype) == "boolean"


@needs_programs
@pytest.mark.parametrize("file, column, cell, message", [
    ("qtl_effects.tsv", "significant", "maybe", 'qtl_effects.tsv: the column significant holds "maybe" '
                                                'where TRUE or FALSE belongs'),
    ("qtl.tsv", "in_result_file", "1", 'qtl.tsv: the column in_result_file holds "1"'),
    ("qtl_effects.tsv", "neg_log10_p", "big", 'qtl_effects.tsv: the column neg_log10_p holds "big", which is '
                                              'not a number'),
    ("qtl.tsv", "qtl", "first", 'qtl.tsv: the column qtl holds "first"'),
    ("profile.tsv", "interval", "x1", 'profile.tsv: the column interval holds "x1"'),
    ("profile.tsv", "interval", "2.5", 'profile.tsv: the column interval holds "2.5", which is not a whole'),
    ("qtl_effects.tsv", "estimate", "0.9.4", 'qtl_effects.tsv: the column estimate holds "0.9.4"'),
])
def test_a_cell_that_does_not_fit_its_column_is_named_with_its_file(single_run, tmp_path, file, column,
                                                                     cell, message):
    copy = copy_tables(single_run, tmp_path)
    header, rows = table_cells(str(copy / file))
    rows[0][header.index(column)] = cell
    write_cells(copy / file, header, rows)
    with pytest.raises(hv.HarrowvineError, match=message):
        hv.read_result(str(copy))


@needs_programs
def test_a_row_cut_short_is_refused(single_run, tmp_path):
    copy = copy_tables(single_run, tmp_path)
    header, rows = table_cells(str(copy / "profile.tsv"))
    rows[3] = rows[3][:-1]
    write_cells(copy / "profile.tsv", header, rows)
    with pytest.raises(hv.HarrowvineError, match=f"profile.tsv: line 5 has {len(header) - 1} cells "
                                                 f"where the header has {len(header)}"):
        hv.read_result(str(copy))
    with pytest.raises(hv.HarrowvineError, match="holds no qtl_effects.tsv"):
        hv.read_result(str(tmp_path))


@needs_programs
def test_load_reads_an_earlier_result(single_run, tmp_path):
    again = hv.load(single_run.map, single_run.result, data=single_run.data, settings=single_run.settings,
                    directory=str(tmp_path))
    for file in os.listdir(single_run.tables_dir):
        with open(os.path.join(again.tables_dir, file)) as a, open(os.path.join(single_run.tables_dir, file)) as b:
            assert a.read() == b.read(), file


@needs_programs
def test_a_vcf_file_imports_as_the_genotype_table_does(tmp_path):
    from conftest import EXAMPLES
    table = lab_import(str(tmp_path / "table"))
    vcf = hv.import_data(vcf=os.path.join(EXAMPLES, "single-vcf", "calls.vcf"), parents=["P1", "P2"],
                         map=os.path.join(LAB, "map.csv"), phenotypes=os.path.join(LAB, "phenotypes.csv"),
                         directory=str(tmp_path / "vcf"))
    for a, b in ((vcf.data, table.data), (vcf.map, table.map)):
        with open(a) as x, open(b) as y:
            assert x.read() == y.read()
