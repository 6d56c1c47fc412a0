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

Also healthy cards on a plug with no input at a rail and at 1 us bus cycles
with check 6 judged, held bits beside a comparator offset, pairs of bits of
one kind and triples; a held bit 0 to 2 named without its twin (the other
level with the comparator 2^n codes off, which reads alike) counts as named
wrong.

Held bits beside a comparator offset and a D/A gain error together, too.

With --repeatability SEEDS it runs instead the cards at their limits over
SEEDS seeds each: healthy cards with noise either side of its limit on both
plugs, cards whose comparator offset lies at its limit, and cards whose D/A
output's gain, bow (INL) or one step (DNL) lies at and around its limit on
both plugs, and prints check 4's verdicts, the figures marginal and how
often the noise's, offset's, gain's, INL's and DNL's intervals hold the
bench's own values (the gain, INL and DNL of the bench's D/A levels over the
codes the run judged, from the same kind of least-squares line), and for the
D/A cases whether every seed gave the verdict the bench's own figure asks
for against the limit the run judged it by.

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


# The same plug with no input at a rail: inputs 1 and 11 moved off 0 V and
# 5 V (the D/A-wired input 16 is no plug voltage).
PLUG_OFF_RAILS = [0.050] + PLUG[1:10] + [4.950] + PLUG[11:]
# The repeatability cases (--repeatability): healthy cards whose noise lies
# either side of its limit, cards whose comparator offset lies at its limit,
# 30 seeds each.
REPEAT_NOISE = [1.0, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9, 2.0, 2.5, 3.0]
REPEAT_OFFSETS = [-5, -4.5, -4.25, -4, -3.75, 3.75, 4, 4.25, 4.5, 5]
REPEAT_OFFSET_NOISE = [0.0, 0.3, 0.6, 1.0, 1.2]
OFFSET_LIMIT = 4.0
GAIN_LIMIT = 0.5
# The D/A output's figures at and around their limits (--repeatability):
# gains in percent; INL and DNL as distances in codes from the limit a run
# judges them by (the limit and its margin for the noise left in a mean,
# 2.525 and 1.742 codes while the conversions a code reach the noise's
# target), either sign.
REPEAT_GAINS = [-0.6, -0.55, -0.5, -0.45, -0.4, 0.4, 0.45, 0.5, 0.55, 0.6]
REPEAT_DISTANCES = [-0.4, -0.2, 0.2, 0.4]
REPEAT_DAC_NOISE = [0.0, 0.3, 0.6, 1.0, 1.2]
INL_JUDGED = 2.0 + 3.5 * 0.15
DNL_JUDGED = 1.0 + 3.5 * 2 ** 0.5 * 0.15
# The step of the DNL cases: away from the major transitions, where held
# bits would step.
STEP_CODE = 1500
# A bow of b codes lies 2b/3 from the best-fit line at the ends.
BOW_PER_INL = 1.5
HELD_BIT_GAINS = [-0.3, 0.3]


def volts(unipolar, plug=PLUG):
    return plug if unipolar else [v - 2.5 for v in plug]


def bench_text(card):
    lines = ["[bus]", "cycle_ns = %d" % card.get("cycle_ns", 0), "seed = %d" % card["seed"], "",
             "[[card]]", "address = 0x200", 'serial = "VX0100"',
             'range = "%s"' % ("unipolar" if card["unipolar"] else "bipolar"),
             "inputs = [%s]" % ", ".join("%.3f" % v for v in volts(card["unipolar"],
                                                                  card.get("plug", PLUG))),
             "noise_lsb = %r" % card["noise"]]
    if card["faults"]:
        lines += ["", "[card.faults]"]
        for key, value in card["faults"].items():
            if isinstance(value, dict):  # an inline table
                value = "{ %s }" % ", ".join("%s = %s" % (k, json.dumps(v))
                                             for k, v in value.items())
            else:
                value = json.dumps(value)
            lines.append("%s = %s" % (key, value))
    return "\n".join(lines) + "\n"


def dac_level(dac, code):
    """The bench's D/A level of a code, in codes, as the simulated card puts it."""
    u = code / 4095.0
    level = (code * (1 + dac.get("dac_gain_percent", 0.0) / 100)
             + dac.get("dac_bow_lsb", 0.0) * 4 * u * (1 - u))
    step = dac.get("dac_step")
    if step and code >= step["code"]:
        level += step["lsb"]
    return min(max(level, 0.0), 4095.0)


