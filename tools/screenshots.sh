#!/usr/bin/env bash
# Saves PNGs of the main window at its first-start size (High Quality Display
# on and off, some curves selected, zoomed in, and with the demo's own sound
# attached so its spectrogram shows behind the curves), the manual's window, the
# configuration dialog, the about window, the keyboard and
# monitor windows, the tracker (with its band in the main window), the
# Part Parameters panel and the pages of the import dialog.
# Each set is taken on a 1280x720 screen and at 2x scale, into the folders
# 1280x720/ and 2x/.
# Usage: tools/screenshots.sh [OUTPUT_FOLDER]   (default: build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${VOCALITH_BUILD_DIR:-$here/build}
out=${1:-$build/screenshots}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target vocalith-screenshots copy_data
# A small laptop screen, and the same at twice the scale on a 2560x1440 one.
xvfb-run -a -s "-screen 0 1280x720x24" "$build/tools/vocalith-screenshots" "$out/1280x720"
QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 2560x1440x24" "$build/tools/vocalith-screenshots" "$out/2x"
