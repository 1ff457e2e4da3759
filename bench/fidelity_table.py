#!/usr/bin/env python3
"""Summarises the frame lines of fidelity.praat into the fidelity table.

Each argument is one item's file (its name, without .txt, names the row).
Errors are rendering against original: F0 in cents, F1..F3 in semitones, on
frames where Praat finds voicing in both sounds. "med" is the signed median
(a systematic offset: the import's conversions and the synthesizer's scale
disagree); "p90" is the 90th percentile of the distance from that median
(the spread once the offset is taken out). Voicing is the share of frames
where both sounds agree on voiced or unvoiced; MCD the mean mel-cepstral
distance in dB over all frames.
"""

import math
import os
import statistics
import sys


def number(text):
    return None if text.startswith("--undefined") else float(text)


def quantile(values, q):
    values = sorted(values)
    if not values:
        return float("nan")
    pos = q * (len(values) - 1)
    lo = math.floor(pos)
    hi = min(lo + 1, len(values) - 1)
    return values[lo] + (values[hi] - values[lo]) * (pos - lo)


def read(path):
    rows = []
    with open(path) as f:
        for line in f:
            parts = line.split("\t")
            if len(parts) == 10:
                rows.append([number(p) for p in parts[1:9]] + [float(parts[9])])
    return rows


def summary(rows):
    f0 = []
    formants = [[], [], []]
    agree = 0
    for f0o, f0r, f1o, f2o, f3o, f1r, f2r, f3r, _ in rows:
        agree += (f0o is None) == (f0r is None)
        if f0o is None or f0r is None:
            continue
        f0.append(1200 * math.log2(f0r / f0o))
        for k, (o, r) in enumerate(((f1o, f1r), (f2o, f2r), (f3o, f3r))):
            if o and r:
                formants[k].append(12 * math.log2(r / o))
    cells = []
    for errors in [f0] + formants:
        med = statistics.median(errors) if errors else float("nan")
        cells += [med, quantile([abs(e - med) for e in errors], 0.9)]
    cells.append(100.0 * agree / len(rows) if rows else float("nan"))
    cells.append(statistics.fmean(r[8] for r in rows) if rows else float("nan"))
    return cells, len(f0)


def main(paths):
    header = ("| item | frames voiced in both | F0 med (cents) | F0 p90 | F1 med (st) | F1 p90 | F2 med | F2 p90 "
              "| F3 med | F3 p90 | voicing agreement | MCD (dB) |")
    print(header)
    print("|" + "|".join(["---"] * 12) + "|")
    everything = []
    for path in paths:
        rows = read(path)
        everything += rows
        cells, voiced = summary(rows)
        name = os.path.splitext(os.path.basename(path))[0]
        print(format_row(name, voiced, cells))
    cells, voiced = summary(everything)
    print(format_row("**all**", voiced, cells))


def format_row(name, voiced, cells):
    f0 = [f"{cells[0]:+.0f}", f"{cells[1]:.0f}"]
    st = [f"{c:+.2f}" if i % 2 == 0 else f"{c:.2f}" for i, c in enumerate(cells[2:8])]
    return "| " + " | ".join([name, str(voiced)] + f0 + st + [f"{cells[8]:.0f} %", f"{cells[9]:.1f}"]) + " |"


if __name__ == "__main__":
    main(sys.argv[1:])
