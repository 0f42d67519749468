"""The tables of a run as typed records or pandas DataFrames.

The source is a folder of tables written by harrowvine-tables (the run's
`tables/`), or the record a run writes beside its result file
(`RESULT.record/`, the program's own numbers at full precision). Tables of
harrowvine-tables of earlier versions, which named the interval code `qtl`
and wrote yes/no, read as well.

Columns are typed by name: the label columns stay text, the logical columns
(TRUE/FALSE, or yes/no) become booleans, the counters integers, and with
pandas the chromosome and environment columns categoricals (the chromosomes
in map order). A column this code does not know becomes numbers when every
cell reads as one, booleans when every cell is TRUE or FALSE, and stays text
otherwise, so tables with more columns read as well. A missing value (NA in the file) is None, or NaN/None in pandas.
"""

import importlib.util
import os
import re

from .programs import HarrowvineError


def _with_suffixes(names):
    return {name + suffix for name in names for suffix in ("", "_i", "_j")}


TEXT_COLUMNS = _with_suffixes({"qtl_label", "interval_code", "left_marker", "right_marker"}) | {
    "trait_name", "position_label", "markers", "effect", "mode", "section", "mother", "father",
    "offspring", "scan", "method", "analysis", "estimation", "component"}
CATEGORY_COLUMNS = _with_suffixes({"chromosome"}) | {"environment"}
BOOLEAN_COLUMNS = {"significant", "chosen", "observed", "in_result_file", "used_by_run"}
INTEGER_COLUMNS = _with_suffixes({"interval"}) | {
    "trait", "qtl", "pair", "rank", "crosses", "observations", "environments", "qtl_count",
    "pair_count"}
NUMBER_COLUMNS = _with_suffixes({"position", "genome_position"}) | {
    "estimate", "se", "t", "p", "neg_log10_p", "F", "lod", "pve", "critical_F", "critical_lod"}
TRUE_CELLS, FALSE_CELLS = ("TRUE", "yes"), ("FALSE", "no")

# The file of each table read as it is, by the name it is returned under.
TABLE_FILES = {
    "qtls": "qtl.tsv",
    "effects": "qtl_effects.tsv",
    "pairs": "epistasis_effects.tsv",
    "pair_loci": "pairs.tsv",
    "profile": "profile.tsv",
    "thresholds": "thresholds.tsv",
    "traits": "traits.tsv",
    "model_variances": "model_variances.tsv",
    "selection": "selection.tsv",
    "pair_selection": "pair_selection.tsv",
    "scan2d": "scan2d.tsv",
    "heritabilities": "heritability.tsv",
    "variance_components": "variance_components.tsv",
    "predictions": "predictions.tsv",
}

LOCUS = ["qtl_label", "interval_code", "chromosome", "interval", "left_marker", "right_marker",
         "interval_position", "position", "genome_position", "support_from", "support_to"]
LOCUS_COLUMNS = ["trait", "trait_name", "qtl"] + LOCUS + ["mode", "in_result_file"]
PAIR_COLUMNS = (["trait", "trait_name", "pair"] + [c + "_i" for c in LOCUS]
                + [c + "_j" for c in LOCUS] + ["mode", "in_result_file"])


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


def _is_whole(text):
    return text == "NA" or re.fullmatch(r"-?[0-9]+", text) is not None


def old_names(header, rows):
    """The header with the names of earlier tables replaced: `qtl` (`qtl_i`,
    `qtl_j`) held the interval code (1-4), now `interval_code`; `qtl` is now
    the number of the QTL within its trait."""
    header = list(header)
    for suffix in ("", "_i", "_j"):
        old, new = "qtl" + suffix, "interval_code" + suffix
        if old in header and new not in header:
            at = header.index(old)
            if not all(_is_whole(row[at]) for row in rows):
                header[at] = new
    return header


def _typed_column(name, cells, file):
    if name in TEXT_COLUMNS or name in CATEGORY_COLUMNS:
        return [None if c == "NA" else c for c in cells]
    if name in BOOLEAN_COLUMNS:
        for c in cells:
            if c not in TRUE_CELLS + FALSE_CELLS + ("NA",):
                raise HarrowvineError(f'{file}: the column {name} holds "{c}" where TRUE or FALSE belongs')
        return [None if c == "NA" else c in TRUE_CELLS for c in cells]
    numbers = [None if c == "NA" else _float(c) for c in cells]
    bad = [c for c, v in zip(cells, numbers) if c != "NA" and v is None]
    if name in INTEGER_COLUMNS:
        if bad or any(v is not None and v != int(v) for v in numbers):
            c = bad[0] if bad else next(c for c, v in zip(cells, numbers) if v is not None and v != int(v))
            raise HarrowvineError(f'{file}: the column {name} holds "{c}", which is not a whole number')
        return [None if v is None else int(v) for v in numbers]
    if bad:
        if name in NUMBER_COLUMNS:
            raise HarrowvineError(f'{file}: the column {name} holds "{bad[0]}", which is not a number')
        if all(c in ("TRUE", "FALSE", "NA") for c in cells):
            return [None if c == "NA" else c == "TRUE" for c in cells]
        return [None if c == "NA" else c for c in cells]
    return numbers


