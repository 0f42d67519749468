"""Tests of bench/power_reader.py on small fixtures with hand-checked answers."""

import math
import os
import random
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
import power_reader as pr  # noqa: E402

Q = pr.TrueQtl


def reported(chrom, pos, lo, hi):
    return pr.Reported(chrom, pos, lo, hi)


class Matching(unittest.TestCase):
    def test_found_false_and_one_to_one(self):
        truth = [Q(1, 30), Q(1, 50), Q(2, 40), Q(3, 20)]
        rep = [
            reported(1, 38, 35, 45),  # 8 cM from 1@30: finds it; 12 from 1@50, support without 50
            reported(1, 62, 45, 70),  # 12 cM from 1@50, but its support holds 50
            reported(2, 55, 50, 60),  # 15 cM from 2@40, support without it: finds nothing, not false
            reported(4, 10, 5, 15),  # another chromosome: false
            reported(3, 40, 38, 42),  # exactly 20 cM from 3@20: not found, not false
        ]
        self.assertEqual(pr.match(truth, rep), [0, 1, None, None])
        self.assertEqual(pr.false_qtls(truth, rep), 1)

    def test_limits_are_inclusive(self):
        truth = [Q(1, 30)]
        self.assertEqual(pr.match(truth, [reported(1, 40, 39, 41)]), [0])  # 10 cM exactly
        self.assertEqual(pr.match(truth, [reported(1, 40.5, 30, 41)]), [0])  # support end exactly
        self.assertEqual(pr.false_qtls(truth, [reported(1, 50, 49, 51)]), 0)  # 20 cM exactly
        self.assertEqual(pr.false_qtls(truth, [reported(1, 50.5, 49, 51)]), 1)

    def test_one_reported_qtl_finds_one_true_qtl(self):
        # A wide support over two true QTLs finds only the nearer one.
        truth = [Q(1, 30), Q(1, 52)]
        self.assertEqual(pr.match(truth, [reported(1, 45, 25, 60)]), [None, 0])


class LossStage(unittest.TestCase):
    profile = [
        {"trait": "1", "chromosome": "Ch1", "position": str(p), "F": str(f), "critical_F": "4.0"}
        for p, f in ((20, 4.5), (30, 3.0), (41, 5.0), (60, 3.9))
    ]
    chrom_no = {"Ch1": 1}

    def stage(self, t, qlist=(), pairs=()):
        return pr.loss_stage(t, self.profile, self.chrom_no, list(qlist), list(pairs))

    def test_stages(self):
        self.assertEqual(self.stage(Q(1, 60)), "scan")  # 3.9 < 4.0 within 10 cM, 41 is 19 away
        self.assertEqual(self.stage(Q(1, 51)), "peak thinning")  # 41 reaches 4.0, 10 cM away
        self.assertEqual(self.stage(Q(1, 52)), "scan")  # 11 cM from 41
        listed = [reported(1, 43, 40, 46)]
        self.assertEqual(self.stage(Q(1, 45), listed), "effect table")
        self.assertEqual(self.stage(Q(1, 45), listed, [(1, 47.0)]), "epistasis stage")
        self.assertEqual(self.stage(Q(1, 45), listed, [(2, 45.0)]), "effect table")


class FDistribution(unittest.TestCase):
    def test_closed_forms(self):
        for f in (0.3, 1.0, 3.5, 27.0):
            for d2 in (1, 6, 40, 500):
                # F(2, d2): P(F > f) = (1 + 2 f / d2)^(-d2 / 2)
                self.assertAlmostEqual(pr.f_upper(f, 2, d2), (1 + 2 * f / d2) ** (-d2 / 2), places=12)
            # F(1, 1) is the square of a Cauchy variable: P(F > f) = 1 - 2 atan(sqrt f) / pi
            self.assertAlmostEqual(pr.f_upper(f, 1, 1), 1 - 2 * math.atan(math.sqrt(f)) / math.pi, places=12)


MAP = """# fixture
_Chromosomes 1
_MarkerNumbers 3
_DistanceUnit cM
_MapFunction K
*MapBegin*
Marker Ch1
1 0
2 10
3 10
*MapEnd*
"""


