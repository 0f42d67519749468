"""A text summary of a run: per trait, the QTLs in genome order with their
label, interval code, position, support interval, peak F and LOD, percent of
the phenotypic variance explained and the estimate of every effect (a star
after each significant one), the epistatic pairs, and the critical F."""

from .tables import effect_key, read_result


def _estimate(row):
    text = "NA" if row["estimate"] is None else f"{row['estimate']:.3f}"
    return text + ("*" if row["significant"] else " ")


def _table(header, rows):
    widths = [max(len(str(h)), *(len(str(r[i])) for r in rows)) for i, h in enumerate(header)]
    lines = [" ".join(str(h).rjust(w) for h, w in zip(header, widths))]
    lines += [" ".join(str(c).rjust(w) for c, w in zip(r, widths)) for r in rows]
    return lines


def _fixed(v, digits):
    return "NA" if v is None else f"{v:.{digits}f}"


def _support(q):
    if q.get("support_from") is None or q.get("support_to") is None:
        return "NA"
    return f"{q['support_from']:.1f}-{q['support_to']:.1f}"


def _genome_order(rows, column="genome_position"):
    return sorted(rows, key=lambda r: float("inf") if r.get(column) is None else r[column])


def summary(result):
    """The summary of a Result (or of anything read_result() reads) as text."""
    tables = read_result(result, pandas=False)
    lines = []
    for t in tables["critical_values"]:
        trait = t["trait"]
        effects = [r for r in tables["effects"] if r["trait"] == trait]
        qtls = _genome_order([q for q in tables["qtls"] if q["trait"] == trait])
        keys = list(dict.fromkeys(effect_key(r) for r in effects))
        head = f"Trait {trait} {t['trait_name']}: {len(qtls)} QTL{'' if len(qtls) == 1 else 's'}"
        if t["critical_F"] is not None:
            lod = "" if t["critical_lod"] is None else f", LOD {t['critical_lod']:.2f}"
            head += f" (critical F {t['critical_F']:.2f}{lod})"
        lines.append(head)
        rows = []
        for q in qtls:
            of_qtl = [r for r in effects if r["interval_code"] == q["interval_code"]
                      and r["position"] == q["position"]]
            cells = {effect_key(r): _estimate(r) for r in of_qtl}
            rows.append([q["qtl_label"], q["interval_code"], _fixed(q["position"], 1), _support(q),
                         _fixed(q.get("F"), 2), _fixed(q.get("lod"), 2), _fixed(q.get("pve"), 1)]
                        + [cells.get(k, "") for k in keys])
        if rows:
            lines += _table(["qtl", "interval", "position", "support", "F", "LOD", "PVE"] + keys, rows)
        pairs = [r for r in tables["pairs"] or [] if r["trait"] == trait]
        if pairs:
            lines.append("Epistatic pairs:")
            pair_keys = list(dict.fromkeys(effect_key(r) for r in pairs))
            ids = list(dict.fromkeys((r["interval_code_i"], r["interval_code_j"]) for r in pairs))
            loci = {(p["interval_code_i"], p["interval_code_j"]): p
                    for p in tables["pair_loci"] or [] if p["trait"] == trait}
            rows = []
            for ids_ij in ids:
                of_pair = [r for r in pairs if (r["interval_code_i"], r["interval_code_j"]) == ids_ij]
                cells = {effect_key(r): _estimate(r) for r in of_pair}
                rows.append([of_pair[0]["qtl_label_i"], of_pair[0]["qtl_label_j"], ids_ij[0], ids_ij[1],
                             _fixed(loci.get(ids_ij, {}).get("pve"), 1)]
                            + [cells.get(k, "") for k in pair_keys])
            lines += _table(["qtl_i", "qtl_j", "interval_i", "interval_j", "PVE"] + pair_keys, rows)
        lines.append("")
    lines.append("* significant (p below _SL_effect); positions in cM from the chromosome start; "
                 "PVE: percent of the phenotypic variance explained")
    return "\n".join(lines) + "\n"
