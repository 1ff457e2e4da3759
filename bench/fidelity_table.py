#!/usr/bin/env python3
"""Summarises the frame lines of fidelity.praat into the fidelity table.

Each argument is one item's file (its name, without .txt, names the row).
Errors are rendering against original: F0 in cents, F1..F3 in semitones, on
frames where Praat finds voicing in both sounds. "med" is the signed median
(a systematic offset: the import's conversions and the synthesizer's scale
disagree); "p90" is the 90th percentile of the distance from that median
(the spread once the offset is taken out). Voicing is the share of frames
where both sounds agree on voiced or unvoiced; MCD the mean mel-cepstral
distance in dB over all frames. Length is how much longer the rendering lasts
than the original, in percent; the loudness slope is the rendering's decibels
per decibel of the original (least squares over the frames within 40 dB of the
original's loudest; 1 keeps the voice's dynamics), pooled over items after
each item's means are taken out.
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
    durations = None
    with open(path) as f:
        for line in f:
            parts = line.split("\t")
            if parts[0] == "durations":
                durations = (float(parts[1]), float(parts[2]))
            elif len(parts) == 12:
                rows.append([number(p) for p in parts[1:9]] + [float(parts[9])] + [number(p) for p in parts[10:12]])
    return rows, durations


def loudness_pairs(rows):
    """The frames' (original, rendering) decibels within 40 dB of the original's loudest, less their means."""
    pairs = [(r[9], r[10]) for r in rows if r[9] is not None and r[10] is not None]
    if not pairs:
        return []
    top = max(o for o, _ in pairs)
    pairs = [(o, r) for o, r in pairs if o > top - 40]
    mo = statistics.fmean(o for o, _ in pairs)
    mr = statistics.fmean(r for _, r in pairs)
    return [(o - mo, r - mr) for o, r in pairs]


def slope(pairs):
    sxx = sum(o * o for o, _ in pairs)
    return sum(o * r for o, r in pairs) / sxx if sxx > 0 else float("nan")


def summary(rows):
    f0 = []
    formants = [[], [], []]
    agree = 0
    for f0o, f0r, f1o, f2o, f3o, f1r, f2r, f3r, *_ in rows:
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
              "| F3 med | F3 p90 | voicing agreement | MCD (dB) | length | loudness slope |")
    print(header)
    print("|" + "|".join(["---"] * 14) + "|")
    everything = []
    all_pairs = []
    lengths = []
    for path in paths:
        rows, durations = read(path)
        everything += rows
        pairs = loudness_pairs(rows)
        all_pairs += pairs
        length = 100.0 * (durations[1] / durations[0] - 1) if durations else float("nan")
        lengths.append(length)
        cells, voiced = summary(rows)
        name = os.path.splitext(os.path.basename(path))[0]
        print(format_row(name, voiced, cells, f"{length:+.1f} %", slope(pairs)))
    cells, voiced = summary(everything)
    worst = max(lengths, key=abs) if lengths else float("nan")
    print(format_row("**all**", voiced, cells, f"{worst:+.1f} % at most", slope(all_pairs)))


def format_row(name, voiced, cells, length, loudness):
    f0 = [f"{cells[0]:+.0f}", f"{cells[1]:.0f}"]
    st = [f"{c:+.2f}" if i % 2 == 0 else f"{c:.2f}" for i, c in enumerate(cells[2:8])]
    return "| " + " | ".join([name, str(voiced)] + f0 + st +
                             [f"{cells[8]:.0f} %", f"{cells[9]:.1f}", length, f"{loudness:.2f}"]) + " |"


if __name__ == "__main__":
    main(sys.argv[1:])
