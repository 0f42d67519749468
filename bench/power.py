"""Power and calibration of the QTL search on simulated data sets.

    python3 bench/power.py --bin BUILD --out DIR [--replicates N] [--jobs J]
                           [--designs a,b] [--calibrated auto|yes|no] [--reuse]

For every design below, N replicate data sets (seed = the design's seed base
+ replicate number) are written with harrowvine-simulate; each is analysed
with every variant (default; `_map_epistasis 0`; and, when the program
accepts the settings key `_calibrated_tests`, both again with
`_calibrated_tests 1`) in both modes (Gibbs sampler, the default; jackknife,
`_Gibbs_sample_size 0`), J analyses at a time with one thread each; the
results are read through harrowvine-tables and bench/power_reader.py. The
tables go to standard output and to DIR/tables.md, one line per analysis to
DIR/runs.tsv. --reuse keeps the analyses whose tables are already in DIR.
"""

import argparse
import concurrent.futures
import math
import os
import shutil
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import power_reader as pr  # noqa: E402

Q = pr.TrueQtl

# ------------------------------------------------------------------ designs

MAP = ["--chromosomes", "10", "--markers", "21", "--spacing", "5", "--lines", "150", "--crosses", "300", "--seeds", "1"]


def alternating(v, envs):
    """Deviations +v, -v, ... summing to 0 (with three: v, -v/2, -v/2)."""
    if envs == 3:
        return [v, -v / 2, -v / 2]
    return [v if k % 2 == 0 else -v for k in range(envs)]


def env_qtls(envs, with_deviation_only=True):
    """The five QTLs of the two-environment design of the issue that asked for
    this benchmark, and a QTL with environment deviations only."""
    qtls = [
        Q(1, 40, am=3, ae=2),
        Q(3, 50, ae=3, dev={"Ae": alternating(1.5, envs)}),
        Q(5, 30, am=2.5),
        Q(7, 60, am=2, ae=-2),
        Q(9, 25, ae=2.5, de=1.5),
    ]
    if with_deviation_only:
        qtls.append(Q(10, 70, dev={"Ae": alternating(2.5, envs)}))
    return qtls


ENV_EFFECTS = {2: "1,-1", 3: "1,0,-1", 4: "1.5,0.5,-0.5,-1.5"}


def env_design(name, seed, envs, reps, deviation_only=True, what=""):
    args = MAP + ["--environments", str(envs), "--env-effects", ENV_EFFECTS[envs], "--heritability", "0.6"]
    if reps > 1:
        args += ["--replications", str(reps), "--rep-effects", "0.5,-0.5"]
    return dict(name=name, seed=seed, args=args, truth=env_qtls(envs, deviation_only), envs=envs, endosperm=False,
                what=what or "%d environments x %d replication(s), 300 crosses" % (envs, reps))


DESIGNS = [
    dict(
        name="one-env",
        seed=1000,
        args=MAP + ["--heritability", "0.6"],
        truth=[
            Q(1, 35, am=2.5),  # maternal only
            Q(2, 55, ae=2.5),  # offspring only
            Q(4, 30, am=2, ae=2),  # both, one sign
            Q(8, 60, am=2, ae=-2),  # opposite signs
            Q(6, 40, de=2.5),  # dominance
            Q(6, 60, ae=2),  # 20 cM from the one before
        ],
        envs=1,
        endosperm=False,
        what="one environment, 300 crosses, six QTLs",
    ),
    env_design("e2-issue", 2000, 2, 1, deviation_only=False,
               what="2 environments x 1 replication, 300 crosses, the five QTLs of the issue"),
    env_design("e2r1", 2100, 2, 1),
    env_design("e2r2", 2200, 2, 2),
    env_design("e3r1", 3100, 3, 1),
    env_design("e3r2", 3200, 3, 2),
    env_design("e4r1", 4100, 4, 1),
    env_design("e4r2", 4200, 4, 2),
    dict(
        name="endosperm",
        seed=5000,
        args=MAP + ["--mode", "endosperm", "--heritability", "0.6"],
        truth=[Q(1, 35, am=2.5), Q(3, 50, ae=2), Q(5, 30, am=1.5, ae=1.5), Q(7, 60, de=2.5)],
        envs=1,
        endosperm=True,
        what="endosperm, one environment, 300 crosses, four QTLs",
    ),
    dict(name="null-1", seed=6000, args=MAP + ["--residual-sd", "3"], truth=[], envs=1, endosperm=False,
         what="no QTL, one environment, 300 crosses"),
    dict(name="null-e2", seed=6100, args=MAP + ["--environments", "2", "--env-effects", "1,-1", "--residual-sd", "3"],
         truth=[], envs=2, endosperm=False, what="no QTL, 2 environments, 300 crosses"),
]