def read_table(path):
    """One table as a list of dicts, typed by column, and its column names."""
    header, rows = read_cells(path)
    header = old_names(header, rows)
    file = os.path.basename(path)
    columns = {name: _typed_column(name, [row[i] for row in rows], file)
               for i, name in enumerate(header)}
    return [{name: columns[name][r] for name in header} for r in range(len(rows))], header


def _label(chromosome, position):
    return None if chromosome is None or position is None else f"{chromosome}@{position:.1f}"


def _add_labels(table):
    """Earlier tables have no qtl_label: it is made from the chromosome and
    the position, as the program makes it."""
    records, header = table
    for suffix in ("", "_i", "_j"):
        name = "qtl_label" + suffix
        if name in header or not {"interval_code", "chromosome", "position"} <= {
                c[:len(c) - len(suffix)] for c in header if c.endswith(suffix)}:
            continue
        for r in records:
            r[name] = _label(r.get("chromosome" + suffix), r.get("position" + suffix))
        header.insert(header.index("interval_code" + suffix), name)
    return table


def _join(table, loci, keys, columns):
    """The locus `columns` of `loci` that `table` lacks, joined in by `keys`
    (the record's effect tables give a QTL or pair its number and label, not
    its markers and support interval)."""
    records, header = table
    loci_records, loci_header = loci
    if not all(k in header and k in loci_header for k in keys):
        return table
    extra = [c for c in columns if c in loci_header and c not in header]
    by_key = {tuple(r[k] for k in keys): r for r in loci_records}
    for r in records:
        locus = by_key.get(tuple(r[k] for k in keys), {})
        for c in extra:
            r[c] = locus.get(c)
    return records, header + extra


def _chromosome_order(tables):
    first = {}
    for records, _ in tables.values():
        for row in records:
            for suffix in ("", "_i", "_j"):
                ch, interval = row.get("chromosome" + suffix), row.get("interval" + suffix)
                if ch is not None and interval is not None:
                    first[ch] = min(first.get(ch, interval), interval)
    return sorted(first, key=first.get)


def effect_key(row):
    """The name of an effect's columns in a wide table: the effect, with the
    environment's label after an underscore for an interaction level
    (AmE_E1)."""
    env = row.get("environment")
    return row["effect"] if env is None else f"{row['effect']}_{env}"


def _wide(table, id_columns):
    """One row per locus (or pair): the locus columns, then per effect its
    estimate (under the effect's name), EFFECT_se and EFFECT_p, in the order
    of the long table."""
    if table is None:
        return None
    records, header = table
    id_columns = [c for c in id_columns if c in header]
    rows, order, keys = {}, [], []
    for row in records:
        ident = tuple(row[c] for c in id_columns)
        if ident not in rows:
            rows[ident] = {c: row[c] for c in id_columns}
            order.append(ident)
        key = effect_key(row)
        if key not in keys:
            keys.append(key)
        rows[ident][key] = row["estimate"]
        rows[ident][key + "_se"] = row["se"]
        rows[ident][key + "_p"] = row["p"]
    columns = id_columns + [k + part for k in keys for part in ("", "_se", "_p")]
    return [{c: rows[i].get(c) for c in columns} for i in order], columns


def _trait_rows(tables):
    if "traits" in tables:
        return [{"trait": r["trait"], "trait_name": r["trait_name"]} for r in tables["traits"][0]]
    traits = {}
    for records, _ in tables.values():
        for row in records:
            if "trait" in row and "trait_name" in row:
                traits.setdefault(row["trait"], row["trait_name"])
    return [{"trait": t, "trait_name": traits[t]} for t in sorted(traits)]


def _first(records, trait, column):
    return next((r.get(column) for r in records if r["trait"] == trait), None)


def _critical_values(tables):
    """One row per trait: the critical value of each scan (and its LOD where
    the record gives it)."""
    sources = {"selection_critical_F": "selection", "pair_critical_F": "pair_selection",
               "scan2d_critical_F": "scan2d"}
    out = []
    for row in _trait_rows(tables):
        trait = row["trait"]
        for column in ("critical_F", "critical_lod"):
            for source in ("traits", "profile"):
                if row.get(column) is None and source in tables:
                    row[column] = _first(tables[source][0], trait, column)
            row.setdefault(column, None)
        for column, source in sources.items():
            row[column] = _first(tables[source][0], trait, "critical_F") if source in tables else None
        out.append(row)
    return out, ["trait", "trait_name", "critical_F", "critical_lod"] + list(sources)


