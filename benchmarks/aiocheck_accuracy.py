#!/usr/bin/python3
"""The accuracy of aiocheck-sim over many simulated cards.

Writes a bench file for every fault kind at every bit, line, input and level
(at several noise levels; the held bits in both ranges; and pairs of held
bits drawn at random with a fixed seed), and for healthy
cards of both ranges over many
seeds and noise levels, runs aiocheck-sim on each with the expectations of
its plug and --json, and prints, per kind and noise level, how many cards
were found faulty, how many were named right (alone, or among the
explanations the report says this plug cannot tell apart), how many were
named wrong, and how many got a fault named that they do not have. Check 6
(the conversion time) is left out: the sweep runs the bus as fast as the
host (open inputs excepted, which need time to wander), so the time is no
card's.

    /usr/bin/python3 benchmarks/aiocheck_accuracy.py build-benchmarks --jobs 4

Not a test: it reports figures and never fails.
"""

import argparse
import collections
import concurrent.futures
import json
import os
import random
import subprocess
import sys
import tempfile

PLUG = [0.000, 0.500, 1.000, 1.500, 2.000, 2.500, 3.000, 3.500,
        4.000, 4.500, 5.000, 0.100, 1.234, 3.300, 4.750, 0.000]
FAULT_NOISE = [0.0, 0.3, 0.6, 1.0]
HEALTHY_NOISE = [0.0, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.5, 0.6, 0.8, 1.0, 1.2]
NOISE_LIMIT = 1.5
DOUBLE_FAULTS = 24


def volts(unipolar):
    return PLUG if unipolar else [v - 2.5 for v in PLUG]


def bench_text(card):
    lines = ["[bus]", "cycle_ns = %d" % card.get("cycle_ns", 0), "seed = %d" % card["seed"], "",
             "[[card]]", "address = 0x200", 'serial = "VX0100"',
             'range = "%s"' % ("unipolar" if card["unipolar"] else "bipolar"),
             "inputs = [%s]" % ", ".join("%.3f" % v for v in volts(card["unipolar"])),
             "noise_lsb = %r" % card["noise"]]
    if card["faults"]:
        lines += ["", "[card.faults]"]
        for key, value in card["faults"].items():
            lines.append("%s = %s" % (key, json.dumps(value)))
    return "\n".join(lines) + "\n"


def expect_text(unipolar):
    return "inputs = [%s]\n" % ", ".join("%.3f" % v for v in volts(unipolar))


def cards(seeds):
    """Every card of the sweep: its kind, noise, seed, faults and what it has."""
    out = []

    def add(kind, noise, seed, faults, truth, unipolar=True, cycle_ns=0):
        out.append({"kind": kind, "noise": noise, "seed": seed, "faults": faults,
                    "truth": truth, "unipolar": unipolar, "cycle_ns": cycle_ns})

    for unipolar in (True, False):
        for noise in HEALTHY_NOISE:
            for seed in range(seeds):
                add("healthy " + ("unipolar" if unipolar else "bipolar"), noise, 1000 + seed, {},
                    None, unipolar)
    for noise in FAULT_NOISE:
        seed = 7 + int(noise * 10)
        for key, kind in (("dac_bit_stuck", "dac_output"), ("trial_bit_stuck", "trial")):
            for unipolar in (True, False):
                for bit in range(12):
                    for level in (0, 1):
                        add(kind + " bit" + ("" if unipolar else ", bipolar"), noise, seed + bit,
                            {key: [[bit, level]]}, ("bits", kind, bit, level), unipolar)
        # Two held bits, of either D/A or both, drawn with a fixed seed.
        draw = random.Random(int(noise * 10))
        for i in range(DOUBLE_FAULTS):
            faults, held = {}, []
            while len(held) < 2:
                key, kind = draw.choice((("dac_bit_stuck", "dac_output"),
                                         ("trial_bit_stuck", "trial")))
                bit, level = draw.randrange(12), draw.randrange(2)
                if any(h[0] == kind and h[1] == bit for h in held):
                    continue
                faults.setdefault(key, []).append([bit, level])
                held.append((kind, bit, level))
            add("two held bits", noise, seed + i, faults, ("bits",) + tuple(sorted(held)))
        for bit in range(8):
            for level in (0, 1):
                add("digital output line", noise, seed, {"digital_output_stuck": [[bit, level]]},
                    ("line", bit, level))
                add("digital input line", noise, seed, {"digital_input_stuck": [[bit, level]]},
                    ("line", bit, level))
        for a in range(7):
            add("digital lines shorted", noise, seed, {"digital_shorted": [[a, a + 1]]},
                ("short", a, a + 1))
        for input_ in range(1, 16):
            add("open input", noise, seed + input_, {"input_open": [input_]}, ("open", input_),
                cycle_ns=1000)
        for a, b in ((1, 2), (2, 7), (3, 9), (5, 14), (8, 12), (12, 13), (4, 15), (6, 10)):
            add("inputs shorted", noise, seed, {"inputs_shorted": [[a, b]]}, ("inputs", a, b))
        for offset in (-12, -6, 6, 12):
            add("comparator offset", noise, seed, {"comparator_offset_lsb": offset},
                ("offset", offset))
    return out