MODES = [("Gibbs", {}), ("jackknife", {"_Gibbs_sample_size": "0"})]
BASE_SETTINGS = {"_show_F_value": "1", "_superior_genotype_prediction": "0"}


def cost(design):
    """Observations per cross, which the time of an analysis follows."""
    a = design["args"]
    reps = int(a[a.index("--replications") + 1]) if "--replications" in a else 1
    return design["envs"] * reps


def variants(calibrated):
    """(name, settings, name of the variant whose table is the QTL list)."""
    out = [("default", {}, "epistasis off"), ("epistasis off", {"_map_epistasis": "0"}, "epistasis off")]
    if calibrated:
        out += [
            ("calibrated", {"_calibrated_tests": "1"}, "calibrated, epistasis off"),
            ("calibrated, epistasis off", {"_calibrated_tests": "1", "_map_epistasis": "0"}, "calibrated, epistasis off"),
        ]
    return out


# ------------------------------------------------------------------ running


def run(cmd, cwd=None, out=None):
    with open(out or os.devnull, "w") as f:
        return subprocess.run(cmd, cwd=cwd, stdout=f, stderr=subprocess.STDOUT).returncode


def write_settings(path, settings):
    with open(path, "w") as f:
        for k, v in settings.items():
            f.write("%s %s\n" % (k, v))


def accepts_calibrated(binary, scratch):
    """Whether the program knows the settings key _calibrated_tests: its help
    names --calibrated, or a tiny run lists the key in its run record."""
    help_text = subprocess.run([binary, "--help"], capture_output=True, text=True).stdout
    if "--calibrated" in help_text:
        return True
    d = os.path.join(scratch, "calibrated-probe")
    os.makedirs(d, exist_ok=True)
    sim = os.path.join(os.path.dirname(binary), "harrowvine-simulate")
    run([sim, "--map", "map.txt", "--data", "data.txt", "--chromosomes", "2", "--markers", "5", "--lines", "20",
         "--crosses", "40", "--qtl", "1:20:1:0:0:0", "--seed", "1"], cwd=d)
    write_settings(os.path.join(d, "probe.conf"), {"_calibrated_tests": "1", "_Permutation_times": "100",
                                                   "_Gibbs_sample_size": "1000", "_map_epistasis": "0"})
    run([binary, "--config", "probe.conf", "--threads", "1", "map.txt", "data.txt", "r.txt"], cwd=d)
    try:
        with open(os.path.join(d, "r.txt.run.txt")) as f:
            return any(line.startswith("setting\t_calibrated_tests\t") for line in f)
    except FileNotFoundError:
        return False


def simulate(binary, design, rep, folder):
    os.makedirs(folder, exist_ok=True)
    cmd = [binary, "--map", "map.txt", "--data", "data.txt", "--seed", str(design["seed"] + rep)] + design["args"]
    cmd += ["--qtl=" + t.sim_field(design["envs"]) for t in design["truth"]]
    if run(cmd, cwd=folder, out=os.path.join(folder, "simulate.txt")) != 0:
        raise RuntimeError("simulation failed in " + folder)