def dac_figures(dac, first, last):
    """The bench's offset, gain, INL and DNL over D/A codes first..last: the
    least-squares line through its levels, the largest distance from it and
    the largest step less one code, in the line's codes."""
    codes = range(first, last + 1)
    levels = [dac_level(dac, c) for c in codes]
    n = float(len(levels))
    sx, sy = sum(codes), sum(levels)
    sxx = sum(c * c for c in codes)
    sxy = sum(c * y for c, y in zip(codes, levels))
    slope = (n * sxy - sx * sy) / (n * sxx - sx * sx)
    offset = (sy - slope * sx) / n
    inl = max((y - (offset + slope * c) for c, y in zip(codes, levels)), key=abs)
    dnl = max(((b - a) / slope - 1 for a, b in zip(levels, levels[1:])), key=abs)
    return {"offset": offset, "gain": (slope - 1) * 100, "inl": inl, "dnl": dnl}


def expect_text(unipolar, plug=PLUG):
    return "inputs = [%s]\n" % ", ".join("%.3f" % v for v in volts(unipolar, plug))


def repeat_cards(seeds):
    """The repeatability cases: each card over many seeds."""
    out = []
    for plug_name, plug in (("shipped plug", PLUG), ("plug off the rails", PLUG_OFF_RAILS)):
        for noise in REPEAT_NOISE:
            for seed in range(seeds):
                out.append({"kind": "noise, " + plug_name, "noise": noise, "seed": 2000 + seed,
                            "faults": {}, "truth": None, "unipolar": True, "plug": plug,
                            "true": {"noise": noise, "offset": 0.0}})
    for offset in REPEAT_OFFSETS:
        for noise in REPEAT_OFFSET_NOISE:
            for seed in range(seeds):
                out.append({"kind": "offset %+.2f" % offset, "noise": noise, "seed": 3000 + seed,
                            "faults": {"comparator_offset_lsb": offset}, "truth": None,
                            "unipolar": True, "plug": PLUG,
                            "true": {"noise": noise, "offset": float(offset)}})
    for plug_name, plug in (("shipped plug", PLUG), ("plug off the rails", PLUG_OFF_RAILS)):
        dacs = [("gain %+.2f %%" % g, "gain", {"dac_gain_percent": g}) for g in REPEAT_GAINS]
        for sign in (1, -1):
            for d in REPEAT_DISTANCES:
                inl = sign * (INL_JUDGED + d)
                bowed = "down" if sign > 0 else "up"
                dacs.append(("INL %+.2f from its limit, bowed %s" % (d, bowed), "inl",
                             {"dac_bow_lsb": round(-BOW_PER_INL * inl, 4)}))
                dacs.append(("DNL %+.2f from its limit%s" % (d, "" if sign > 0 else ", narrow"),
                             "dnl", {"dac_step": {"code": STEP_CODE,
                                                  "lsb": round(sign * (DNL_JUDGED + d), 4)}}))
        for name, figure, faults in dacs:
            for noise in REPEAT_DAC_NOISE:
                for seed in range(seeds):
                    out.append({"kind": name + ", " + plug_name, "noise": noise,
                                "seed": 4000 + seed, "faults": faults, "truth": None,
                                "unipolar": True, "plug": plug, "figure": figure,
                                "true": {"noise": noise, "offset": 0.0}})
    return out


# The figure each D/A case is about: its key in the JSON's transfer, its
# limit there, and the limit's margin.
DAC_FIGURES = {
    "gain": ("gain_percent", GAIN_LIMIT, None),
    "inl": ("inl_codes", 2.0, "inl_allowance"),
    "dnl": ("dnl_codes", 1.0, "dnl_allowance"),
}


def covered(value, uncertainty, true):
    return value is not None and uncertainty is not None and abs(value - true) <= uncertainty


