#!/usr/bin/env python3
"""Benchmark driver for fdpreserve; bench/run.sh builds the programs and calls it.

Each workload (one input shape at one size, one seed) is run by fdpreserve and by
the echo-only floor program alternately, after one warm-up run of each. The
table gives median wall time and median peak resident memory of both and their
ratio, checks fdpreserve's verdict against the expected one and its echo against
the floor's byte for byte. Small workloads are also run once by the reference
program (the plain set-algebra engine), whose whole output must be identical.

Structured worst cases (--hard-gen, the shared gen_hard.py) are run at two sizes
eight times apart in lines; their table gives the growth exponent fitted to the
two median wall times and the larger size's ratios to the floor.

Inputs just past a shortcut's budget or fan-out limit (--weak-gen, bench/gen_weak.py)
are run the same way, at two sizes eight times apart; for the two families that
lose many dependencies, the explanation program (--explain) also times the list
of lost dependencies against the verdict in one process.

With --plain, every input is also run by the plain program (bench/plain_main.cpp,
the textbook Z-growth alone, same output), against which fdpreserve's time is
given: the engine's aim is never to be more than twice as slow as it.

Wall time is taken here around the whole child process, start-up included.
Peak memory comes from GNU time's %M on the warm-up run: a child started by
Python itself would report Python's own resident size as a lower bound.
"""
import argparse
import datetime
import json
import math
import os
import platform
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

PRESERVED = "fuggosegorzo"
NOT_PRESERVED = "nem fuggosegorzo"

# Ratio targets for fdpreserve against the floor: (wall, peak memory); None
# where there is none.
TARGETS = {
    "worked": (1.5, None),
    "embedded": (2.0, 2.0),
    "derived": (5.0, 2.0),
    "derivedbad": (5.0, None),
    "chain": (25.0, None),
    "longline": (2.0, None),
    "real": (100.0, None),
}
# Least speedup of fdpreserve over the reference program.
REFERENCE_TARGET = 1000.0
# Structured worst cases: most growth exponent from the smaller size to the
# larger, and ratios to the floor at the larger size.
HARD_EXPONENT_TARGET = 1.3
HARD_WALL_TARGET = 20.0
HARD_MEMORY_TARGET = 4.0
# The list of every lost dependency against the verdict alone, in one process.
EXPLAIN_TARGET = 10.0
# Sizes of the families of gen_weak.py that the reference also runs (it takes
# a minute past 70 lines of worstcase).
WEAK_REFERENCE_SIZES = {"worstcase": (16,), "ringgroups": (8, 16), "backlinks": (8,)}


class Workload:
    def __init__(self, name, family, path, expected, seed=None, args=(), group="main",
                 reference=False, deps=None):
        self.name = name          # shown in the table
        self.family = family      # generator family, "worked" or "real"
        self.path = path
        self.expected = expected
        self.seed = seed
        self.args = tuple(args)   # generator arguments; empty for files
        self.group = group        # "main", "series" (chart only) or "reference"
        self.reference = reference
        self.deps = deps
        self.lines = None         # all lines of the file, counted before measuring


def plan(quick, seeds):
    """Returns [(family, args, seeds, group, reference)] for the run size."""
    s1 = seeds[:1]
    if quick:
        return [
            ("embedded", (1000,), seeds, "main", False),
            ("derived", (1000, 100, 30), seeds, "main", False),
            ("derivedbad", (1000, 100, 30), seeds, "main", False),
            ("chain", (1000,), [None], "main", False),
            ("longline", (1000,), [None], "main", False),
            ("embedded", (100,), seeds, "series", False),
            ("derived", (100, 30, 6), seeds, "series", False),
            ("chain", (100,), [None], "series", False),
            ("embedded", (30,), s1, "reference", True),
            ("chain", (8,), [None], "reference", True),
        ]
    items = [
        ("embedded", (1000000,), seeds, "main", False),
        ("derived", (1000000, 100, 30), seeds, "main", False),
        ("derivedbad", (1000000, 100, 30), seeds, "main", False),
        ("chain", (100000,), [None], "main", False),
        ("longline", (1000000,), [None], "main", False),
    ]
    for n in (1000, 10000, 100000):
        items.append(("embedded", (n,), seeds, "series", False))
        items.append(("derived", (n, 100, 30), seeds, "series", False))
    for n in (1000, 10000, 1000000):
        items.append(("chain", (n,), [None], "series", False))
    items += [
        ("embedded", (200,), s1, "reference", True),
        ("derived", (200, 30, 6), s1, "reference", True),
        ("chain", (60,), [None], "reference", True),
    ]
    return items


def plan_hard(quick):
    """Returns [(shape name, family, smaller args, larger args)]: each shape of
    gen_hard.py at two sizes eight times apart in lines."""
    if quick:
        return [
            ("cycleentry K=N", "cycleentry", (1000, 1000), (8000, 8000)),
            ("paircycle K=N", "paircycle", (1000, 1000), (8000, 8000)),
            ("hub W=N", "hub", (1000, 1000), (8000, 8000)),
            ("hub 1 N", "hub", (1, 2500), (1, 20000)),
            ("hotpair M=N", "hotpair", (2500, 2500), (20000, 20000)),
            ("grid H", "grid", (88,), (250,)),
            ("fewattrs M", "fewattrs", (12500,), (100000,)),
        ]
    return [
        ("cycleentry K=N", "cycleentry", (12500, 12500), (100000, 100000)),
        ("paircycle K=N", "paircycle", (12500, 12500), (100000, 100000)),
        ("hub W=N", "hub", (12500, 12500), (100000, 100000)),
        ("hub 1 N", "hub", (1, 40000), (1, 320000)),
        ("hotpair M=N", "hotpair", (40000, 40000), (320000, 320000)),
        ("grid H", "grid", (350,), (990,)),  # 122,500 and 980,100 dependencies
        ("fewattrs M", "fewattrs", (125000,), (1000000,)),
    ]


