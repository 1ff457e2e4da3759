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

Called as  fidelity_table.py --corpus NAME ROAD FOLDER [--corpus ...]  it
prints one summary table per corpus instead, a row per road (an import
method, or the anchor resynthesis) over the items of its folder: signed
medians of F0 and F1..F3 with the median absolute error in brackets, voicing
agreement, the median over clips of each clip's mean MCD, and the long-term
spectrum's error per octave band (rendering less original, each sound's band
levels taken relative to its own total power over 63 Hz..8 kHz; median over
clips, in dB).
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


BANDS = ["63", "125", "250", "500", "1k", "2k", "4k", "8k"]


def read(path, bands=None):
    rows = []
    durations = None
    with open(path) as f:
        for line in f:
            parts = line.split("\t")
            if parts[0] == "durations":
                durations = (float(parts[1]), float(parts[2]))
            elif parts[0] == "bands":
                if bands is not None:
                    bands.extend(float(p) for p in parts[1:17])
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


def relative_bands(levels):
    """Band levels in dB relative to the total power of the bands."""
    total = 10 * math.log10(sum(10 ** (l / 10) for l in levels))
    return [l - total for l in levels]


def road_summary(folder):
    """Summary cells of one road over the items in its folder."""
    paths = sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.endswith(".txt"))
    everything, mcds, band_errors = [], [], []
    for path in paths:
        bands = []
        rows, _ = read(path, bands)
        everything += rows
        if rows:
            mcds.append(statistics.fmean(r[8] for r in rows))
        if len(bands) == 16:
            o, r = relative_bands(bands[:8]), relative_bands(bands[8:])
            band_errors.append([b - a for a, b in zip(o, r)])
    errors = [[], [], [], []]
    agree = 0
    for f0o, f0r, f1o, f2o, f3o, f1r, f2r, f3r, *_ in everything:
        agree += (f0o is None) == (f0r is None)
        if f0o is None or f0r is None:
            continue
        errors[0].append(1200 * math.log2(f0r / f0o))
        for k, (o, r) in enumerate(((f1o, f1r), (f2o, f2r), (f3o, f3r))):
            if o and r:
                errors[k + 1].append(12 * math.log2(r / o))
    cells = []
    for i, e in enumerate(errors):
        med = statistics.median(e) if e else float("nan")
        absmed = statistics.median(abs(x) for x in e) if e else float("nan")
        cells.append(f"{med:+.0f} ({absmed:.0f})" if i == 0 else f"{med:+.2f} ({absmed:.2f})")
    cells.append(f"{100.0 * agree / len(everything):.0f} %" if everything else "-")
    cells.append(f"{statistics.median(mcds):.2f}" if mcds else "-")
    if band_errors:
        per_band = [statistics.median(e[b] for e in band_errors) for b in range(8)]
        cells += [f"{v:+.1f}" for v in per_band]
        cells.append(f"{max(per_band, key=abs):+.1f}")
    else:
        cells += ["-"] * 9
    return len(paths), cells


def corpus_tables(groups):
    corpora = {}
    for corpus, road, folder in groups:
        corpora.setdefault(corpus, []).append((road, folder))
    for corpus, roads in corpora.items():
        print(f"\n{corpus}\n")
        print("| road | clips | F0 med (abs) cents | F1 med (abs) st | F2 | F3 | voicing | MCD median (dB) | "
              + " | ".join(f"LTAS {b}" for b in BANDS) + " | LTAS worst |")
        print("|" + "|".join(["---"] * 17) + "|")
        for road, folder in roads:
            n, cells = road_summary(folder)
            print("| " + " | ".join([road, str(n)] + cells) + " |")


if __name__ == "__main__":
    if sys.argv[1:2] == ["--corpus"]:
        args = sys.argv[1:]
        groups = []
        while args:
            if args[0] != "--corpus" or len(args) < 4:
                sys.exit("usage: fidelity_table.py --corpus NAME ROAD FOLDER [--corpus ...]")
            groups.append(tuple(args[1:4]))
            args = args[4:]
        corpus_tables(groups)
    else:
        main(sys.argv[1:])