def run(program, workdir, index, card):
    bench = os.path.join(workdir, "bench-%d.toml" % index)
    expect = os.path.join(workdir, "expect-%d.toml" % index)
    report = os.path.join(workdir, "report-%d.json" % index)
    with open(bench, "w") as f:
        f.write(bench_text(card))
    with open(expect, "w") as f:
        f.write(expect_text(card["unipolar"]))
    args = [program, "--bench", bench, "--expect", expect, "--json", report]
    if not card["unipolar"]:
        args += ["--range", "bipolar"]
    done = subprocess.run(args, capture_output=True, text=True, check=False)
    if done.returncode not in (0, 1):
        return card, None, done.stderr
    with open(report) as f:
        result = json.load(f)
    for path in (bench, expect, report):
        os.remove(path)
    return card, result, ""


def failing(result):
    return {c["number"] for c in result["checks"] if c["status"] == "FAIL" and c["number"] != 6}


def named(result):
    """Everything the report names: the held-bit explanations, the lines, the inputs."""
    names = set()
    transfer = result.get("transfer", {})
    for candidate in transfer.get("candidates", []):
        names.add(("bits",) + tuple(sorted((b["kind"], b["bit"], b["level"])
                                           for b in candidate["stuck_bits"])))
    for f in result.get("digital", {}).get("faults", []):
        if f["kind"] == "stuck":
            names.add(("line", f["bit"], f["level"]))
        elif f["kind"] == "shorted":
            for p in f["partners"]:
                names.add(("short", min(f["bit"], p), max(f["bit"], p)))
        else:
            names.add(("line?", f["bit"]))
    for f in result.get("inputs", {}).get("faults", []):
        if f["kind"] == "moving":
            names.add(("open", f["input"]))
        elif f["kind"] == "shorted":
            names.add(("inputs", f["input"], f["other"]))
        else:
            names.add(("tolerance", f["input"]))
    return names