def plan_weak(quick):
    """Returns [(what it attacks, family, smaller N, larger N, expected
    verdict, whether the explanation is timed)]: the families of
    gen_weak.py, whose lines grow linearly with N, at two sizes 8x apart."""
    rows = [
        ("chain of derived dependencies", "derivedchain", 3000, 24000, PRESERVED, False),
        ("one wide schema visited per group", "wideschema", 4000, 32000, PRESERVED, False),
        ("≤ 64 attributes past the bit-mask budget", "words64", 4000, 32000, PRESERVED, False),
        ("names colliding in the name table", "namehash", 8000, 64000, PRESERVED, False),
        ("left sides colliding in the id-set table", "idsets", 4000, 32000, PRESERVED, False),
        ("hot attributes in width-9 schemas, repeated line", "hotwide", 4000, 32000, PRESERVED, False),
        ("README's worst case: long chain, antichain entries", "worstcase", 1500, 12000, PRESERVED, False),
        ("explanation: lost lines sharing a long Z", "explainz", 2000, 16000, NOT_PRESERVED, True),
        ("narrow schemas feeding the pair index", "pairindex", 125000, 1000000, PRESERVED, False),
        ("left sides at the fan-out limit of the graph", "edgefanout", 32000, 256000, PRESERVED, False),
        ("explanation: one growth per lost group", "explaingroups", 1500, 12000, NOT_PRESERVED, True),
        ("links carrying sinks at the scan ratio", "sinkscan", 2000, 16000, PRESERVED, False),
        ("lines from every member of a ring", "ringgroups", 20000, 160000, PRESERVED, False),
        ("a chain of groups whose targets are sinks at its end", "chainsinks", 5000, 40000, PRESERVED, False),
        ("one strongly connected F over a chain of known lines", "backlinks", 1000, 8000, PRESERVED, False),
        ("a dense core of embedded lines under every left side", "densecore", 5000, 40000, PRESERVED, False),
    ]
    if quick:
        rows = [(what, family, 100, 800, verdict, explain) for what, family, _, _, verdict, explain in rows]
        rows = [r if r[1] != "edgefanout" else r[:2] + (600, 4800) + r[4:] for r in rows]
    return rows


def count_lines(path):
    with open(path, "rb") as f:
        return sum(chunk.count(b"\n") for chunk in iter(lambda: f.read(1 << 20), b""))


def generate(gen, work, family, args, seed, prefix=""):
    """Writes the generated input once and returns its path; reuses it later."""
    stem = prefix + "-".join([family] + [str(a) for a in args])
    if seed is not None:
        stem += f"-s{seed}"
    path = os.path.join(work, "inputs", stem + ".txt")
    if os.path.exists(path):
        return path
    os.makedirs(os.path.dirname(path), exist_ok=True)
    cmd = [sys.executable, gen, family] + [str(a) for a in args]
    if seed is not None:
        cmd += ["--seed", str(seed)]
    tmp = path + ".part"
    with open(tmp, "wb") as out:
        subprocess.run(cmd, stdout=out, check=True)
    os.replace(tmp, path)
    return path


def count_dependencies(path):
    """Counts dependency lines: those after the first empty line and the empty
    lines directly after it (the inputs here end in a line end)."""
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    i = 0
    while i < len(lines) and lines[i].rstrip(b"\r") != b"":
        i += 1
    while i < len(lines) and lines[i].rstrip(b"\r") == b"":
        i += 1
    return len(lines) - i


def time_once(program, src, dst, timeout=None):
    """Runs `program src dst` and returns its wall time in seconds, or None
    when it ran past `timeout` seconds and was ended."""
    start = time.perf_counter()
    # A session of its own, so that a timeout ends nothing but this child.
    proc = subprocess.Popen([program, src, dst], stdin=subprocess.DEVNULL, start_new_session=True)
    try:
        code = proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
        return None
    wall = time.perf_counter() - start
    if code != 0:
        raise RuntimeError(f"{program} {src}: exit status {code}")
    return wall


def peak_kib(program, src, dst):
    """Runs `program src dst` under GNU time and returns its peak resident
    memory in KiB. A child started by Python itself would report at least
    Python's own resident size, which exec does not reset."""
    with tempfile.NamedTemporaryFile("r", suffix=".rss") as rss:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss.name, program, src, dst],
                       stdin=subprocess.DEVNULL, check=True)
        return int(rss.read().strip().splitlines()[-1])


def split_verdict(data):
    cut = data.rfind(b"\r\n")
    return data[:cut + 2], data[cut + 2:].decode("utf-8", "replace")


def measure(w, tool, floor, reference, repeats, ref_timeout, out_dir, tool_timeout=None, plain=None):
    """Runs one workload; returns a dict of results and check outcomes. When
    fdpreserve runs past `tool_timeout` seconds once, it is not run again:
    its time is given as that lower bound and nothing else of it is known.
    With `plain`, the plain program is timed too (see measure_plain)."""
    tool_out = os.path.join(out_dir, "tool.out")
    floor_out = os.path.join(out_dir, "floor.out")
    if tool_timeout is not None and time_once(tool, w.path, tool_out, timeout=tool_timeout) is None:
        floor_kib = peak_kib(floor, w.path, floor_out)
        floor_s = statistics.median(time_once(floor, w.path, floor_out) for _ in range(repeats))
        return {"timed_out": True, "verdict": "(timed out)", "verdict_ok": False, "echo_ok": False,
                "tool_kib": float("nan"), "floor_kib": floor_kib, "repeats": 0, "tool_s": float(tool_timeout),
                "floor_s": floor_s}
    # The warm-up runs give the outputs checked below and the peak memory,
    # which hardly varies from run to run; the timed runs follow, alternating.
    tool_kib = peak_kib(tool, w.path, tool_out)
    floor_kib = peak_kib(floor, w.path, floor_out)
    with open(tool_out, "rb") as f:
        tool_bytes = f.read()
    with open(floor_out, "rb") as f:
        floor_bytes = f.read()
    echo, verdict = split_verdict(tool_bytes)
    floor_echo, _ = split_verdict(floor_bytes)
    res = {"verdict": verdict, "verdict_ok": verdict == w.expected, "echo_ok": echo == floor_echo,
           "tool_kib": tool_kib, "floor_kib": floor_kib}
    # Start-up dominates short runs and the noise of a shared machine with it;
    # they get more runs, which cost little.
    if time_once(tool, w.path, tool_out) < 0.5:
        repeats *= 4
    res["repeats"] = repeats
    tool_runs, floor_runs = [], []
    for _ in range(repeats):
        tool_runs.append(time_once(tool, w.path, tool_out))
        floor_runs.append(time_once(floor, w.path, floor_out))
    res["tool_s"] = statistics.median(tool_runs)
    res["floor_s"] = statistics.median(floor_runs)
    if plain:
        res.update(measure_plain(plain, w.path, repeats, res["tool_s"], tool_bytes, out_dir))
    if w.reference:
        ref_out = os.path.join(out_dir, "reference.out")
        r = time_once(reference, w.path, ref_out, timeout=ref_timeout)
        res["ref_s"] = r
        if r is not None:
            with open(ref_out, "rb") as f:
                res["ref_same"] = f.read() == tool_bytes
    for p in (tool_out, floor_out, os.path.join(out_dir, "reference.out"), os.path.join(out_dir, "plain.out")):
        if os.path.exists(p):
            os.remove(p)
    return res


