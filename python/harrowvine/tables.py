"""The tables of harrowvine-tables as typed records or pandas DataFrames.

Columns are typed by name: the locus and label columns stay text, the yes/no
columns become booleans, the counters integers, and with pandas the
chromosome and environment columns categoricals (the chromosomes in map
order). A column this code does not know becomes numbers when every cell
reads as one and stays text otherwise, so tables with more columns read as
well. A missing value (NA in the file) is None, or NaN/None in pandas.
"""

import importlib.util
import os

from .programs import HarrowvineError

TEXT_COLUMNS = {"trait_name", "qtl", "qtl_i", "qtl_j", "left_marker", "right_marker",
                "left_marker_i", "right_marker_i", "left_marker_j", "right_marker_j", "markers",
                "effect", "mode", "section", "mother", "father", "offspring"}
CATEGORY_COLUMNS = {"chromosome", "chromosome_i", "chromosome_j", "environment"}
BOOLEAN_COLUMNS = {"significant", "chosen", "observed"}
INTEGER_COLUMNS = {"trait", "interval", "interval_i", "interval_j", "rank", "crosses"}

# The file of each table, by the name it is returned under.
TABLE_FILES = {
    "effects": "qtl_effects.tsv",
    "pairs": "epistasis_effects.tsv",
    "profile": "profile.tsv",
    "selection": "selection.tsv",
    "pair_selection": "pair_selection.tsv",
    "scan2d": "scan2d.tsv",
    "heritabilities": "heritability.tsv",
    "variance_components": "variance_components.tsv",
    "predictions": "predictions.tsv",
}

LOCUS_COLUMNS = ["trait", "trait_name", "qtl", "chromosome", "interval", "left_marker",
                 "right_marker", "position", "genome_position", "support_from", "support_to"]
PAIR_COLUMNS = ["trait", "trait_name"] + [
    name + suffix for suffix in ("_i", "_j")
    for name in ("qtl", "chromosome", "interval", "left_marker", "right_marker", "position",
                 "genome_position", "support_from", "support_to")]


def read_cells(path):
    """The header and the rows of a table, as text split at the tabs."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    if not lines:
        raise HarrowvineError(f"{os.path.basename(path)}: the table is empty")
    header = lines[0].split("\t")
    rows = [line.split("\t") for line in lines[1:]]
    for number, row in enumerate(rows, start=2):
        if len(row) != len(header):
            raise HarrowvineError(f"{os.path.basename(path)}: line {number} has {len(row)} cells "
                                  f"where the header has {len(header)}")
    return header, rows


def _float(text):
    try:
        return float(text)
    except ValueError:
        return None


def _typed_column(name, cells, file):
    if name in TEXT_COLUMNS or name in CATEGORY_COLUMNS:
        return [None if c == "NA" else c for c in cells]
    if name in BOOLEAN_COLUMNS:
        for c in cells:
            if c not in ("yes", "no", "NA"):
                raise HarrowvineError(f'{file}: the column {name} holds "{c}" where yes or no belongs')
        return [None if c == "NA" else c == "yes" for c in cells]
    numbers = [None if c == "NA" else _float(c) for c in cells]
    bad = [c for c, v in zip(cells, numbers) if c != "NA" and v is None]
    if name in INTEGER_COLUMNS:
        if bad or any(v is not None and v != int(v) for v in numbers):
            c = bad[0] if bad else next(c for c, v in zip(cells, numbers) if v is not None and v != int(v))
            raise HarrowvineError(f'{file}: the column {name} holds "{c}", which is not a whole number')
        return [None if v is None else int(v) for v in numbers]
    if bad:
        if name in ("estimate", "se", "p", "F", "critical_F", "position", "genome_position"):
            raise HarrowvineError(f'{file}: the column {name} holds "{bad[0]}", which is not a number')
        return [None if c == "NA" else c for c in cells]
    return numbers


def read_table(path):
    """One table as a list of dicts, typed by column."""
    header, rows = read_cells(path)
    file = os.path.basename(path)
    columns = {name: _typed_column(name, [row[i] for row in rows], file)
               for i, name in enumerate(header)}
    return [{name: columns[name][r] for name in header} for r in range(len(rows))], header


def _chromosome_order(tables):
    first = {}
    for records, _ in tables.values():
        for row in records:
            for suffix in ("", "_i", "_j"):
                ch, interval = row.get("chromosome" + suffix), row.get("interval" + suffix)
                if ch is not None and interval is not None:
                    first[ch] = min(first.get(ch, interval), interval)
    return sorted(first, key=first.get)


def _effect_key(row):
    env = row.get("environment")
    return row["effect"] if env is None else f"{row['effect']}{env}"


def _wide(records, id_columns):
    """One row per locus (or pair): the locus columns, then per effect its
    estimate (under the effect's name, AmE1 for an interaction in environment
    1), EFFECT_se and EFFECT_p, in the order of the long table."""
    if records is None:
        return None, None
    if not records:
        return [], list(id_columns)
    id_columns = [c for c in id_columns if c in records[0]]
    rows, order = {}, []
    keys = []
    for row in records:
        ident = tuple(row[c] for c in id_columns)
        if ident not in rows:
            rows[ident] = {c: row[c] for c in id_columns}
            order.append(ident)
        key = _effect_key(row)
        if key not in keys:
            keys.append(key)
        rows[ident][key] = row["estimate"]
        rows[ident][key + "_se"] = row["se"]
        rows[ident][key + "_p"] = row["p"]
    columns = id_columns + [k + part for k in keys for part in ("", "_se", "_p")]
    return [{c: rows[i].get(c) for c in columns} for i in order], columns


def _qtls(effects, profile):
    """One row per QTL with its peak: the largest F of the profile at the
    QTL's interval and position (a marker position belongs to two intervals)."""
    seen, out = set(), []
    for row in effects:
        key = (row["trait"], row["qtl"])
        if key in seen:
            continue
        seen.add(key)
        q = {c: row[c] for c in LOCUS_COLUMNS if c in row}
        q["F"] = None
        q["critical_F"] = None
        for p in profile or []:
            if p["trait"] != q["trait"]:
                continue
            if q["critical_F"] is None:
                q["critical_F"] = p["critical_F"]
            if (p["interval"] == q["interval"] and p["position"] is not None
                    and q["position"] is not None and abs(p["position"] - q["position"]) < 1e-6):
                q["F"] = p["F"] if q["F"] is None else max(q["F"], p["F"])
        out.append(q)
    return out, [c for c in LOCUS_COLUMNS if effects and c in effects[0]] + ["F", "critical_F"]


