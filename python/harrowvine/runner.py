"""Runs of harrowvine-import, harrowvine-seed and harrowvine-tables, each in a
folder of its own."""

import os
import tempfile
from dataclasses import dataclass, field
from typing import List, Optional

from .programs import HarrowvineError, call

# The keys of harrowvine.conf that the program reads (_map_function, which the
# default file shows, is not read); a key missing from the file keeps its default.
SETTING_KEYS = (
    "_SL_filter_marker", "_grouping_criteria", "_SL_grouping",
    "_critical_distance", "_critical_marker_number", "_map_epistasis",
    "_map_high_order_epistasis", "_2D_scan", "_SL_marker", "_test_window", "_walk_speed",
    "_filter_window", "_SL_QTL", "_Permutation_times", "_Gibbs_sample_size",
    "_superior_genotype_prediction", "_SL_effect", "_show_F_value", "_show_all_peaks",
    "_max_decimal", "_calibrated_tests")


@dataclass
class Input:
    """The map and data files written by import_data()."""
    map: str
    data: str
    directory: str
    report: List[str] = field(default_factory=list)


@dataclass
class Result:
    """A run: its files, the folder of its tables (read by read_result()) and
    the record beside the result file (None for a result of a version that
    wrote none)."""
    directory: str
    map: str
    result: str
    tables_dir: str
    data: Optional[str] = None
    settings: Optional[str] = None
    console: Optional[str] = None
    record: Optional[str] = None

    def __post_init__(self):
        if self.record is None and os.path.isdir(self.result + ".record"):
            self.record = self.result + ".record"


def _folder(directory):
    if directory is None:
        directory = tempfile.mkdtemp(prefix="harrowvine-")
    os.makedirs(directory, exist_ok=True)
    return os.path.abspath(directory)


def _existing(path, what):
    if path is None or not os.path.isfile(path):
        raise HarrowvineError(f'the {what} file "{path}" does not exist')
    return os.path.abspath(path)


def setting_key(name):
    """The key of harrowvine.conf that `name` means: with or without the
    leading underscore, in any letter case. An unknown name is an error here,
    where the program itself would only warn and go on with the default."""
    bare = name.lstrip("_").lower()
    for key in SETTING_KEYS:
        if key.lstrip("_").lower() == bare:
            return key
    raise HarrowvineError(f'unknown setting "{name}"; the settings are '
                          + ", ".join(k.lstrip("_") for k in SETTING_KEYS))


def _setting_value(name, value):
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float) and value == value:
        return repr(value)
    raise HarrowvineError(f'the setting "{name}" must be one number')


def settings_lines(settings=None, config=None, method=None):
    """The lines of a run's settings file: those of `config` (or none, every
    setting then at the program's default) with the given settings in place
    of their keys' lines or added at the end."""
    if config is None:
        lines = ["# Settings of a run started from Python; a key not listed keeps its default"]
    else:
        with open(_existing(config, "settings"), encoding="utf-8") as f:
            lines = f.read().splitlines()
    settings = dict(settings or {})
    if method not in (None, "gibbs", "jackknife"):
        raise HarrowvineError('method must be "gibbs" or "jackknife"')
    if method == "jackknife":
        settings["Gibbs_sample_size"] = 0

    def key_of(line):
        words = line.split()
        return words[0].lower() if words else ""

    keys = [key_of(line) for line in lines]
    for name, value in settings.items():
        key = setting_key(name)
        line = f"{key} {_setting_value(name, value)}"
        if key.lower() in keys:
            for i, k in enumerate(keys):
                if k == key.lower():
                    lines[i] = line
        else:
            lines.append(line)
            keys.append(key.lower())
    if method == "gibbs":
        values = [line.split()[1:2] for line, k in zip(lines, keys) if k == "_gibbs_sample_size"]
        if values and values[-1] and _number(values[-1][0]) == 0:
            raise HarrowvineError('method = "gibbs" needs a Gibbs_sample_size above 0')
    return lines


def _number(text):
    try:
        return float(text)
    except ValueError:
        return None


def _traits_argument(traits):
    if traits is None:
        return []
    if isinstance(traits, (str, int)):
        traits = [traits]
    traits = [str(t) for t in traits]
    if not traits or any("," in t or not t or any(c.isspace() for c in t) for t in traits):
        raise HarrowvineError("traits must be trait numbers or names (without commas or blanks)")
    return ["--traits", ",".join(traits)]


def _threads_argument(threads):
    if threads is None:
        return []
    if isinstance(threads, bool) or not isinstance(threads, int) or not 1 <= threads <= 1024:
        raise HarrowvineError("threads must be a whole number from 1 to 1024")
    return ["--threads", str(threads)]


def _option(flag, value):
    if value is None:
        return []
    if isinstance(value, (list, tuple)):
        value = ",".join(str(v) for v in value)
    return [flag, str(value)]