def repeatability(program, seeds, jobs, kinds=""):
    """One row per case: check 4's verdicts over the seeds, the figures
    marginal, and how often each interval holds the bench's own value."""
    rows = collections.OrderedDict()
    dac_rows = collections.OrderedDict()
    errors = []
    with tempfile.TemporaryDirectory() as workdir:
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            cards_ = [c for c in repeat_cards(seeds)
                      if any(k in c["kind"] for k in kinds.split(","))]
            futures = [pool.submit(run, program, workdir, i, c) for i, c in enumerate(cards_)]
            for future in futures:
                card, result, error = future.result()
                if result is None:
                    errors.append((card, error))
                    continue
                row = rows.setdefault((card["kind"], card["noise"]), collections.Counter())
                t = result.get("transfer", {})
                row["runs"] += 1
                row["pass"] += int(4 not in failing(result))
                row["noise within"] += int(bool(t.get("noise_within")))
                marginal = {m["figure"] for m in result.get("marginal", [])}
                row["noise marginal"] += int("noise" in marginal)
                row["offset marginal"] += int("offset" in marginal)
                true = dict(card["true"])
                true.update({"gain": 0.0, "inl": 0.0, "dnl": 0.0})
                if card["faults"].get("comparator_offset_lsb") is None and t.get("follows"):
                    dac = dac_figures(card["faults"], t["first_code"], t["last_code"])
                    true.update(dac)
                if "figure" in card and t.get("follows"):
                    figure = card["figure"]
                    key, limit, margin = DAC_FIGURES[figure]
                    judged = limit + (t.get(margin, 0) if margin else 0)
                    dac_row = dac_rows.setdefault((card["kind"], card["noise"]),
                                                  collections.Counter())
                    dac_row["runs"] += 1
                    dac_row["bench"] += true[figure]
                    dac_row["judged limit"] += judged
                    dac_row["read"] += t.get(key, 0)
                    dac_row["pass"] += int(4 not in failing(result))
                    dac_row["want pass"] += int(abs(true[figure]) <= judged)
                    dac_row["right"] += int((4 not in failing(result)) ==
                                            (abs(true[figure]) <= judged))
                    dac_row["marginal"] += int(("INL" if figure == "inl" else
                                                "DNL" if figure == "dnl" else figure)
                                               in marginal)
                row["noise covered"] += int(covered(t.get("noise_codes"),
                                                    t.get("noise_uncertainty_codes"),
                                                    true["noise"]))
                row["offset covered"] += int(covered(t.get("offset_codes"),
                                                     t.get("offset_uncertainty_codes"),
                                                     true["offset"]))
                row["gain covered"] += int(covered(t.get("gain_percent"),
                                                   t.get("gain_uncertainty_percent"),
                                                   true["gain"]))
                # The largest sizes: a step's INL is as large either side of it.
                row["inl covered"] += int(covered(abs(t.get("inl_codes", 0)),
                                                  t.get("inl_uncertainty_codes"),
                                                  abs(true["inl"])))
                row["dnl covered"] += int(covered(abs(t.get("dnl_codes", 0)),
                                                  t.get("dnl_uncertainty_codes"),
                                                  abs(true["dnl"])))
                # A card more than one uncertainty over a limit that passes
                # without being marginal.
                for figure, key, ukey, limit in (
                        ("noise", "noise_codes", "noise_uncertainty_codes", NOISE_LIMIT),
                        ("offset", "offset_codes", "offset_uncertainty_codes", OFFSET_LIMIT)):
                    u = t.get(ukey) or 0
                    if (abs(true[figure]) > limit + u and 4 not in failing(result)
                            and figure not in marginal):
                        row["hidden"] += 1
    print("| Cards | noise (codes) | runs | check 4 PASS | noise within | noise marginal | "
          "offset marginal | noise interval holds | offset interval holds | gain holds | "
          "INL holds | DNL holds | over a limit by more than U, passed unmarked |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    for (kind, noise), r in rows.items():
        print("| %s | %.2f | %d | %d | %d | %d | %d | %d | %d | %d | %d | %d | %d |" % (
            kind, noise, r["runs"], r["pass"], r["noise within"], r["noise marginal"],
            r["offset marginal"], r["noise covered"], r["offset covered"], r["gain covered"],
            r["inl covered"], r["dnl covered"], r["hidden"]))
    total = collections.Counter()
    for r in rows.values():
        total.update(r)
    print()
    print("all: %d runs; intervals hold the bench's value: noise %d, offset %d, gain %d, INL %d, "
          "DNL %d; over a limit by more than U and passed unmarked: %d" % (
              total["runs"], total["noise covered"], total["offset covered"],
              total["gain covered"], total["inl covered"], total["dnl covered"],
              total["hidden"]))
    print()
    print("| D/A cards | noise (codes) | runs | bench's figure (mean) | limit judged by (mean) | "
          "figure read (mean) | check 4 PASS | the bench's figure asks for PASS | "
          "verdict right | marginal |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for (kind, noise), r in dac_rows.items():
        n = r["runs"]
        print("| %s | %.2f | %d | %+.3f | %.3f | %+.3f | %d | %d | %d | %d |" % (
            kind, noise, n, r["bench"] / n, r["judged limit"] / n, r["read"] / n, r["pass"],
            r["want pass"], r["right"], r["marginal"]))
    dac_total = collections.Counter()
    for r in dac_rows.values():
        dac_total.update(r)
    rows_right = sum(1 for r in dac_rows.values() if r["right"] == r["runs"])
    print()
    print("D/A cards: %d runs, %d with the verdict their figure asks for; %d of %d rows right "
          "in every seed" % (dac_total["runs"], dac_total["right"], rows_right, len(dac_rows)))
    for card, error in errors:
        print("error: %s %s: %s" % (card["kind"], card["faults"], error.strip()))


def cards(seeds):
    """Every card of the sweep: its kind, noise, seed, faults and what it has."""
    out = []

    def add(kind, noise, seed, faults, truth, unipolar=True, cycle_ns=0, plug=PLUG, time=False):
        out.append({"kind": kind, "noise": noise, "seed": seed, "faults": faults,
                    "truth": truth, "unipolar": unipolar, "cycle_ns": cycle_ns, "plug": plug,
                    "time": time})

    for unipolar in (True, False):
        for noise in HEALTHY_NOISE:
            for seed in range(seeds):
                add("healthy " + ("unipolar" if unipolar else "bipolar"), noise, 1000 + seed, {},
                    None, unipolar)
    # Healthy cards on the plug with no input at a rail, and at 1 us bus
    # cycles with the conversion time judged (the sweep's other jobs share
    # the host meanwhile).
    for noise in (0.0, 0.5, 1.0, 1.2):
        for seed in range(seeds):
            add("healthy, plug off the rails", noise, 1000 + seed, {}, None, plug=PLUG_OFF_RAILS)
    for seed in range(min(seeds, 30)):
        add("healthy, 1 us bus, time judged", 0.0, 1000 + seed, {}, None, cycle_ns=1000,
            time=True)
    for noise in (0.0, 0.6):
        seed = 50 + int(noise * 10)
        # Held bits beside a comparator 3 codes off either way.
        for key, kind in (("dac_bit_stuck", "dac_output"), ("trial_bit_stuck", "trial")):
            for bit in range(12):
                for level in (0, 1):
                    for offset in (-3, 3):
                        add(kind + " bit with an offset", noise, seed + bit,
                            {key: [[bit, level]], "comparator_offset_lsb": offset},
                            ("bits", kind, bit, level))
        # Held bits beside a comparator offset and a D/A gain error together.
        for key, kind in (("dac_bit_stuck", "dac_output"), ("trial_bit_stuck", "trial")):
            for bit in range(12):
                for level in (0, 1):
                    for offset in (-3, 3):
                        for gain in HELD_BIT_GAINS:
                            add(kind + " bit with an offset and a gain", noise, seed + bit,
                                {key: [[bit, level]], "comparator_offset_lsb": offset,
                                 "dac_gain_percent": gain}, ("bits", kind, bit, level))
        # Two bits of one kind, and three bits.
        draw = random.Random(100 + int(noise * 10))
        for i in range(DOUBLE_FAULTS):
            key, kind = draw.choice((("dac_bit_stuck", "dac_output"),
                                     ("trial_bit_stuck", "trial")))
            bits = draw.sample(range(12), 2)
            held = [(kind, b, draw.randrange(2)) for b in bits]
            add("two held bits of one kind", noise, seed + i,
                {key: [[b, lv] for _, b, lv in held]}, ("bits",) + tuple(sorted(held)))
        for i in range(DOUBLE_FAULTS // 2):
            faults, held = {}, []
            while len(held) < 3:
                key, kind = draw.choice((("dac_bit_stuck", "dac_output"),
                                         ("trial_bit_stuck", "trial")))
                bit, level = draw.randrange(12), draw.randrange(2)
                if any(h[0] == kind and h[1] == bit for h in held):
                    continue
                faults.setdefault(key, []).append([bit, level])
                held.append((kind, bit, level))
            add("three held bits", noise, seed + i, faults, ("bits",) + tuple(sorted(held)))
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
        f.write(expect_text(card["unipolar"], card.get("plug", PLUG)))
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


def failing(result, time=False):
    return {c["number"] for c in result["checks"]
            if c["status"] == "FAIL" and (time or c["number"] != 6)}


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
    fails = failing(result, card.get("time", False))
    names = named(result)
    truth = card["truth"]
    if truth is None:
        return bool(fails), False, False, False, bool(fails)
    if truth[0] == "bits":
        want = truth if isinstance(truth[1], tuple) else ("bits", (truth[1], truth[2], truth[3]))
        candidates = [n for n in names if n[0] == "bits"]
        right = want in candidates
        # A bit held at one level reads as the same bit at the other with the
        # comparator 2^bit codes off: within the offset limit (bits 0 to 2)
        # both must be named, so the twin named alone is wrong.
        if not isinstance(truth[1], tuple) and 2 ** truth[2] <= OFFSET_LIMIT:
            right = right and ("bits", (truth[1], truth[2], 1 - truth[3])) in candidates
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
    parser.add_argument("--repeatability", type=int, metavar="SEEDS", default=0,
                        help="instead: the cards at their limits, each over SEEDS seeds")
    parser.add_argument("--kinds", default="", metavar="TEXT",
                        help="with --repeatability: only the cases whose name holds TEXT "
                        "(or any of several, split by commas)")
    args = parser.parse_args()
    program = os.path.join(args.build, "aiocheck", "aiocheck-sim")
    if args.repeatability:
        repeatability(program, args.repeatability, args.jobs, args.kinds)
        return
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