def measure_plain(plain, path, repeats, tool_s, tool_bytes, out_dir):
    """Times the plain program (bench/plain_main.cpp) on `path`: the median of
    `repeats` runs, or, when its first run goes past twice fdpreserve's
    median `tool_s` plus a second, only that the limit was passed (the tool
    is then under half its time, which is all the table needs). Its whole
    output must equal fdpreserve's `tool_bytes`."""
    plain_out = os.path.join(out_dir, "plain.out")
    limit = 2 * tool_s + 1
    first = time_once(plain, path, plain_out, timeout=limit)
    if first is None:
        return {"plain_s": None, "plain_limit_s": limit}
    with open(plain_out, "rb") as f:
        same = f.read() == tool_bytes
    runs = [first] + [time_once(plain, path, plain_out) for _ in range(max(0, repeats - 1))]
    return {"plain_s": statistics.median(runs), "plain_limit_s": limit, "plain_same": same}


def measure_explanation(explain, path, repeats, timeout):
    """Runs the explanation program on `path` (one timing per process, so
    that each run also gives its peak memory); returns the medians of its
    in-process verdict and lost-list times in seconds, its peak memory in
    KiB and the number of lost dependencies; nothing when a run goes past
    `timeout` seconds."""
    verdicts, lists, peaks, lost = [], [], [], 0
    for r in range(repeats):
        with tempfile.NamedTemporaryFile("r", suffix=".rss") as rss:
            # A session of its own, so that a timeout ends GNU time and the program.
            proc = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", rss.name, explain, path, "1"],
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True,
                                    start_new_session=True)
            try:
                out, _ = proc.communicate(timeout=timeout)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.communicate()
                return {"explain_timed_out": True}
            if proc.returncode != 0:
                raise RuntimeError(f"{explain} {path}: exit status {proc.returncode}")
            peaks.append(int(rss.read().strip().splitlines()[-1]))
        fields = out.split()
        values = dict(zip(fields[0::2], fields[1::2]))
        verdicts.append(float(values["verdict_ms"]) / 1000)
        lists.append(float(values["explain_ms"]) / 1000)
        lost = int(values["lost"])
        if r == 0 and lists[0] > 5:
            break  # long enough that one run is not lost in the noise
    return {"verdict_s": statistics.median(verdicts), "explain_s": statistics.median(lists),
            "explain_kib": statistics.median(peaks), "lost": lost, "explain_runs": len(lists)}


def measure_work(counter, path, timeout):
    """Runs the work counter on `path`; returns the engine's work units and
    those of the plain Z-growth alone (None when it was stopped at its
    limit), each also per input byte; nothing when it ran past `timeout`
    seconds."""
    try:
        out = subprocess.run([counter, path], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, check=True,
                             text=True, timeout=timeout).stdout.split()
    except subprocess.TimeoutExpired:
        return {}
    values = dict(zip(out[0::2], out[1::2]))
    size = os.path.getsize(path)
    engine = int(values["engine"])
    plain = int(values["plain_alone"]) if values.get("plain_finished") == "1" else None
    return {"work": engine, "work_per_byte": engine / size, "plain_work": plain,
            "plain_limit": int(values["plain_alone"]), "winner": values.get("winner", "?"),
            "first_allowance": int(values.get("first_allowance", 0)), "bound": int(values.get("bound", 0))}


def fmt_time(s):
    if s is None:
        return "–"
    if s < 1:
        return f"{s * 1000:.1f} ms"
    return f"{s:.2f} s"


def fmt_mib(kib):
    return f"{kib / 1024:.1f} MiB"


def fmt_ratio(r):
    return f"{r:.2f}×" if r < 100 else f"{r:.0f}×"