def analyse(bindir, data_dir, folder, settings, reuse):
    """One analysis with one thread in `folder`, then its tables; returns the
    wall seconds from the run record."""
    tables = os.path.join(folder, "tables")
    if not (reuse and os.path.exists(os.path.join(tables, "qtl_effects.tsv"))):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        write_settings(os.path.join(folder, "run.conf"), dict(BASE_SETTINGS, **settings))
        m, d = os.path.join(data_dir, "map.txt"), os.path.join(data_dir, "data.txt")
        seed = os.path.join(bindir, "harrowvine-seed")
        rc = run([seed, "--config", "run.conf", "--threads", "1", m, d, "result.txt"], cwd=folder,
                 out=os.path.join(folder, "console.txt"))
        if rc != 0:
            raise RuntimeError("analysis failed in " + folder)
        rc = run([os.path.join(bindir, "harrowvine-tables"), "--data", d, "--settings", "run.conf", m, "result.txt",
                  "tables"], cwd=folder, out=os.path.join(folder, "tables.txt"))
        if rc != 0:
            raise RuntimeError("tables failed in " + folder)
    return wall_seconds(folder)


def wall_seconds(folder):
    with open(os.path.join(folder, "result.txt.run.txt")) as f:
        for line in f:
            if line.startswith("wall_seconds\t"):
                return float(line.split("\t")[1])
    return float("nan")


# ------------------------------------------------------------------ tables


def pct(hits, total):
    return "-" if total == 0 else "%.0f %%" % (100.0 * hits / total)


def share(hits, total):
    return "-" if total == 0 else "%d/%d (%.1f %%)" % (hits, total, 100.0 * hits / total)


def effects_text(t, envs):
    parts = ["%s %g" % (e, t.effects[e]) for e in pr.EFFECTS if t.effects[e] != 0]
    for e in pr.EFFECTS:
        levels = [t.deviation(e, k) for k in range(1, envs + 1)]
        if any(levels):
            parts.append("%sE %s" % (e, "/".join("%g" % v for v in levels)))
    return ", ".join(parts)


def summarize(design, reps, results, yard, yard_x, names):
    """Markdown tables of one design. results[(variant, mode)] is the list of
    read_run dicts (one per replicate); yard, yard_x the yardstick lists."""
    lines = []
    truth = design["truth"]
    cols = [(v, m) for v in names for m, _ in MODES]
    n = len(reps)
    lines.append("### %s: %s; %d replicates (seeds %d-%d)" % (design["name"], design["what"], n,
                                                                design["seed"] + reps[0], design["seed"] + reps[-1]))
    lines.append("")
    if truth:
        head = ["QTL", "position", "effects"] + ["%s, %s" % c for c in cols] + ["yardstick"]
        if design["envs"] > 1:
            head.append("yardstick x E")
        lines.append("| " + " | ".join(head) + " |")
        lines.append("|" + "---|" * len(head))
        for i, t in enumerate(truth):
            row = [str(i + 1), "%d@%g" % (t.chrom, t.pos), effects_text(t, design["envs"])]
            for c in cols:
                rs = results[c]
                row.append(pct(sum(r["found"][i] is not None for r in rs), len(rs)))
            row.append(pct(sum(y[i] for y in yard), len(yard)))
            if design["envs"] > 1:
                row.append(pct(sum(y[i] for y in yard_x), len(yard_x)))
            lines.append("| " + " | ".join(row) + " |")
        lines.append("")
        lines.append("Where the QTLs not found were lost (replicates: scan / peak thinning / epistasis stage / "
                     "effect table), and the median position error of the found ones (cM):")
        lines.append("")
        head = ["QTL"] + ["%s, %s" % c for c in cols]
        lines.append("| " + " | ".join(head) + " |")
        lines.append("|" + "---|" * len(head))
        for i in range(len(truth)):
            row = [str(i + 1)]
            for c in cols:
                rs = results[c]
                lost = [r["lost"][i] for r in rs if r["lost"][i]]
                counts = "/".join(str(lost.count(s)) for s in ("scan", "peak thinning", "epistasis stage",
                                                               "effect table"))
                errs = [r["error"][i] for r in rs if r["error"][i] is not None]
                med = "%.1f" % statistics.median(errs) if errs else "-"
                row.append("%s; %s" % (counts, med))
            lines.append("| " + " | ".join(row) + " |")
        lines.append("")
    head = ["variant", "mode", "false QTLs per genome", "zero effects p < 0.05", "zero levels p < 0.05",
            "95 % intervals covering", "no SE", "median wall s"]
    lines.append("| " + " | ".join(head) + " |")
    lines.append("|" + "---|" * len(head))
    for v, m in cols:
        rs = results[(v, m)]
        fq = sum(r["false"] for r in rs)
        row = [v, m, "%.2f (%d in %d)" % (fq / len(rs), fq, len(rs)),
               share(sum(r["zero_hits"] for r in rs), sum(r["zero_tests"] for r in rs)),
               share(sum(r["level_hits"] for r in rs), sum(r["level_tests"] for r in rs)),
               share(sum(r["cover_hits"] for r in rs), sum(r["cover_tests"] for r in rs)),
               str(sum(r["cover_unknown"] for r in rs)),
               "%.1f" % statistics.median(r["wall"] for r in rs)]
        lines.append("| " + " | ".join(row) + " |")
    lines.append("")
    return "\n".join(lines)


