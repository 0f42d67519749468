"""Reading one analysis of a simulated data set against the QTLs planted in it.

Used by bench/power.py; Python's standard library only. The analysis is read
from the tables of harrowvine-tables (qtl_effects.tsv, epistasis_effects.tsv,
profile.tsv); the planted QTLs are given as `TrueQtl` values; the known-position
yardstick reads the map and data files the simulator wrote.

Rules (distances in cM on one chromosome):
- a true QTL is found by a reported QTL on its chromosome within `FOUND_CM` of
  it or whose support interval holds its position; each reported QTL finds at
  most one true QTL, the pairs assigned nearest first;
- a reported QTL farther than `FALSE_CM` from every true QTL is false;
- a true QTL that is not found is lost at the scan when no profile position
  within `FOUND_CM` of it reaches the critical F, else at peak thinning when
  the single-locus QTL list (the effect table of the same data without
  epistasis, which keeps every QTL) does not find it, else at the epistasis
  stage when a locus of a reported epistatic pair lies within `FOUND_CM` of it,
  else at the effect table (in the QTL list, its row left out).
"""

import csv
import math
import re
import statistics

FOUND_CM = 10.0
FALSE_CM = 20.0
EFFECTS = ("Am", "Ae", "Dm", "De")


class TrueQtl:
    """A planted QTL: chromosome (from 1), position (cM), the four main effects
    and, per effect, its deviation in every environment (empty: none)."""

    def __init__(self, chrom, pos, am=0.0, ae=0.0, dm=0.0, de=0.0, dev=None):
        self.chrom = int(chrom)
        self.pos = float(pos)
        self.effects = {"Am": am, "Ae": ae, "Dm": dm, "De": de}
        self.dev = dict(dev or {})

    def deviation(self, effect, env):
        """The planted deviation of `effect` in environment `env` (from 1)."""
        levels = self.dev.get(effect, ())
        return levels[env - 1] if env - 1 < len(levels) else 0.0

    def sim_field(self, environments):
        """The simulator's --qtl value."""
        main = [self.pos] + [self.effects[e] for e in EFFECTS]
        text = "%d:" % self.chrom + ":".join(_num(v) for v in main)
        if any(self.dev.values()):
            cells = []
            for e in EFFECTS:
                levels = [self.deviation(e, k) for k in range(1, environments + 1)]
                cells.append("/".join(_num(v) for v in levels))
            text += ":" + ":".join(cells)
        return text


def _num(v):
    return ("%g" % v) if v != int(v) else "%d" % v


def read_tsv(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f, delimiter="\t"))


def _float(text):
    return float("nan") if text in ("NA", "") else float(text)


def chromosome_numbers(map_path):
    """Chromosome name -> number from 1, in map order."""
    with open(map_path) as f:
        for line in f:
            words = line.split()
            if words and words[0] == "Marker":
                return {name: k + 1 for k, name in enumerate(words[1:])}
    raise ValueError("no marker header in " + map_path)


class Reported:
    """A QTL of the effect table: position, support interval, main effects
    (estimate, se, p) and environment levels ((effect, env) -> (estimate, p))."""

    def __init__(self, chrom, pos, lo, hi):
        self.chrom, self.pos, self.lo, self.hi = chrom, pos, lo, hi
        self.effects = {}
        self.levels = {}


def reported_qtls(rows, chrom_no):
    """The QTLs of qtl_effects.tsv rows (trait 1), in table order."""
    out = {}
    for r in rows:
        if r["trait"] != "1":
            continue
        key = (r["chromosome"], r["qtl"], r["position"])
        if key not in out:
            out[key] = Reported(
                chrom_no[r["chromosome"]], float(r["position"]), float(r["support_from"]), float(r["support_to"])
            )
        q = out[key]
        est, se, p = _float(r["estimate"]), _float(r["se"]), _float(r["p"])
        if r["environment"] == "NA":
            q.effects[r["effect"]] = (est, se, p)
        else:
            q.levels[(r["effect"][:2], int(r["environment"]))] = (est, p)
    return list(out.values())


def pair_loci(rows, chrom_no):
    """(chromosome, position) of both loci of every epistatic pair."""
    loci = set()
    for r in rows:
        if r["trait"] != "1":
            continue
        for s in ("_i", "_j"):
            loci.add((chrom_no[r["chromosome" + s]], float(r["position" + s])))
    return sorted(loci)