def summarise(rows):
    """Groups per-seed results by workload name; returns one summary per name."""
    by_name = {}
    for w, res in rows:
        by_name.setdefault(w.name, []).append((w, res))
    out = []
    for name, items in by_name.items():
        w0 = items[0][0]
        rs = [r for _, r in items]
        wall_ratios = [r["tool_s"] / r["floor_s"] for r in rs]
        mem_ratios = [r["tool_kib"] / r["floor_kib"] for r in rs]
        s = {
            "name": name, "family": w0.family, "group": w0.group, "args": w0.args,
            "seeds": [w.seed for w, _ in items if w.seed is not None],
            "bytes": int(statistics.median(os.path.getsize(w.path) for w, _ in items)),
            "deps": int(statistics.median(w.deps for w, _ in items)),
            "lines": int(statistics.median(w.lines for w, _ in items)),
            "tool_s": statistics.median(r["tool_s"] for r in rs),
            "floor_s": statistics.median(r["floor_s"] for r in rs),
            "tool_kib": statistics.median(r["tool_kib"] for r in rs),
            "floor_kib": statistics.median(r["floor_kib"] for r in rs),
            "wall_ratio": statistics.median(wall_ratios),
            "wall_ratios": wall_ratios,
            "mem_ratio": statistics.median(mem_ratios),
            "mem_ratios": mem_ratios,
            "verdicts": sorted(set(r["verdict"] for r in rs)),
            "verdict_ok": all(r["verdict_ok"] for r in rs),
            "echo_ok": all(r["echo_ok"] for r in rs),
            "reference": w0.reference,
        }
        for key in ("verdict_s", "explain_s", "explain_kib", "lost"):
            if key in rs[0]:
                s[key] = statistics.median(r[key] for r in rs)
        s["timed_out"] = any(r.get("timed_out") for r in rs)
        for key in ("work", "work_per_byte", "plain_work", "plain_limit", "winner", "first_allowance", "bound"):
            if key in rs[0]:  # one run: the counts do not vary
                s[key] = rs[0][key]
        if all("plain_limit_s" in r for r in rs):
            # Past its limit on any seed, the plain program counts as past
            # the least of the limits.
            stopped = [r["plain_limit_s"] for r in rs if r["plain_s"] is None]
            s["plain_s"] = None if stopped else statistics.median(r["plain_s"] for r in rs)
            s["plain_ratio"] = (max(r["tool_s"] / r["plain_limit_s"] for r in rs) if stopped else
                                statistics.median(r["tool_s"] / r["plain_s"] for r in rs))
            s["plain_same"] = all(r.get("plain_same", True) for r in rs)
        if w0.reference:
            s["ref_s"] = rs[0].get("ref_s")
            s["ref_same"] = rs[0].get("ref_same")
        out.append(s)
    return out


def ratio_cell(median, all_ratios):
    cell = fmt_ratio(median)
    if len(all_ratios) > 1:
        cell += f" ({fmt_ratio(min(all_ratios))}–{fmt_ratio(max(all_ratios))})"
    return cell


def targets_for(s):
    key = "real" if s["family"] == "real" else s["family"]
    return TARGETS.get(key, (None, None))


def growth_exponent(small, large, time="tool_s"):
    """The growth exponent fitted to two sizes of one shape: how the run time
    under the key `time` grows with the number of lines."""
    return math.log(large[time] / small[time]) / math.log(large["lines"] / small["lines"])


def met_column(goals, met):
    """The met column: yes, or no with the goals missed."""
    return "yes" if all(met) else "no (" + ", ".join(g for g, m in zip(goals, met) if not m) + ")"


def hard_goals(exponent, large):
    """The goals of a hard shape at its larger size: their texts, whether each
    is met, and the met column's text."""
    goals = [f"exponent ≤ {HARD_EXPONENT_TARGET:g}", f"wall ≤ {HARD_WALL_TARGET:g}×",
             f"memory ≤ {HARD_MEMORY_TARGET:g}×"]
    met = [exponent <= HARD_EXPONENT_TARGET, large["wall_ratio"] <= HARD_WALL_TARGET,
           large["mem_ratio"] <= HARD_MEMORY_TARGET]
    return goals, met, met_column(goals, met)


def main_table(summaries, quick):
    lines = [
        "| workload | input | deps | fdpreserve | floor | wall ratio | fdpreserve peak | floor peak "
        "| memory ratio | verdict | checks | target | met |",
        "|---|---:|---:|---:|---:|---:|---:|---:|---:|---|---|---|---|",
    ]
    met_all = []
    for s in summaries:
        if s["group"] in ("series", "hard", "weak", "weakref"):
            continue
        wall_t, mem_t = targets_for(s)
        if s["group"] == "reference" and s["family"] != "worked" and s["family"] != "real":
            wall_t, mem_t = None, None  # judged by the reference speedup instead
        goals, met = [], []
        if wall_t is not None:
            goals.append(f"wall ≤ {wall_t:g}×")
            met.append(s["wall_ratio"] <= wall_t)
        if mem_t is not None:
            goals.append(f"memory ≤ {mem_t:g}×")
            met.append(s["mem_ratio"] <= mem_t)
        checks = "verdict " + ("ok" if s["verdict_ok"] else "WRONG")
        checks += ", echo " + ("ok" if s["echo_ok"] else "DIFFERS")
        met_text = met_column(goals, met) if met else "–"
        if quick:
            goals, met_text = [], "–"
        if not quick:
            met_all += [(s["name"], g, m) for g, m in zip(goals, met)]
        name = s["name"]
        if s["seeds"]:
            name += f" ×{len(s['seeds'])} seeds"
        lines.append(
            f"| {name} | {s['bytes']:,} B | {s['deps']:,} | {fmt_time(s['tool_s'])} | "
            f"{fmt_time(s['floor_s'])} | {ratio_cell(s['wall_ratio'], s['wall_ratios'])} | "
            f"{fmt_mib(s['tool_kib'])} | {fmt_mib(s['floor_kib'])} | "
            f"{ratio_cell(s['mem_ratio'], s['mem_ratios'])} | {' / '.join(s['verdicts'])} | {checks} | "
            f"{', '.join(goals) or '–'} | {met_text} |")
    return lines, met_all