def overall(designs, all_results, names, yards):
    """One line per variant and mode over every design: QTLs found (all
    planted QTLs of all replicates pooled), false QTLs per genome in the null
    sets and in the others, the zero-effect and zero-level tests, the
    intervals, and the summed wall time."""
    lines = ["### All designs together", ""]
    head = ["variant", "mode", "QTLs found", "false per null genome", "false per genome, other designs",
            "zero effects p < 0.05", "zero levels p < 0.05", "95 % intervals covering", "wall s, summed"]
    lines.append("| " + " | ".join(head) + " |")
    lines.append("|" + "---|" * len(head))
    for v in names:
        for m, _ in MODES:
            found = planted = false_null = genomes_null = false_other = genomes_other = 0
            z = [0, 0, 0, 0, 0, 0]
            wall = 0.0
            for d in designs:
                for r in all_results[d["name"]][(v, m)]:
                    found += sum(j is not None for j in r["found"])
                    planted += len(r["found"])
                    if d["truth"]:
                        false_other += r["false"]
                        genomes_other += 1
                    else:
                        false_null += r["false"]
                        genomes_null += 1
                    for k, key in enumerate(("zero_hits", "zero_tests", "level_hits", "level_tests", "cover_hits",
                                             "cover_tests")):
                        z[k] += r[key]
                    wall += r["wall"]
            row = [v, m, share(found, planted),
                   "%.2f (%d in %d)" % (false_null / genomes_null, false_null, genomes_null) if genomes_null else "-",
                   "%.2f (%d in %d)" % (false_other / genomes_other, false_other, genomes_other)
                   if genomes_other else "-",
                   share(z[0], z[1]), share(z[2], z[3]), share(z[4], z[5]), "%.0f" % wall]
            lines.append("| " + " | ".join(row) + " |")
    hits = sum(sum(y) for d in designs for y in yards[d["name"]])
    total = sum(len(y) for d in designs for y in yards[d["name"]])
    lines.append("")
    lines.append("The yardstick (crossed with the environments in the designs with several) finds %s."
                 % share(hits, total))
    lines.append("")
    return "\n".join(lines)


