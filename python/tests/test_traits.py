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
    critical = records_of(tables["critical_values"])
    assert [(t["trait"], t["trait_name"]) for t in critical] == [(1, "T1"), (2, "T2")]
    header, rows = table_cells(os.path.join(simulated_run.tables_dir, "profile.tsv"))
    for t in critical:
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


def test_a_run_of_the_second_trait_holds_that_trait_alone(simulated_run, tmp_path):
    # The trait keeps its number in the data file; without the data file the
    # tables have no mode.
    second = hv.run(simulated_run.map, simulated_run.data, traits=["T2"], settings=LIGHT,
                    directory=str(tmp_path))
    alone = hv.read_result(second, pandas=False)
    assert {r["trait"] for r in alone["effects"]} == {2}
    assert [(t["trait"], t["trait_name"]) for t in alone["critical_values"]] == [(2, "T2")]
    assert all(r["mode"] is None for r in alone["effects"])
    # The genome scan of a trait does not depend on the other traits.
    both = hv.read_result(simulated_run, pandas=False)
    assert [p["F"] for p in alone["profile"]] == [p["F"] for p in both["profile"] if p["trait"] == 2]
    assert hv.summary(second).startswith("Trait 2 T2: ")