def reference_table(summaries, ref_timeout, ref_max_bytes, quick):
    lines = [
        "| workload | deps | reference | fdpreserve | speedup | same output | target | met |",
        "|---|---:|---:|---:|---:|---|---|---|",
    ]
    met_all = []
    for s in summaries:
        if s["group"] == "weakref":
            continue  # in the table of their own family
        if not s["reference"]:
            if s["family"] == "real":
                lines.append(f"| {s['name']} | {s['deps']:,} | not run (input over {ref_max_bytes:,} B) | "
                             f"{fmt_time(s['tool_s'])} | – | – | – | – |")
            continue
        synthetic = s["family"] not in ("worked", "real")
        goal = f"≥ {REFERENCE_TARGET:g}×" if synthetic and not quick else "–"
        if s["ref_s"] is None:
            ref = f"> {ref_timeout:g} s (timeout)"
            bound = ref_timeout / s["tool_s"]
            speed = f"> {fmt_ratio(bound)}"
            same = "not checked"
            met = bound >= REFERENCE_TARGET
        else:
            ref = fmt_time(s["ref_s"])
            speed = fmt_ratio(s["ref_s"] / s["tool_s"])
            same = "yes" if s["ref_same"] else "NO"
            met = s["ref_s"] / s["tool_s"] >= REFERENCE_TARGET
        met_text = ("yes" if met else "no") if goal != "–" else "–"
        if goal != "–":
            met_all.append((s["name"], "speedup " + goal, met))
        lines.append(f"| {s['name']} | {s['deps']:,} | {ref} | {fmt_time(s['tool_s'])} | {speed} | "
                     f"{same} | {goal} | {met_text} |")
    return lines, met_all


def hard_table(summaries, hard_plan, quick):
    """The structured worst cases: per shape, both sizes, the fitted growth
    exponent and the larger size's ratios to the floor."""
    lines = [
        "| shape | lines | fdpreserve | floor | lines ×8 | fdpreserve | floor | growth exponent "
        "| wall ratio | memory ratio | fdpreserve peak | floor peak | verdict | target | met |",
        "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---|---|",
    ]
    by_name = {s["name"]: s for s in summaries}
    met_all = []
    for shape, family, small_args, large_args in hard_plan:
        small = by_name[" ".join([family] + [str(a) for a in small_args])]
        large = by_name[" ".join([family] + [str(a) for a in large_args])]
        exponent = growth_exponent(small, large)
        goals, met, met_text = hard_goals(exponent, large)
        checks_ok = all(x["verdict_ok"] and x["echo_ok"] for x in (small, large))
        if quick:
            goals, met_text = [], "–"
        else:
            met_all += [(large["name"], g, m) for g, m in zip(goals, met)]
        lines.append(
            f"| {shape}: {small['name']} → {large['name']} | {small['lines']:,} | {fmt_time(small['tool_s'])} | "
            f"{fmt_time(small['floor_s'])} | {large['lines']:,} | {fmt_time(large['tool_s'])} | "
            f"{fmt_time(large['floor_s'])} | {exponent:.2f} | {fmt_ratio(large['wall_ratio'])} | "
            f"{fmt_ratio(large['mem_ratio'])} | {fmt_mib(large['tool_kib'])} | {fmt_mib(large['floor_kib'])} | "
            f"{' / '.join(large['verdicts'])}{'' if checks_ok else ' (CHECKS FAILED)'} | "
            f"{', '.join(goals) or '–'} | {met_text} |")
    return lines, met_all


def weak_table(summaries, weak_plan, quick):
    """The families of gen_weak.py: per family, both sizes, the fitted growth
    exponent and the larger size's ratios to the floor."""
    lines = [
        "| what it attacks | family | lines | fdpreserve | floor | lines ×8 | fdpreserve | floor "
        "| growth exponent | wall ratio | memory ratio | fdpreserve peak | floor peak | verdict | met |",
        "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---|",
    ]
    by_name = {s["name"]: s for s in summaries}
    counted = any("work" in s for s in summaries if s["group"] == "weak")
    if counted:
        lines[0] = lines[0][:-len(" verdict | met |")] + (" work per byte | work ×8 per byte | engine ÷ plain "
                                                           "work | verdict | met |")
        lines[1] = lines[1][:-len("---|---|")] + "---:|---:|---:|---|---|"
    met_all = []
    for what, family, small_n, large_n, _, _ in weak_plan:
        small = by_name[f"{family} {small_n}"]
        large = by_name[f"{family} {large_n}"]
        exponent = growth_exponent(small, large)
        large["exponent"] = exponent
        # A run stopped at the timeout gives lower bounds (">") and no peak.
        above = ["> " if x["timed_out"] else "" for x in (small, large)]
        peak = "–" if large["timed_out"] else fmt_mib(large["tool_kib"])
        memory = "–" if large["timed_out"] else fmt_ratio(large["mem_ratio"])
        exponent_cell = ("≥ " if large["timed_out"] and not small["timed_out"] else "") + f"{exponent:.2f}"
        goals, met, met_text = hard_goals(exponent, large)
        checks_ok = all(x["verdict_ok"] and x["echo_ok"] for x in (small, large) if not x["timed_out"])
        if quick:
            met_text = "–"
        else:
            met_all += [(large["name"], g, m) for g, m in zip(goals, met)]
        work = ""
        if counted and not ("work" in small and "work" in large):
            work = "– | – | – | "
        elif counted:
            if large["plain_work"] is None:
                versus = f"< {large['work'] / large['plain_limit']:.2f} (plain stopped)"
            else:
                # The engine's stated bound on this input (engine_work_bound).
                bound = large["bound"]
                versus = f"{large['work'] / max(1, large['plain_work']):.2f} ({large['work'] / bound:.2f} of the bound)"
            work = f"{small['work_per_byte']:.1f} | {large['work_per_byte']:.1f} | {versus} | "
        lines.append(
            f"| {what} | {family} {small_n} → {large_n} | {small['lines']:,} | {above[0]}{fmt_time(small['tool_s'])} | "
            f"{fmt_time(small['floor_s'])} | {large['lines']:,} | {above[1]}{fmt_time(large['tool_s'])} | "
            f"{fmt_time(large['floor_s'])} | {exponent_cell} | {above[1]}{fmt_ratio(large['wall_ratio'])} | "
            f"{memory} | {peak} | {fmt_mib(large['floor_kib'])} | "
            f"{work}{' / '.join(large['verdicts'])}{'' if checks_ok else ' (CHECKS FAILED)'} | {met_text} |")
    return lines, met_all