def data_text(lines, records, with_env):
    names = ["C1M%02d" % (k + 1) for k in range(len(next(iter(lines.values()))))]
    out = ["_Population IF2RND", "", "*MarkerBegin*", "Line " + " ".join(names) + ";"]
    out += ["%s %s;" % (name, " ".join(g)) for name, g in lines.items()]
    out += ["*MarkerEnd*;", "", "*TraitBegin*", ("Env " if with_env else "") + "Cross T1;"]
    for env, mother, father, y in records:
        out.append(("%s " % env if with_env else "") + "%sx%s %r;" % (mother, father, y))
    out.append("*TraitEnd*")
    return "\n".join(out) + "\n"


def write_fixture(folder, lines, records, with_env, map_text=MAP):
    m, d = os.path.join(folder, "map.txt"), os.path.join(folder, "data.txt")
    with open(m, "w") as f:
        f.write(map_text)
    with open(d, "w") as f:
        f.write(data_text(lines, records, with_env))
    return m, d


def residual_ss(columns, y):
    """Residual sum of squares and rank by modified Gram-Schmidt on the
    columns themselves (not on cross products)."""
    basis, r = [], list(y)
    for c in columns:
        v = list(c)
        for b in basis:
            dot = sum(x * w for x, w in zip(v, b))
            v = [x - dot * w for x, w in zip(v, b)]
        norm = math.sqrt(sum(x * x for x in v))
        if norm <= 1e-7 * math.sqrt(sum(x * x for x in c)) or norm == 0.0:
            continue
        basis.append([x / norm for x in v])
    for b in basis:
        dot = sum(x * w for x, w in zip(r, b))
        r = [x - dot * w for x, w in zip(r, b)]
    return sum(x * x for x in r), len(basis)


class Yardstick(unittest.TestCase):
    def test_one_qtl_is_the_one_way_anova_of_the_mothers(self):
        # One father (P1 at every marker) and mothers of the three classes:
        # the four columns span the three mother classes, so the F test is
        # the one-way ANOVA of the groups (1, 2, 3), (4, 5, 6), (7, 9, 8):
        # SSB = 3 (9 + 0 + 9) = 54 on 2 df, SSW = 6 on 6 df, F = 27 and
        # p = (1 + 2 x 27 / 6)^-3 = 0.001, below 0.05 / 3 markers.
        lines = {"L1": "AAA", "L2": "HHH", "L3": "BBB", "L4": "AAA"}
        records = [("E", m, "L4", y) for m, ys in (("L1", (1, 2, 3)), ("L2", (4, 5, 6)), ("L3", (7, 9, 8)))
                   for y in ys]
        with tempfile.TemporaryDirectory() as tmp:
            m, d = write_fixture(tmp, lines, records, False)
            found, fs, ps = pr.yardstick(m, d, [Q(1, 10, am=1)])
        self.assertEqual(found, [True])
        self.assertAlmostEqual(fs[0], 27.0, places=9)
        self.assertAlmostEqual(ps[0], 0.001, places=12)

    def test_coefficients_of_a_mother_p1_and_father_p2(self):
        lines = {"M": "A", "F": "B"}
        records = [("E", "R", "M", "F", 0.0)]
        self.assertEqual(pr.marker_columns(lines, records, 0, False), ([1.0], [0.0], [0.0], [1.0]))
        self.assertEqual(pr.marker_columns(lines, records, 0, True), ([1.0], [0.5], [0.0], [1.0]))

    def test_against_an_independent_nested_anova(self):
        rnd = random.Random(7)
        map_text = MAP.replace("_MarkerNumbers 3", "_MarkerNumbers 4").replace("3 10\n", "3 10\n4 10\n")
        lines = {"L%d" % k: "".join(rnd.choice("AHB") for _ in range(4)) for k in range(1, 13)}
        names = sorted(lines)
        records = []
        for env in ("E1", "E2"):
            for k in range(30):
                mother, father = rnd.sample(names, 2)
                records.append((env, mother, father, round(rnd.gauss(0, 1), 4)))
        truth = [Q(1, 10, am=1), Q(1, 30, ae=1)]
        for crossed in (False, True):
            with tempfile.TemporaryDirectory() as tmp:
                m, d = write_fixture(tmp, lines, records, True, map_text)
                found, fs, ps = pr.yardstick(m, d, truth, crossed=crossed)
            y = [r[3] for r in records]
            env_cols = [[1.0] * len(records), [1.0 if r[0] == "E2" else 0.0 for r in records]]
            qtl_cols = []
            records5 = [(e, "R", mother, father, v) for e, mother, father, v in records]
            for g in (1, 3):
                cols = pr.marker_columns(lines, records5, g, False)
                if crossed:
                    cols = [[v if r[0] == e else 0.0 for v, r in zip(c, records)] for c in cols for e in ("E1", "E2")]
                qtl_cols.append(list(cols))
            rss_f, rank_f = residual_ss(env_cols + qtl_cols[0] + qtl_cols[1], y)
            for q in range(2):
                rss_r, rank_r = residual_ss(env_cols + qtl_cols[1 - q], y)
                f = ((rss_r - rss_f) / (rank_f - rank_r)) / (rss_f / (len(y) - rank_f))
                self.assertAlmostEqual(fs[q], f, delta=1e-8 * f)
                self.assertAlmostEqual(ps[q], pr.f_upper(f, rank_f - rank_r, len(y) - rank_f), delta=1e-12)
                self.assertEqual(found[q], ps[q] < 0.05 / 4)