def judge(card, result):
    """(detected, right, ambiguous, wrong, extra) for one card."""
    fails = failing(result)
    names = named(result)
    truth = card["truth"]
    if truth is None:
        return bool(fails), False, False, False, bool(fails)
    if truth[0] == "bits":
        want = truth if isinstance(truth[1], tuple) else ("bits", (truth[1], truth[2], truth[3]))
        candidates = [n for n in names if n[0] == "bits"]
        right = want in candidates
        extra = bool(fails - {4}) or any(n[0] != "bits" for n in names)
        return (4 in fails, right and len(candidates) == 1, right and len(candidates) > 1,
                bool(candidates) and not right, extra)
    if truth[0] == "offset":
        # The inputs read off by the offset too: out of tolerance is no wrong name.
        extra = any(n[0] != "tolerance" for n in names) or bool(fails - {4, 5})
        bits = any(n[0] == "bits" for n in names)
        return 4 in fails, 4 in fails and not bits, False, bits, extra
    check = 3 if truth[0] in ("line", "short") else 5
    right = truth in names
    others = names - {truth}
    # A held output line seen through the loopback reads as the input line.
    return (check in fails, right and not others, False, not right and bool(names),
            bool(fails - {check}) or bool(others))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", help="the build tree (aiocheck/aiocheck-sim inside)")
    parser.add_argument("--seeds", type=int, default=12, help="healthy cards per range and noise")
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()
    program = os.path.join(args.build, "aiocheck", "aiocheck-sim")
    all_cards = cards(args.seeds)
    rows = collections.OrderedDict()
    errors = []
    with tempfile.TemporaryDirectory() as workdir:
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            futures = [pool.submit(run, program, workdir, i, c) for i, c in enumerate(all_cards)]
            for future in futures:
                card, result, error = future.result()
                if result is None:
                    errors.append((card, error))
                    continue
                key = (card["kind"], card["noise"])
                row = rows.setdefault(key, [0, 0, 0, 0, 0, 0, []])
                verdict = judge(card, result)
                row[0] += 1
                for i, v in enumerate(verdict):
                    row[i + 1] += int(v)
                if card["truth"] is None and verdict[0]:
                    row[6].append(card["seed"])
                elif card["truth"] is not None and not (verdict[1] or verdict[2]) or verdict[4]:
                    row[6].append(card["truth"][1:])
    print("| Cards | noise (codes) | runs | found faulty | named right | right, among ones "
          "the plug cannot tell apart | named wrong | a fault named that is not there |")
    print("|---|---|---|---|---|---|---|---|")
    totals = collections.Counter()
    for (kind, noise), (n, found, right, ambiguous, wrong, extra, notes) in rows.items():
        print("| %s | %.2f | %d | %d | %s | %s | %d | %d |" % (
            kind, noise, n, found, "-" if kind.startswith("healthy") else right,
            "-" if kind.startswith("healthy") else ambiguous, wrong, extra))
        group = "healthy" if kind.startswith("healthy") else "faulty"
        totals[group + " runs"] += n
        totals[group + " found"] += found
        totals[group + " right"] += right + ambiguous
        totals[group + " extra"] += extra
        if notes:
            sys.stderr.write("%s at %.2f: %s\n" % (kind, noise, notes[:12]))
    print()
    print("| Cards (all noise levels) | runs | found faulty | named right | right, among ones the "
          "plug cannot tell apart | named wrong | a fault named that is not there |")
    print("|---|---|---|---|---|---|---|")
    kinds = collections.OrderedDict()
    for (kind, noise), row in rows.items():
        total = kinds.setdefault(kind, [0] * 6)
        for i in range(6):
            total[i] += row[i]
    for kind, (n, found, right, ambiguous, wrong, extra) in kinds.items():
        healthy = kind.startswith("healthy")
        print("| %s | %d | %d | %s | %s | %d | %d |" % (
            kind, n, found, "-" if healthy else right, "-" if healthy else ambiguous, wrong,
            extra))
    print()
    print("healthy cards: %d runs, %d failed (false alarms)" % (
        totals["healthy runs"], totals["healthy found"]))
    print("faulty cards: %d runs, %d found, %d named right (alone or among the ambiguous), "
          "%d with a fault named that is not there" % (
              totals["faulty runs"], totals["faulty found"], totals["faulty right"],
              totals["faulty extra"]))
    for card, error in errors:
        print("error: %s %s: %s" % (card["kind"], card["faults"], error.strip()))


if __name__ == "__main__":
    main()