def finds(t, q):
    return q.chrom == t.chrom and (abs(q.pos - t.pos) <= FOUND_CM or q.lo <= t.pos <= q.hi)


def match(truth, reported):
    """Index of the reported QTL that finds each true QTL (None: not found)."""
    pairs = sorted(
        (abs(q.pos - t.pos), i, j) for i, t in enumerate(truth) for j, q in enumerate(reported) if finds(t, q)
    )
    by_true, used = [None] * len(truth), set()
    for _, i, j in pairs:
        if by_true[i] is None and j not in used:
            by_true[i] = j
            used.add(j)
    return by_true


def false_qtls(truth, reported):
    def far(q):
        return all(q.chrom != t.chrom or abs(q.pos - t.pos) > FALSE_CM for t in truth)

    return sum(1 for q in reported if far(q))


def scan_reaches(t, profile_rows, chrom_no):
    """Whether a profile position within FOUND_CM of t reaches the critical F."""
    for r in profile_rows:
        if r["trait"] == "1" and chrom_no[r["chromosome"]] == t.chrom and abs(float(r["position"]) - t.pos) <= FOUND_CM:
            if float(r["F"]) >= float(r["critical_F"]):
                return True
    return False


def loss_stage(t, profile_rows, chrom_no, single_locus_list, pairs):
    """Where the true QTL t, not found, was lost (see the module text)."""
    if not scan_reaches(t, profile_rows, chrom_no):
        return "scan"
    if not any(finds(t, q) for q in single_locus_list):
        return "peak thinning"
    if any(c == t.chrom and abs(p - t.pos) <= FOUND_CM for c, p in pairs):
        return "epistasis stage"
    return "effect table"


def normal_quantile(p):
    return statistics.NormalDist().inv_cdf(p)


def se_of(est, se, p):
    """The standard error, or when the table has none, the one a normal test
    with this p-value implies (None when p is 0 or 1 as printed)."""
    if not math.isnan(se):
        return se
    if math.isnan(p) or p <= 0.0 or p >= 1.0 or est == 0.0:
        return None
    return abs(est) / normal_quantile(1.0 - p / 2.0)


# ----------------------------------------------------------------- F test


def _betacf(a, b, x):
    """Continued fraction of the incomplete beta function (modified Lentz)."""
    tiny, eps = 1e-300, 1e-15
    qab, qap, qam = a + b, a + 1.0, a - 1.0
    c, d = 1.0, 1.0 - qab * x / qap
    d = 1.0 / (d if abs(d) > tiny else tiny)
    h = d
    for m in range(1, 1000):
        m2 = 2 * m
        aa = m * (b - m) * x / ((qam + m2) * (a + m2))
        d = 1.0 + aa * d
        d = 1.0 / (d if abs(d) > tiny else tiny)
        c = 1.0 + aa / c
        c = c if abs(c) > tiny else tiny
        h *= d * c
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2))
        d = 1.0 + aa * d
        d = 1.0 / (d if abs(d) > tiny else tiny)
        c = 1.0 + aa / c
        c = c if abs(c) > tiny else tiny
        step = d * c
        h *= step
        if abs(step - 1.0) < eps:
            break
    return h


def incomplete_beta(a, b, x):
    """The regularized incomplete beta function I_x(a, b)."""
    if x <= 0.0:
        return 0.0
    if x >= 1.0:
        return 1.0
    ln = math.lgamma(a + b) - math.lgamma(a) - math.lgamma(b) + a * math.log(x) + b * math.log(1.0 - x)
    if x < (a + 1.0) / (a + b + 2.0):
        return math.exp(ln) * _betacf(a, b, x) / a
    return 1.0 - math.exp(ln) * _betacf(b, a, 1.0 - x) / b


def f_upper(f, d1, d2):
    """P(F(d1, d2) > f)."""
    if f <= 0.0:
        return 1.0
    return incomplete_beta(d2 / 2.0, d1 / 2.0, d2 / (d2 + d1 * f))


# ----------------------------------------------------------- least squares


def cross_products(columns, y):
    """X'X and X'y of the columns."""
    k = len(columns)
    xtx = [[0.0] * k for _ in range(k)]
    for a in range(k):
        ca = columns[a]
        for b in range(a, k):
            v = math.fsum(map(float.__mul__, ca, columns[b]))
            xtx[a][b] = xtx[b][a] = v
    xty = [math.fsum(map(float.__mul__, c, y)) for c in columns]
    return xtx, xty