def plain_table(summaries, quick):
    """fdpreserve against the plain program on every input that ran both:
    whole processes, start-up, reading and echo included. Target: at most
    twice the plain program's time."""
    lines = ["| input | lines | fdpreserve | plain program | fdpreserve ÷ plain | same output | met |",
             "|---|---:|---:|---:|---:|---|---|"]
    met_all = []
    for s in summaries:
        if "plain_ratio" not in s:
            continue
        if s["plain_s"] is None:
            plain, ratio = "> " + fmt_time(s["tool_s"] / s["plain_ratio"]), "< " + f"{s['plain_ratio']:.2f}"
        else:
            plain, ratio = fmt_time(s["plain_s"]), f"{s['plain_ratio']:.2f}"
        met = s["plain_ratio"] <= 2
        if not quick:
            met_all.append((s["name"], "≤ 2× the plain program", met))
        lines.append(f"| {s['name']} | {s['lines']:,} | {fmt_time(s['tool_s'])} | {plain} | {ratio} | "
                     f"{'yes' if s['plain_same'] else 'NO'} | {'–' if quick else 'yes' if met else 'no'} |")
    return lines, met_all


def weak_reference_table(summaries, ref_timeout):
    """The families of gen_weak.py at sizes the reference program manages:
    whether its whole output equals fdpreserve's."""
    lines = ["| input | lines | verdict | reference | fdpreserve | same output |", "|---|---:|---|---:|---:|---|"]
    for s in summaries:
        if s["group"] != "weakref":
            continue
        if s["ref_s"] is None:
            ref, same = f"> {ref_timeout:g} s (timeout)", "not checked"
        else:
            ref, same = fmt_time(s["ref_s"]), "yes" if s["ref_same"] else "NO"
        lines.append(f"| {s['name']} | {s['lines']:,} | {' / '.join(s['verdicts'])} | {ref} | "
                     f"{fmt_time(s['tool_s'])} | {same} |")
    return lines


def explain_table(summaries, weak_plan, quick):
    """The explanation families: the list of lost dependencies against the
    verdict, in one process, at both sizes; and the explanation program's
    peak memory against the floor's."""
    lines = [
        "| family | lines | lost | verdict | lost list | ratio | lines ×8 | lost | verdict | lost list | ratio "
        "| growth exponent of the list | peak of the list | memory ratio | met |",
        "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|",
    ]
    by_name = {s["name"]: s for s in summaries}
    met_all = []
    for _, family, small_n, large_n, _, explain in weak_plan:
        if not explain:
            continue
        small = by_name[f"{family} {small_n}"]
        large = by_name[f"{family} {large_n}"]
        if "explain_s" not in small or "explain_s" not in large:
            lines.append(f"| {family} {small_n} → {large_n} | not measured: a run went past the timeout |"
                         + " – |" * 13)
            if not quick:
                met_all.append((large["name"] + " explanation", "measured", False))
            continue
        exponent = growth_exponent(small, large, time="explain_s")
        ratios = [x["explain_s"] / x["verdict_s"] for x in (small, large)]
        memory = large["explain_kib"] / large["floor_kib"]
        goals = [f"list ≤ {EXPLAIN_TARGET:g}× verdict", f"exponent ≤ {HARD_EXPONENT_TARGET:g}",
                 f"memory ≤ {HARD_MEMORY_TARGET:g}×"]
        met = [ratios[1] <= EXPLAIN_TARGET, exponent <= HARD_EXPONENT_TARGET, memory <= HARD_MEMORY_TARGET]
        met_text = met_column(goals, met)
        if quick:
            met_text = "–"
        else:
            met_all += [(large["name"] + " explanation", g, m) for g, m in zip(goals, met)]
        lines.append(
            f"| {family} {small_n} → {large_n} | {small['lines']:,} | {small['lost']:,} | "
            f"{fmt_time(small['verdict_s'])} | {fmt_time(small['explain_s'])} | {fmt_ratio(ratios[0])} | "
            f"{large['lines']:,} | {large['lost']:,} | {fmt_time(large['verdict_s'])} | "
            f"{fmt_time(large['explain_s'])} | {fmt_ratio(ratios[1])} | {exponent:.2f} | "
            f"{fmt_mib(large['explain_kib'])} | {fmt_ratio(memory)} | {met_text} |")
    return lines, met_all


