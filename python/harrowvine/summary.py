"""A text summary of a run: per trait, the QTLs with their position, support
interval, peak F and the estimate of every effect (a star after each
significant one), the epistatic pairs, and the critical F."""

from .tables import read_result, _effect_key


def _estimate(row):
    text = "NA" if row["estimate"] is None else f"{row['estimate']:.3f}"
    return text + ("*" if row["significant"] else " ")


def _table(header, rows):
    widths = [max(len(str(h)), *(len(str(r[i])) for r in rows)) for i, h in enumerate(header)]
    lines = [" ".join(str(h).rjust(w) for h, w in zip(header, widths))]
    lines += [" ".join(str(c).rjust(w) for c, w in zip(r, widths)) for r in rows]
    return lines


def _number(v):
    return "NA" if v is None else f"{v:g}"


def summary(result):
    """The summary of a Result (or a folder of tables) as text."""
    tables = read_result(result, pandas=False)
    lines = []
    for t in tables["thresholds"]:
        trait = t["trait"]
        effects = [r for r in tables["effects"] if r["trait"] == trait]
        qtls = [q for q in tables["qtls"] if q["trait"] == trait]
        keys = list(dict.fromkeys(_effect_key(r) for r in effects))
        head = f"Trait {trait} {t['trait_name']}: {len(qtls)} QTL{'' if len(qtls) == 1 else 's'}"
        if t["critical_F"] is not None:
            head += f" (critical F {_number(t['critical_F'])})"
        lines.append(head)
        rows = []
        for q in qtls:
            cells = {_effect_key(r): _estimate(r) for r in effects if r["qtl"] == q["qtl"]}
            rows.append([q["qtl"], q["chromosome"], _number(q["position"]),
                         f"{q['support_from']:.1f}-{q['support_to']:.1f}", _number(q["F"])]
                        + [cells.get(k, "") for k in keys])
        if rows:
            lines += _table(["qtl", "chromosome", "position", "support", "F"] + keys, rows)
        pairs = [r for r in tables["pairs"] or [] if r["trait"] == trait]
        if pairs:
            lines.append("Epistatic pairs:")
            pair_keys = list(dict.fromkeys(_effect_key(r) for r in pairs))
            ids = list(dict.fromkeys((r["qtl_i"], r["qtl_j"]) for r in pairs))
            rows = []
            for qi, qj in ids:
                of_pair = [r for r in pairs if (r["qtl_i"], r["qtl_j"]) == (qi, qj)]
                cells = {_effect_key(r): _estimate(r) for r in of_pair}
                rows.append([qi, qj, _number(of_pair[0]["position_i"]),
                             _number(of_pair[0]["position_j"])] + [cells.get(k, "") for k in pair_keys])
            lines += _table(["qtl_i", "qtl_j", "position_i", "position_j"] + pair_keys, rows)
        lines.append("")
    lines.append("* significant (p below _SL_effect); positions in cM from the chromosome start")
    return "\n".join(lines) + "\n"