def rss_of(xtx, xty, yty, keep):
    """Residual sum of squares and rank of the regression on the columns
    `keep`, from the cross products; a column that adds nothing to the ones
    before it (pivot below 1e-9 of its own square sum) is left out."""
    rows, chol, z = [], [], []
    for a in keep:
        if xtx[a][a] <= 0.0:
            continue
        row = []
        for i, b in enumerate(rows):
            row.append((xtx[a][b] - sum(row[m] * chol[i][m] for m in range(i))) / chol[i][i])
        pivot = xtx[a][a] - sum(v * v for v in row)
        if pivot <= 1e-9 * xtx[a][a]:
            continue
        row.append(math.sqrt(pivot))
        zi = (xty[a] - sum(row[m] * z[m] for m in range(len(z)))) / row[-1]
        rows.append(a)
        chol.append(row)
        z.append(zi)
    return yty - sum(v * v for v in z), len(rows)


def nested_f(xtx, xty, yty, n, full, drop):
    """F and p of dropping the columns `drop` from the regression on `full`."""
    rss_full, rank_full = rss_of(xtx, xty, yty, full)
    reduced = [c for c in full if c not in set(drop)]
    rss_red, rank_red = rss_of(xtx, xty, yty, reduced)
    d1, d2 = rank_full - rank_red, n - rank_full
    if d1 <= 0 or d2 <= 0 or rss_full <= 0.0:
        return float("nan"), float("nan"), d1, d2
    f = ((rss_red - rss_full) / d1) / (rss_full / d2)
    return f, f_upper(f, d1, d2), d1, d2


# --------------------------------------------------------------- yardstick


def read_population(map_path, data_path):
    """Marker positions per chromosome, line genotypes and the records of
    trait 1 (environment, replication, mother, father, value)."""
    positions, names = {}, []
    with open(map_path) as f:
        lines = [l.split() for l in f]
    start = next(i for i, w in enumerate(lines) if w and w[0] == "Marker")
    nchrom = len(lines[start]) - 1
    cum = [0.0] * nchrom
    for w in lines[start + 1 :]:
        if not w or w[0].startswith("*"):
            break
        for c in range(nchrom):
            if w[c + 1] != "-":
                cum[c] += float(w[c + 1])
                positions.setdefault(c + 1, []).append(cum[c])
    with open(data_path) as f:
        text = f.read()
    marker_block = text.split("*MarkerBegin*")[1].split("*MarkerEnd*")[0].split("\n")
    marker_block = [l.strip().rstrip(";").split() for l in marker_block if l.strip()]
    names = marker_block[0][1:]
    geno = {w[0]: w[1:] for w in marker_block[1:]}
    trait_block = text.split("*TraitBegin*")[1].split("*TraitEnd*")[0].split("\n")
    trait_block = [l.strip().rstrip(";").split() for l in trait_block if l.strip()]
    head = trait_block[0]
    ie = head.index("Env") if "Env" in head else None
    ir = head.index("Rep") if "Rep" in head else None
    ic = head.index("Cross")
    records = []
    for w in trait_block[1:]:
        value = w[ic + 1]
        if value == ".":
            continue
        mother, father = w[ic].split("x")
        records.append((w[ie] if ie is not None else "E", w[ir] if ir is not None else "R", mother, father, float(value)))
    return positions, names, geno, records


def marker_index(positions, chrom, pos):
    """Global index (from 0) of the marker of chromosome `chrom` nearest `pos`."""
    offset = sum(len(positions[c]) for c in range(1, chrom))
    local = min(range(len(positions[chrom])), key=lambda k: abs(positions[chrom][k] - pos))
    return offset + local


CLASS = {"A": (1.0, 0.0, 0.0), "H": (0.0, 1.0, 0.0), "B": (0.0, 0.0, 1.0)}


def marker_columns(geno, records, g, endosperm):
    """Am, Ae, Dm, De coefficients at marker g for every record."""
    cols = ([], [], [], [])
    for _, _, mother, father, _ in records:
        m, f = CLASS[geno[mother][g]], CLASS[geno[father][g]]
        am, af = m[0] + m[1] / 2, f[0] + f[1] / 2
        cols[0].append(m[0] - m[2])
        cols[1].append(2 * am + af - 1.5 if endosperm else am + af - 1)
        cols[2].append(m[1])
        cols[3].append(am * (1 - af) + (1 - am) * af)
    return cols