def _derived_qtls(effects, profile):
    """Earlier tables have no qtl.tsv: one row per QTL of the effect table,
    with its peak, the largest F of the profile at the QTL's interval and
    position (a marker position belongs to two intervals)."""
    records, header = effects
    seen, out = set(), []
    columns = [c for c in LOCUS_COLUMNS if c in header and c != "mode"] + ["F"]
    for row in records:
        key = (row["trait"], row["interval_code"], row["position"])
        if key in seen:
            continue
        seen.add(key)
        q = {c: row[c] for c in columns if c in row}
        q["F"] = None
        for p in profile[0] if profile else []:
            if (p["trait"] == q["trait"] and p["interval"] == q["interval"] and p["position"] is not None
                    and q["position"] is not None and abs(p["position"] - q["position"]) < 1e-6):
                q["F"] = p["F"] if q["F"] is None else max(q["F"], p["F"])
        out.append(q)
    return out, columns


def _with_critical_values(qtls, critical):
    records, header = qtls
    by_trait = {c["trait"]: c for c in critical[0]}
    extra = [c for c in ("critical_F", "critical_lod") if c not in header]
    for r in records:
        for c in extra:
            r[c] = by_trait.get(r["trait"], {}).get(c)
    return records, header + extra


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
        elif column in BOOLEAN_COLUMNS or (values and all(v is None or isinstance(v, bool) for v in values)
                                           and any(v is not None for v in values)):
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


def _folder(result):
    if hasattr(result, "tables_dir"):
        return result.tables_dir
    if isinstance(result, (str, os.PathLike)) and os.path.isdir(result):
        return os.fspath(result)
    if isinstance(result, (str, os.PathLike)) and os.path.isdir(os.fspath(result) + ".record"):
        return os.fspath(result) + ".record"
    raise HarrowvineError("read_result() needs a Result, a folder of tables, a record folder "
                          "(RESULT.record) or a result file beside its record")


def read_result(result, pandas=None):
    """The tables of a run as a dict: a Result of run() or load(), a folder of
    tables, a record folder (RESULT.record) or a result file beside its
    record. The dict holds qtls, effects, effects_wide, pairs, pairs_wide,
    pair_loci, profile, thresholds, critical_values, traits,
    model_variances, selection, pair_selection, scan2d, variance_components,
    heritabilities, predictions (None for a table the source does not have)
    and chromosomes (the names in map order). Each table is a pandas
    DataFrame, or a list of dicts when pandas is False or not installed."""
    folder = _folder(result)
    if not os.path.isfile(os.path.join(folder, TABLE_FILES["effects"])):
        raise HarrowvineError(f'the folder "{folder}" holds no {TABLE_FILES["effects"]}')
    if pandas is None:
        pandas = _have_pandas()
    tables = {}
    for name, file in TABLE_FILES.items():
        path = os.path.join(folder, file)
        if os.path.isfile(path):
            tables[name] = read_table(path)
    for name in ("effects", "pairs", "heritabilities", "predictions"):
        if name in tables:
            _add_labels(tables[name])
    if "qtls" in tables:
        tables["effects"] = _join(tables["effects"], tables["qtls"], ["trait", "qtl"], LOCUS_COLUMNS)
    if "pairs" in tables and "pair_loci" in tables:
        tables["pairs"] = _join(tables["pairs"], tables["pair_loci"], ["trait", "pair"], PAIR_COLUMNS)
    chromosomes = _chromosome_order(tables)
    critical = _critical_values(tables)
    qtls = tables.get("qtls") or _derived_qtls(tables["effects"], tables.get("profile"))
    derived = dict(tables)
    derived.update({
        "qtls": _with_critical_values(qtls, critical),
        "effects_wide": _wide(tables["effects"], LOCUS_COLUMNS),
        "pairs_wide": _wide(tables.get("pairs"), PAIR_COLUMNS),
        "critical_values": critical,
    })
    order = ["qtls", "effects", "effects_wide", "pairs", "pairs_wide", "pair_loci", "profile",
             "thresholds", "critical_values", "traits", "model_variances", "selection",
             "pair_selection", "scan2d", "variance_components", "heritabilities", "predictions"]
    out = {}
    for name in order:
        table = derived.get(name)
        if table is None:
            out[name] = None
        elif pandas:
            out[name] = _frame(table[0], table[1], chromosomes)
        else:
            out[name] = table[0]
    out["chromosomes"] = chromosomes
    return out