class OneRun(unittest.TestCase):
    def test_zero_effects_levels_and_coverage(self):
        head = ("trait\ttrait_name\tqtl\tchromosome\tinterval\tleft_marker\tright_marker\tposition\t"
                "genome_position\tsupport_from\tsupport_to\teffect\tenvironment\tmode\testimate\tse\tp\tsignificant\n")
        cells = [
            ("Am", "NA", "1.9", "0.5", "0.0001"),  # planted 2: 1.9 +- 0.98 covers
            ("Ae", "NA", "1.2", "0.5", "0.016"),  # planted 0: significant, 1.2 > 0.98: not covered
            ("Dm", "NA", "0.1", "NA", "0.5"),  # planted 0: SE from p: 0.1 / 0.674 = 0.148, covers
            ("De", "NA", "0.0", "0.2", "0.999"),  # planted 0, covers
            ("AmE", "1", "0.3", "NA", "0.02"),  # planted deviation 0.4: not a zero level
            ("AmE", "2", "-0.3", "NA", "0.2"),  # planted -0.4
            ("AeE", "1", "0.5", "NA", "0.04"),  # zero level, significant
            ("AeE", "2", "-0.1", "NA", "0.6"),  # zero level
        ]
        rows = ["1\tT1\t1-3\tCh1\t3\tC1M03\tC1M04\t12.0\t12\t8.0\t16.0\t%s\t%s\tembryo\t%s\t%s\t%s\tno\n" % c
                for c in cells]
        rows.append("1\tT1\t1-9\tCh1\t9\tC1M09\tC1M10\t80.0\t80\t75.0\t85.0\tAm\tNA\tembryo\t1\t0.1\t0.0\tyes\n")
        profile = "trait\tchromosome\tposition\tF\tcritical_F\n1\tCh1\t12\t9.0\t4.0\n"
        truth = [Q(1, 10, am=2, dev={"Am": [0.4, -0.4]}), Q(1, 50, ae=1)]
        with tempfile.TemporaryDirectory() as tmp:
            with open(os.path.join(tmp, "qtl_effects.tsv"), "w") as f:
                f.write(head + "".join(rows))
            with open(os.path.join(tmp, "profile.tsv"), "w") as f:
                f.write(profile)
            m = os.path.join(tmp, "map.txt")
            with open(m, "w") as f:
                f.write(MAP)
            out = pr.read_run(tmp, m, truth)
        self.assertEqual(out["found"], [0, None])
        self.assertEqual(out["error"], [2.0, None])
        self.assertEqual(out["false"], 1)  # 80 cM: 30 from 1@50
        self.assertEqual(out["lost"], [None, "scan"])
        self.assertEqual((out["zero_hits"], out["zero_tests"]), (1, 3))
        self.assertEqual((out["level_hits"], out["level_tests"]), (1, 2))
        self.assertEqual((out["cover_hits"], out["cover_tests"], out["cover_unknown"]), (3, 4, 0))


if __name__ == "__main__":
    unittest.main()