def yardstick(map_path, data_path, truth, endosperm=False, level=0.05, crossed=False):
    """Per true QTL whether the joint F test of its four effects at its true
    marker, in the least-squares regression on every true QTL and the
    environment and replication factors, is significant at level / markers.
    With `crossed` each QTL's four columns are crossed with the environments
    (its effect in each environment). Returns (found list, F list, p list)."""
    positions, names, geno, records = read_population(map_path, data_path)
    n = len(records)
    y = [r[4] for r in records]
    envs = sorted({r[0] for r in records})
    reps = sorted({(r[0], r[1]) for r in records})
    columns = [[1.0] * n]
    for e in envs[1:]:
        columns.append([1.0 if r[0] == e else 0.0 for r in records])
    for er in reps:  # replications within environments, the first of each left out
        if min(x for x in reps if x[0] == er[0]) != er:
            columns.append([1.0 if (r[0], r[1]) == er else 0.0 for r in records])
    groups = []
    for t in truth:
        base = marker_columns(geno, records, marker_index(positions, t.chrom, t.pos), endosperm)
        start = len(columns)
        if crossed and len(envs) > 1:
            for c in base:
                for e in envs:
                    columns.append([v if r[0] == e else 0.0 for v, r in zip(c, records)])
        else:
            columns.extend(base)
        groups.append(list(range(start, len(columns))))
    xtx, xty = cross_products(columns, y)
    yty = math.fsum(v * v for v in y)
    full = list(range(len(columns)))
    bonferroni = level / len(names)
    found, fs, ps = [], [], []
    for grp in groups:
        f, p, _, _ = nested_f(xtx, xty, yty, n, full, grp)
        fs.append(f)
        ps.append(p)
        found.append(p < bonferroni)
    return found, fs, ps


# ---------------------------------------------------------------- one run


def read_run(table_dir, map_path, truth, single_locus_list=None):
    """Everything one analysis says about the planted QTLs: a dict with
    `found` (reported index or None per true QTL), `error` (cM, per found
    QTL), `false`, `lost` (stage per lost QTL), the zero-effect and
    zero-level tests (`zero_tests`, `zero_hits`, `level_tests`,
    `level_hits`), the interval checks (`cover_tests`, `cover_hits`,
    `cover_unknown`) and `reported` (the QTLs of the table). Without
    `single_locus_list` the run's own QTL table serves as the QTL list."""
    chrom_no = chromosome_numbers(map_path)
    rows = read_tsv(table_dir + "/qtl_effects.tsv")
    reported = reported_qtls(rows, chrom_no)
    try:
        pairs = pair_loci(read_tsv(table_dir + "/epistasis_effects.tsv"), chrom_no)
    except FileNotFoundError:
        pairs = []
    try:
        profile = read_tsv(table_dir + "/profile.tsv")
    except FileNotFoundError:
        profile = []
    by_true = match(truth, reported)
    out = {
        "found": by_true,
        "error": [abs(reported[j].pos - t.pos) if j is not None else None for t, j in zip(truth, by_true)],
        "false": false_qtls(truth, reported),
        "reported": reported,
        "zero_tests": 0,
        "zero_hits": 0,
        "level_tests": 0,
        "level_hits": 0,
        "cover_tests": 0,
        "cover_hits": 0,
        "cover_unknown": 0,
    }
    qlist = reported if single_locus_list is None else single_locus_list
    out["lost"] = [
        loss_stage(t, profile, chrom_no, qlist, pairs) if j is None else None for t, j in zip(truth, by_true)
    ]
    for t, j in zip(truth, by_true):
        if j is None:
            continue
        q = reported[j]
        for e in EFFECTS:
            if e not in q.effects:
                continue
            est, se, p = q.effects[e]
            if t.effects[e] == 0.0 and not math.isnan(p):
                out["zero_tests"] += 1
                out["zero_hits"] += p < 0.05
            s = se_of(est, se, p)
            if s is None:
                out["cover_unknown"] += 1
            else:
                out["cover_tests"] += 1
                out["cover_hits"] += abs(est - t.effects[e]) <= 1.96 * s
        for (e, env), (_, p) in q.levels.items():
            if t.deviation(e, env) == 0.0 and not math.isnan(p):
                out["level_tests"] += 1
                out["level_hits"] += p < 0.05
    return out