def chart_data(summaries):
    """Rows of (family, deps, fdpreserve s, floor s) for the log-log chart."""
    rows = []
    for s in summaries:
        if s["family"] in ("embedded", "derived", "chain") and s["group"] != "reference":
            rows.append((s["family"], s["deps"], s["tool_s"], s["floor_s"]))
    rows.sort()
    return rows


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--tool", required=True)
    ap.add_argument("--floor", required=True)
    ap.add_argument("--reference", required=True)
    ap.add_argument("--gen", required=True, help="workload generator script")
    ap.add_argument("--data", required=True, help="folder of real workloads (*.txt, *.stats.json)")
    ap.add_argument("--worked", required=True, help="the worked example input")
    ap.add_argument("--hard-gen", help="generator of the structured worst cases (gen_hard.py); none: no such table")
    ap.add_argument("--weak-gen", help="generator of the inputs past each shortcut (gen_weak.py); none: no such table")
    ap.add_argument("--explain", help="the explanation program (fdpreserve_explain), for the explanation families")
    ap.add_argument("--plain", help="the plain program (fdpreserve_plain), timed against fdpreserve on every "
                    "input; none: no such table")
    ap.add_argument("--families", help="only these families of gen_weak.py (comma-separated)")
    ap.add_argument("--tool-timeout", type=float, default=120.0,
                    help="seconds after which fdpreserve is stopped on the inputs past the shortcuts (default 120)")
    ap.add_argument("--work-counter", help="program that prints the engine's work units on an input "
                    "(fdpreserve_work); none: no work columns")
    ap.add_argument("--sets", default="main,hard,weak",
                    help="which tables to run: main (generated and real workloads, reference), hard, weak "
                         "(default all three)")
    ap.add_argument("--work", required=True, help="folder for inputs, outputs and results")
    ap.add_argument("--quick", action="store_true", help="small sizes only, to test the driver")
    ap.add_argument("--repeats", type=int, default=5,
                    help="timed runs of each program (default 5; four times as many under 0.5 s)")
    ap.add_argument("--seeds", default="1,2,3", help="seeds for the random families (default 1,2,3)")
    ap.add_argument("--ref-timeout", type=float, default=120.0, help="seconds (default 120)")
    ap.add_argument("--ref-max-bytes", type=int, default=100000,
                    help="run the reference on real workloads up to this size (default 100000)")
    ap.add_argument("--jobs", type=int, default=2, help="parallel workload generators (default 2)")
    a = ap.parse_args()
    seeds = [int(x) for x in a.seeds.split(",") if x]
    results_dir = os.path.join(a.work, "results")
    out_dir = os.path.join(a.work, "out")
    os.makedirs(results_dir, exist_ok=True)
    os.makedirs(out_dir, exist_ok=True)

    sets = set(a.sets.split(","))
    workloads = []
    if "main" in sets:
        workloads.append(Workload("worked example", "worked", a.worked, PRESERVED, reference=True))
    jobs = []
    for family, args, fam_seeds, group, ref in (plan(a.quick, seeds) if "main" in sets else []):
        for seed in fam_seeds:
            jobs.append((family, args, seed, group, ref))
    if jobs:
        print(f"generating {len(jobs)} inputs ...", file=sys.stderr, flush=True)
    with ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        paths = list(pool.map(lambda j: generate(a.gen, a.work, j[0], j[1], j[2]), jobs))
    for (family, args, seed, group, ref), path in zip(jobs, paths):
        expected = NOT_PRESERVED if family == "derivedbad" else PRESERVED
        name = " ".join([family] + [str(x) for x in args])
        workloads.append(Workload(name, family, path, expected, seed, args, group, ref))
    hard_plan = plan_hard(a.quick) if a.hard_gen and "hard" in sets else []
    hard_jobs = [(family, args) for _, family, small, large in hard_plan for args in (small, large)]
    if hard_jobs:
        print(f"generating {len(hard_jobs)} structured worst cases ...", file=sys.stderr, flush=True)
        with ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
            hard_paths = list(pool.map(lambda j: generate(a.hard_gen, a.work, j[0], j[1], None, "hard-"), hard_jobs))
        for (family, args), path in zip(hard_jobs, hard_paths):
            name = " ".join([family] + [str(x) for x in args])
            workloads.append(Workload(name, family, path, PRESERVED, None, args, "hard", False))
    weak_plan = plan_weak(a.quick) if a.weak_gen and "weak" in sets else []
    if a.families:
        weak_plan = [row for row in weak_plan if row[1] in a.families.split(",")]
    weak_jobs = [(family, n) for _, family, small, large, _, _ in weak_plan for n in (small, large)]
    if weak_jobs:
        print(f"generating {len(weak_jobs)} inputs past the shortcuts ...", file=sys.stderr, flush=True)
        with ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
            weak_paths = list(pool.map(lambda j: generate(a.weak_gen, a.work, j[0], (j[1],), None, "weak-"),
                                       weak_jobs))
        expected = {family: verdict for _, family, _, _, verdict, _ in weak_plan}
        for (family, n), path in zip(weak_jobs, weak_paths):
            workloads.append(Workload(f"{family} {n}", family, path, expected[family], None, (n,), "weak", False))
        # The same families small enough for the reference program, whose
        # whole output must equal fdpreserve's.
        for _, family, _, _, verdict, _ in weak_plan:
            for n in WEAK_REFERENCE_SIZES.get(family, (16, 40)):
                path = generate(a.weak_gen, a.work, family, (n,), None, "weak-")
                workloads.append(Workload(f"{family} {n}", family, path, verdict, None, (n,), "weakref", True))
    explained = {family for _, family, _, _, _, explain in weak_plan if explain}
    if explained and not a.explain:
        ap.error("the explanation families need --explain")
    real = sorted(f for f in os.listdir(a.data) if f.endswith(".txt")) if "main" in sets else []
    for f in real:
        path = os.path.join(a.data, f)
        with open(path[:-4] + ".stats.json") as js:
            stats = json.load(js)
        small = os.path.getsize(path) <= a.ref_max_bytes
        workloads.append(Workload(f[:-4], "real", path, stats["expected_verdict"],
                                  reference=small, deps=stats.get("fd_lines_out")))
        if a.quick and len([w for w in workloads if w.family == "real"]) >= 4:
            break
    for w in workloads:
        if w.deps is None:
            w.deps = count_dependencies(w.path)
        w.lines = count_lines(w.path)

    rows = []
    for i, w in enumerate(workloads, 1):
        label = w.name + (f" (seed {w.seed})" if w.seed is not None else "")
        print(f"[{i}/{len(workloads)}] {label}", file=sys.stderr, flush=True)
        res = measure(w, a.tool, a.floor, a.reference, a.repeats, a.ref_timeout, out_dir,
                      a.tool_timeout if w.group == "weak" else None, a.plain)
        if res.get("timed_out"):
            print(f"    fdpreserve ran past {a.tool_timeout:g} s; not run again", file=sys.stderr, flush=True)
            rows.append((w, res))
            continue
        if w.group == "weak" and w.family in explained:
            res.update(measure_explanation(a.explain, w.path, a.repeats, a.tool_timeout))
        if w.group == "weak" and a.work_counter and not res.get("timed_out"):
            res.update(measure_work(a.work_counter, w.path, a.tool_timeout))
        rows.append((w, res))
        print(f"    fdpreserve {fmt_time(res['tool_s'])}, floor {fmt_time(res['floor_s'])}, "
              f"verdict {res['verdict']}" + (", reference " + fmt_time(res.get("ref_s")) if w.reference else ""),
              file=sys.stderr, flush=True)

    summaries = summarise(rows)
    machine = f"{platform.machine()}, {os.cpu_count()} CPUs, {platform.system()} {platform.release()}"
    header = [
        f"Run of {datetime.date.today().isoformat()} on {machine}; "
        f"{a.repeats} timed runs of each program per input ({4 * a.repeats} when fdpreserve takes "
        f"under 0.5 s) after one warm-up, alternating; "
        f"median wall time of whole processes, start-up included; peak memory (resident) of the "
        f"warm-up run. Random families: seeds {a.seeds}; times are the median over seeds of the "
        f"per-seed medians, ratios the median of the per-seed ratios, with their range in brackets.",
        "",
        "### fdpreserve against the echo-only floor",
        "",
    ]
    ref_lines = ["", "### fdpreserve against the reference engine", "",
                 f"The reference runs once per input, with a {a.ref_timeout:g} s timeout; its whole "
                 f"output must equal fdpreserve's. fdpreserve's time is the median from the table "
                 f"above, process start-up included.", ""]
    floor_lines, floor_met = main_table(summaries, a.quick)
    ref_table, ref_met = reference_table(summaries, a.ref_timeout, a.ref_max_bytes, a.quick)
    hard_lines, hard_met = [], []
    if hard_plan:
        table, hard_met = hard_table(summaries, hard_plan, a.quick)
        hard_lines = ["", "### Structured worst cases", "",
                      "Shapes from gen_hard.py (all preserving), each at two sizes eight times apart in lines. "
                      "The growth exponent is fitted to fdpreserve's median wall times at the two sizes "
                      "(log of the time ratio over log of the line ratio); the ratios to the floor are those "
                      "of the larger size.", ""] + table
    weak_lines, weak_met = [], []
    if weak_plan:
        table, weak_met = weak_table(summaries, weak_plan, a.quick)
        weak_lines = ["", "### Inputs just past a shortcut's budget or fan-out limit", "",
                      "Families of bench/gen_weak.py, each at two sizes eight times apart in lines; growth "
                      "exponent and ratios as above. Targets: exponent ≤ 1.3, wall ≤ 20×, memory ≤ 4× the floor.",
                      ""] + table
        if explained:
            table, met = explain_table(summaries, weak_plan, a.quick)
            weak_met += met
            weak_lines += ["", "#### The list of lost dependencies against the verdict", "",
                           "In one process of bench/explain_main.cpp, on the input already read: the verdict "
                           "(stops at the first lost dependency) and the list of every lost dependency with its Z; "
                           "medians of runs made one per process, whose peak memory is given against the "
                           "floor's on the same input. Targets: list ≤ 10× the verdict, growth ≤ 1.3, "
                           "memory ≤ 4× the floor.", ""] + table
    if weak_plan:
        weak_lines += ["", "#### The same families against the reference engine", "",
                       "Sizes small enough for the reference program (bench/reference_main.cpp); its whole "
                       "output must equal fdpreserve's.", ""] + weak_reference_table(summaries, a.ref_timeout)
    plain_lines, plain_met = [], []
    if a.plain:
        table, plain_met = plain_table(summaries, a.quick)
        plain_lines = ["", "### fdpreserve against the plain program", "",
                       "bench/plain_main.cpp does the tool's job with the plain Z-growth alone (per distinct "
                       "left side, one resumable closure per schema): the textbook program. Whole processes, "
                       "reading and echo included; medians over the same runs as above. When its first run "
                       "goes past twice fdpreserve's time plus a second it is stopped, and the ratio is an "
                       "upper bound. Its whole output must equal fdpreserve's. Target: at most twice the "
                       "plain program's time.", ""] + table
    goals = floor_met + ref_met + hard_met + weak_met + plain_met
    missed = [f"{name} ({goal})" for name, goal, ok in goals if not ok]
    summary = []
    if goals:
        summary = ["", f"Targets met: {len(goals) - len(missed)} of {len(goals)}."
                   + (" Not met: " + "; ".join(missed) + "." if missed else "")]
    if "main" not in sets:
        floor_lines, ref_lines, ref_table = [], [], []
        header = header[:1]
    text = "\n".join(header + floor_lines + ref_lines + ref_table + hard_lines + weak_lines + plain_lines +
                     summary) + "\n"
    print(text)
    with open(os.path.join(results_dir, "results.md"), "w") as f:
        f.write(text)
    if weak_plan:
        with open(os.path.join(results_dir, "weak.md"), "w") as f:
            f.write("\n".join(header[:1] + weak_lines + plain_lines + summary) + "\n")
    with open(os.path.join(results_dir, "time_vs_deps.dat"), "w") as f:
        f.write("# columns: family dependencies fdpreserve_s floor_s (medians)\n")
        family = None
        for fam, deps, t, fl in chart_data(summaries):
            if fam != family:
                # One gnuplot data block per family, named by its comment line.
                f.write(("\n\n" if family else "") + f"# {fam}\n")
            family = fam
            f.write(f"{fam} {deps} {t:.6f} {fl:.6f}\n")
    if hard_plan:
        with open(os.path.join(results_dir, "hard_shapes.dat"), "w") as f:
            f.write("# columns: shape lines fdpreserve_s floor_s (medians); one block per shape\n")
            by_name = {s["name"]: s for s in summaries}
            for i, (shape, family, small_args, large_args) in enumerate(hard_plan):
                f.write(("\n\n" if i else "") + f"# {shape}\n")
                for args in (small_args, large_args):
                    s = by_name[" ".join([family] + [str(x) for x in args])]
                    f.write(f"{shape.split()[0]} {s['lines']} {s['tool_s']:.6f} {s['floor_s']:.6f}\n")
    with open(os.path.join(results_dir, "results.json"), "w") as f:
        json.dump(summaries, f, indent=1)
    failed = [s["name"] for s in summaries if not s.get("timed_out") and
              (not s["verdict_ok"] or not s["echo_ok"] or s.get("ref_same") is False or
               s.get("plain_same") is False)]
    timed_out = [s["name"] for s in summaries if s.get("timed_out")]
    if timed_out:
        print("fdpreserve ran past the timeout: " + ", ".join(timed_out), file=sys.stderr)
    if failed:
        print("checks failed: " + ", ".join(failed), file=sys.stderr)
    if failed or timed_out:
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
