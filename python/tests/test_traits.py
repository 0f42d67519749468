"""Two traits in endosperm mode: a threshold and a summary block per trait,
and a run of one chosen trait."""

import os

import pytest

import harrowvine as hv
from conftest import FORMS, LIGHT, needs_programs, records_of, table_cells
from test_tables import assert_frames_are_tables

pytestmark = needs_programs


@pytest.mark.parametrize("pandas", FORMS)
def test_each_trait_has_its_own_rows_and_threshold(simulated_run, pandas):
    tables = assert_frames_are_tables(simulated_run, pandas)
    thresholds = records_of(tables["thresholds"])
    assert [(t["trait"], t["trait_name"]) for t in thresholds] == [(1, "T1"), (2, "T2")]
    header, rows = table_cells(os.path.join(simulated_run.tables_dir, "profile.tsv"))
    for t in thresholds:
        assert {float(r[header.index("critical_F")]) for r in rows
                if r[0] == str(t["trait"])} == {t["critical_F"]}
    assert {r["mode"] for r in records_of(tables["effects"])} == {"endosperm"}


def test_the_summary_has_a_block_per_trait(simulated_run):
    tables = hv.read_result(simulated_run, pandas=False)
    text = hv.summary(simulated_run)
    blocks = [line for line in text.splitlines() if line.startswith("Trait ")]
    counts = [sum(q["trait"] == t for q in tables["qtls"]) for t in (1, 2)]
    assert [b.split(":")[0] for b in blocks] == ["Trait 1 T1", "Trait 2 T2"]
    assert [int(b.split(": ")[1].split()[0]) for b in blocks] == counts


def test_a_run_of_the_first_trait_holds_that_trait_alone(simulated_run, tmp_path):
    # (The first trait: harrowvine-tables does not yet read a result file
    # whose first block is a later trait.) Without the data file the tables
    # have no mode.
    first = hv.run(simulated_run.map, simulated_run.data, traits=["T1"], settings=LIGHT,
                   directory=str(tmp_path))
    both = hv.read_result(simulated_run, pandas=False)["effects"]
    alone = hv.read_result(first, pandas=False)["effects"]
    assert {r["trait"] for r in alone} == {1}
    assert [r["estimate"] for r in alone] == [r["estimate"] for r in both if r["trait"] == 1]
    assert all(r["mode"] is None for r in alone)