def import_data(genotypes=None, map=None, phenotypes=None, *, vcf=None, parents=None,
                cm_per_mb=None, bin=None, codes=None, mother=None, father=None,
                environment=None, replication=None, mode="embryo", map_function="K",
                directory=None, bin_dir=None):
    """Writes the map and data files of a run from a lab's genotype, map and
    phenotype tables, or from a VCF/BCF file (`vcf`, `parents` and `map` or
    `cm_per_mb`), with harrowvine-import. Returns an Input."""
    if phenotypes is None:
        raise HarrowvineError("phenotypes is missing")
    if (vcf is None) == (genotypes is None):
        raise HarrowvineError("give either genotypes (a genotype table) or vcf (a VCF or BCF file)")
    if genotypes is not None and map is None:
        raise HarrowvineError("a genotype table needs a map table")
    if vcf is not None:
        if parents is None or len(parents) != 2 or isinstance(parents, str):
            raise HarrowvineError("a VCF file needs parents: the two parents' sample names")
        if (map is None) == (cm_per_mb is None):
            raise HarrowvineError("a VCF file needs either a map table or cm_per_mb")
    if mode not in ("embryo", "endosperm"):
        raise HarrowvineError('mode must be "embryo" or "endosperm"')
    if map_function not in ("K", "H", "HW"):
        raise HarrowvineError('map_function must be "K", "H" or "HW"')
    files = {"genotypes": genotypes, "vcf": vcf, "map": map, "phenotypes": phenotypes}
    files = {k: (_existing(v, k) if v is not None else None) for k, v in files.items()}
    directory = _folder(directory)
    args = (_option("--genotypes", files["genotypes"]) + _option("--vcf", files["vcf"])
            + _option("--parents", parents) + _option("--map", files["map"])
            + _option("--cm-per-mb", cm_per_mb) + _option("--bin", bin)
            + _option("--phenotypes", files["phenotypes"]) + _option("--codes", codes)
            + _option("--mother", mother) + _option("--father", father)
            + _option("--environment", environment) + _option("--replication", replication)
            + ["--mode", mode, "--map-function", map_function])
    map_file = os.path.join(directory, "map.txt")
    data_file = os.path.join(directory, "data.txt")
    _, err = call("harrowvine-import", args + [map_file, data_file], directory, bin_dir)
    with open(err, encoding="utf-8", errors="replace") as f:
        report = f.read().splitlines()
    return Input(map=map_file, data=data_file, directory=directory, report=report)


def _clear_tables(tables):
    """Removes the tables of an earlier run in the same folder (every .tsv
    file of the run's own tables folder): a table that this run does not
    write (the pairs of an epistasis run) must not be read as this run's."""
    if os.path.isdir(tables):
        for file in os.listdir(tables):
            path = os.path.join(tables, file)
            if file.endswith(".tsv") and os.path.isfile(path):
                os.remove(path)


def run(map, data=None, settings=None, traits=None, threads=None, method=None, config=None,
        directory=None, bin_dir=None):
    """Runs harrowvine-seed on a map and a data file (or the Input of
    import_data()) and harrowvine-tables on its result. `settings` is a dict
    of keys of harrowvine.conf (with or without the leading underscore, any
    letter case), taking the place of their lines in `config` or of the
    defaults; `method` "jackknife" sets Gibbs_sample_size to 0. Returns a
    Result."""
    if isinstance(map, Input):
        if data is not None:
            raise HarrowvineError("give either the Input of import_data() or map and data")
        map, data = map.map, map.data
    map = _existing(map, "map")
    data = _existing(data, "data")
    lines = settings_lines(settings, config, method)
    args = _threads_argument(threads) + _traits_argument(traits)
    directory = _folder(directory)
    conf = os.path.join(directory, "harrowvine.conf")
    with open(conf, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    result = os.path.join(directory, "result.txt")
    tables = os.path.join(directory, "tables")
    console, _ = call("harrowvine-seed", ["--config", conf] + args + [map, data, result],
                      directory, bin_dir)
    # harrowvine-tables takes a data file only with every trait of it; after
    # a run of some traits the mode column stays None.
    data_option = ["--data", data] if traits is None else []
    _clear_tables(tables)
    call("harrowvine-tables", data_option + ["--settings", conf, map, result, tables],
         directory, bin_dir)
    return Result(directory=directory, map=map, result=result, tables_dir=tables, data=data,
                  settings=conf, console=console)


def load(map, result, data=None, settings=None, directory=None, bin_dir=None):
    """The Result of an earlier run's result file: its tables written anew
    with harrowvine-tables."""
    map = _existing(map, "map")
    result = _existing(result, "result")
    data = _existing(data, "data") if data is not None else None
    settings = _existing(settings, "settings") if settings is not None else None
    directory = _folder(directory)
    tables = os.path.join(directory, "tables")
    _clear_tables(tables)
    call("harrowvine-tables",
         _option("--data", data) + _option("--settings", settings) + [map, result, tables],
         directory, bin_dir)
    return Result(directory=directory, map=map, result=result, tables_dir=tables, data=data,
                  settings=settings)
