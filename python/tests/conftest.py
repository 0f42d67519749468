"""What the tests share: the programs (HARROWVINE_BIN, else the PATH), the
project's examples and expected files, runs of the examples made once, and
an independent reader of the tab-separated tables."""

import math
import os
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

import harrowvine as hv  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(HERE))
EXAMPLES = os.path.join(SOURCE, "examples")
GOLDEN = os.path.join(SOURCE, "tests", "driver", "golden")
LAB = os.path.join(EXAMPLES, "single-tables")

needs_programs = pytest.mark.skipif(
    not hv.available(), reason="harrowvine-import, -seed or -tables not found (HARROWVINE_BIN)")

try:
    import pandas  # noqa: F401
    HAVE_PANDAS = True
except ImportError:
    HAVE_PANDAS = False

# Each test that reads tables runs with pandas and with lists of dicts.
FORMS = [pytest.param(True, id="pandas",
                      marks=pytest.mark.skipif(not HAVE_PANDAS, reason="pandas is not installed")),
         pytest.param(False, id="records")]


def lab_import(directory=None):
    return hv.import_data(os.path.join(LAB, "genotypes.csv"), os.path.join(LAB, "map.csv"),
                          os.path.join(LAB, "phenotypes.csv"), directory=directory)


@pytest.fixture(scope="session")
def single_run(tmp_path_factory):
    """The single example from the lab's CSV files with its own settings."""
    base = tmp_path_factory.mktemp("single")
    data = lab_import(str(base / "input"))
    return hv.run(data, settings={"map_epistasis": 0}, threads=2, directory=str(base / "run"))


def example_run(tmp_path_factory, name):
    folder = os.path.join(EXAMPLES, name)
    return hv.run(os.path.join(folder, "map.txt"), os.path.join(folder, "data.txt"),
                  config=os.path.join(folder, "harrowvine.conf"), threads=2,
                  directory=str(tmp_path_factory.mktemp(name)))


@pytest.fixture(scope="session")
def epistasis_run(tmp_path_factory):
    return example_run(tmp_path_factory, "epistasis")


@pytest.fixture(scope="session")
def environments_run(tmp_path_factory):
    return example_run(tmp_path_factory, "two-environments")


def table_cells(path):
    """Header and rows of a table file, split at the tabs."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    return lines[0].split("\t"), [line.split("\t") for line in lines[1:]]


def records_of(frame):
    """A DataFrame as a list of dicts with None for a missing value, or the
    list of dicts as it is."""
    if isinstance(frame, list):
        return frame

    def plain(v):
        if v is None or v is getattr(pandas, "NA", object()):
            return None
        if isinstance(v, float) and math.isnan(v):
            return None
        if hasattr(v, "item"):
            return v.item()
        return v

    return [{k: plain(v) for k, v in row.items()} for row in frame.to_dict("records")]


def assert_frame_is_table(frame, path, renamed=None):
    """Every cell of the table file equals the cell of the frame: None where
    the file says NA, else the same text, TRUE/FALSE (yes/no in earlier
    tables) as True/False, or the same number (and then a number, not
    text). `renamed` maps a column of the file to its name in the frame."""
    header, rows = table_cells(path)
    header = [(renamed or {}).get(name, name) for name in header]
    records = records_of(frame)
    label = os.path.basename(path)
    assert len(records) == len(rows), label
    for row, record in zip(rows, records):
        for name, text in zip(header, row):
            value = record[name]
            where = f"{label} {name} {text!r} {value!r}"
            if text == "NA":
                assert value is None, where
            elif isinstance(value, bool):
                assert text in ("TRUE", "FALSE", "yes", "no") and value == (text in ("TRUE", "yes")), where
            elif isinstance(value, (int, float)):
                assert value == float(text), where
            else:
                assert isinstance(value, str) and value == text, where


@pytest.fixture(scope="session")
def simulated_run(tmp_path_factory):
    """Two traits (the second with the QTLs of the first and its own noise) in
    endosperm mode, simulated with harrowvine-simulate, light settings."""
    import subprocess
    try:
        simulate = hv.find_program("harrowvine-simulate")
    except hv.HarrowvineError as missing:
        pytest.skip(str(missing))
    base = tmp_path_factory.mktemp("simulated")
    map_file, data_file = str(base / "map.txt"), str(base / "data.txt")
    subprocess.run([simulate, "--map", map_file, "--data", data_file, "--chromosomes", "3",
                    "--markers", "6", "--spacing", "10", "--lines", "120", "--crosses", "240",
                    "--seeds", "1", "--mode", "endosperm", "--qtl", "1:25:0.8:0.6:0:0.5",
                    "--qtl", "3:30:0:0.9:0:0", "--traits", "2", "--other-traits", "shared",
                    "--heritability", "0.6", "--seed", "11"],
                   check=True, stdout=subprocess.DEVNULL)
    return hv.run(map_file, data_file, settings=LIGHT, directory=str(base / "run"))


LIGHT = {"map_epistasis": 0, "Permutation_times": 100, "Gibbs_sample_size": 1000}