def _thresholds(tables):
    traits = {}
    for records, _ in tables.values():
        for row in records:
            if "trait" in row and "trait_name" in row:
                traits.setdefault(row["trait"], row["trait_name"])
    sources = {"critical_F": "profile", "selection_critical_F": "selection",
               "pair_critical_F": "pair_selection", "scan2d_critical_F": "scan2d"}
    out = []
    for trait in sorted(traits):
        row = {"trait": trait, "trait_name": traits[trait]}
        for column, source in sources.items():
            records = tables.get(source, (None,))[0] or []
            row[column] = next((r["critical_F"] for r in records if r["trait"] == trait), None)
        out.append(row)
    return out, ["trait", "trait_name"] + list(sources)


def _have_pandas():
    return importlib.util.find_spec("pandas") is not None


def _frame(records, columns, chromosomes):
    import pandas as pd
    frame = pd.DataFrame.from_records(records, columns=columns)
    for column in columns:
        values = [r[column] for r in records]
        if column in CATEGORY_COLUMNS:
            levels = chromosomes if column != "environment" else _environment_levels(values)
            frame[column] = pd.Categorical(values, categories=levels)
        elif column in INTEGER_COLUMNS:
            frame[column] = pd.array(values, dtype="Int64")
        elif column in BOOLEAN_COLUMNS:
            frame[column] = pd.array(values, dtype="boolean")
        elif values and all(v is None or isinstance(v, float) for v in values):
            frame[column] = pd.to_numeric(pd.Series([float("nan") if v is None else v
                                                     for v in values], dtype="float64"))
        else:
            frame[column] = pd.Series(values, dtype="object")
    return frame


def _environment_levels(values):
    levels = []
    for v in values:
        if v is not None and v not in levels:
            levels.append(v)
    if all(_float(v) is not None for v in levels):
        levels.sort(key=float)
    return levels


def read_result(result, pandas=None):
    """The tables of a run (a Result of run() or load(), or a folder of
    tables) as a dict: qtls, effects, effects_wide, pairs, pairs_wide,
    profile, thresholds, selection, pair_selection, scan2d,
    variance_components, heritabilities, predictions (None for a table the
    run did not write) and chromosomes (the names in map order). Each table
    is a pandas DataFrame, or a list of dicts when pandas is False or not
    installed."""
    folder = getattr(result, "tables_dir", result)
    if not isinstance(folder, (str, os.PathLike)) or not os.path.isdir(folder):
        raise HarrowvineError("read_result() needs a Result or a folder of tables")
    if not os.path.isfile(os.path.join(folder, TABLE_FILES["effects"])):
        raise HarrowvineError(f'the folder "{folder}" holds no {TABLE_FILES["effects"]}')
    if pandas is None:
        pandas = _have_pandas()
    tables = {}
    for name, file in TABLE_FILES.items():
        path = os.path.join(folder, file)
        if os.path.isfile(path):
            tables[name] = read_table(path)
    chromosomes = _chromosome_order(tables)
    effects = tables["effects"]
    derived = {
        "qtls": _qtls(effects[0], tables.get("profile", (None,))[0]),
        "effects": effects,
        "effects_wide": _wide(effects[0], LOCUS_COLUMNS + ["mode"]),
        "pairs": tables.get("pairs", (None, None)),
        "pairs_wide": _wide(tables["pairs"][0], PAIR_COLUMNS + ["mode"]) if "pairs" in tables
        else (None, None),
        "profile": tables.get("profile", (None, None)),
        "thresholds": _thresholds(tables),
    }
    for name in ("selection", "pair_selection", "scan2d", "variance_components",
                 "heritabilities", "predictions"):
        derived[name] = tables.get(name, (None, None))
    out = {}
    for name, (records, columns) in derived.items():
        if records is None:
            out[name] = None
        elif pandas:
            out[name] = _frame(records, columns, chromosomes)
        else:
            out[name] = records
    out["chromosomes"] = chromosomes
    return out