def design_list():
    """The designs as a markdown table."""
    lines = ["| design | what | seed base | simulator options | true QTLs |", "|---|---|---|---|---|"]
    for d in DESIGNS:
        qtls = "; ".join("%d: %d@%g %s" % (i + 1, t.chrom, t.pos, effects_text(t, d["envs"]))
                         for i, t in enumerate(d["truth"])) or "none"
        lines.append("| %s | %s | %d | `%s` | %s |" % (d["name"], d["what"], d["seed"], " ".join(d["args"]), qtls))
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--list-designs", action="store_true", help="print the designs and stop")
    ap.add_argument("--bin", help="folder with harrowvine-seed, -simulate and -tables")
    ap.add_argument("--out")
    ap.add_argument("--replicates", type=int, default=20)
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--designs", default="")
    ap.add_argument("--calibrated", choices=("auto", "yes", "no"), default="auto")
    ap.add_argument("--reuse", action="store_true")
    a = ap.parse_args()
    if a.list_designs:
        print(design_list(), end="")
        return
    if not a.bin or not a.out:
        ap.error("--bin and --out are needed")
    bindir, out = os.path.abspath(a.bin), os.path.abspath(a.out)
    os.makedirs(out, exist_ok=True)
    designs = [d for d in DESIGNS if not a.designs or d["name"] in a.designs.split(",")]
    seed_bin = os.path.join(bindir, "harrowvine-seed")
    calibrated = a.calibrated == "yes" or (a.calibrated == "auto" and accepts_calibrated(seed_bin, out))
    vs = variants(calibrated)
    names = [v for v, _, _ in vs]
    reps = list(range(1, a.replicates + 1))
    print("variants: %s; modes: %s; %d replicates; %d analyses at a time, one thread each"
          % (", ".join(names), ", ".join(m for m, _ in MODES), len(reps), a.jobs), flush=True)

    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        sims = [pool.submit(simulate, os.path.join(bindir, "harrowvine-simulate"), d, r,
                            os.path.join(out, d["name"], "rep%02d" % r, "data"))
                for d in designs for r in reps]
        for f in sims:
            f.result()
        # The largest designs first, so the pool ends evenly.
        work = [(d, r, v, s, m, ms) for d in reversed(designs) for r in reps for v, s, _ in vs for m, ms in MODES]
        work.sort(key=lambda w: -cost(w[0]))
        futures = {}
        for d, r, v, s, m, ms in work:
            base = os.path.join(out, d["name"], "rep%02d" % r)
            folder = os.path.join(base, "%s-%s" % (v.replace(", ", "-").replace(" ", "-"), m))
            futures[(d["name"], r, v, m)] = pool.submit(analyse, bindir, os.path.join(base, "data"), folder,
                                                        dict(s, **ms), a.reuse)
        done = 0
        for f in concurrent.futures.as_completed(futures.values()):
            f.result()
            done += 1
            if done % 20 == 0 or done == len(futures):
                print("  %d of %d analyses done" % (done, len(futures)), file=sys.stderr, flush=True)

    text, all_results, yards = [], {}, {}
    runs = open(os.path.join(out, "runs.tsv"), "w")
    runs.write("design\treplicate\tvariant\tmode\twall_s\tfound\tlost\tfalse\tzero_hits\tzero_tests\tlevel_hits\t"
               "level_tests\tcover_hits\tcover_tests\n")
    for d in designs:
        results = {(v, m): [] for v in names for m, _ in MODES}
        yard, yard_x = [], []
        for r in reps:
            base = os.path.join(out, d["name"], "rep%02d" % r)
            m_path, d_path = os.path.join(base, "data", "map.txt"), os.path.join(base, "data", "data.txt")
            if d["truth"]:
                yard.append(pr.yardstick(m_path, d_path, d["truth"], d["endosperm"])[0])
                if d["envs"] > 1:
                    yard_x.append(pr.yardstick(m_path, d_path, d["truth"], d["endosperm"], crossed=True)[0])
            for v, _, list_variant in vs:
                for m, _ in MODES:
                    folder = lambda name: os.path.join(base, "%s-%s" % (name.replace(", ", "-").replace(" ", "-"), m))
                    single = None
                    if list_variant != v:
                        chrom_no = pr.chromosome_numbers(m_path)
                        rows = pr.read_tsv(os.path.join(folder(list_variant), "tables", "qtl_effects.tsv"))
                        single = pr.reported_qtls(rows, chrom_no)
                    res = pr.read_run(os.path.join(folder(v), "tables"), m_path, d["truth"], single)
                    res["wall"] = wall_seconds(folder(v))
                    results[(v, m)].append(res)
                    runs.write("\t".join(str(x) for x in (
                        d["name"], r, v, m, res["wall"],
                        ",".join("-" if j is None else "1" for j in res["found"]),
                        ",".join(s or "-" for s in res["lost"]), res["false"], res["zero_hits"], res["zero_tests"],
                        res["level_hits"], res["level_tests"], res["cover_hits"], res["cover_tests"])) + "\n")
        text.append(summarize(d, reps, results, yard, yard_x, names))
        all_results[d["name"]] = results
        yards[d["name"]] = yard_x if d["envs"] > 1 else yard
    runs.close()
    text.insert(0, overall(designs, all_results, names, yards))
    body = "\n".join(text)
    with open(os.path.join(out, "tables.md"), "w") as f:
        f.write(body)
    print(body)


if __name__ == "__main__":
    main()
