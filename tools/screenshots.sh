#!/usr/bin/env bash
# Saves PNGs of the main window at its first-start size (High Quality Display
# on and off, some curves selected, zoomed in, and with the demo's own sound
# attached so its spectrogram shows behind the curves), the manual's window, the
# configuration dialog, the about window, the keyboard and
# monitor windows, the tracker (with its band in the main window), the
# Part Parameters panel and the pages of the import dialog.
# Each set is taken on a 1280x720 screen and at 2x scale, into the folders
# 1280x720/ and 2x/.
# With a recording at hand (a LibriVox reading of the PocketSphinx test data,
# else a sentence spoken by espeak-ng) and Praat, the set also holds the main
# window with that voice imported, over its own spectrogram; --readme copies
# that one to docs/images/main-window.png, the README's picture.
# Usage: tools/screenshots.sh [--readme] [OUTPUT_FOLDER]   (default: build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${VOCALITH_BUILD_DIR:-$here/build}
readme=0
if [ "${1:-}" = --readme ]; then readme=1; shift; fi
out=${1:-$build/screenshots}
# Ninja for a new build folder, as the bootstrap makes it.
generator=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi
cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target vocalith-screenshots vocalith-convert copy_data

voice=()
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
reading=/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0920.wav
if [ -f "$reading" ]; then
  cp "$reading" "$work/voice.wav"
elif command -v espeak-ng >/dev/null; then
  espeak-ng -v en -s 140 -w "$work/voice.wav" "Vocalith turns a voice into a formant sequence."
fi
if [ -f "$work/voice.wav" ] && "$build/bin/vocalith-convert" "$work/voice.wav" "$work/voice.syx"; then
  voice=("$work/voice.syx" "$work/voice.wav")
fi
# A small laptop screen, and the same at twice the scale on a 2560x1440 one.
xvfb-run -a -s "-screen 0 1280x720x24" "$build/tools/vocalith-screenshots" "$out/1280x720" "${voice[@]}"
QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 2560x1440x24" "$build/tools/vocalith-screenshots" "$out/2x" "${voice[@]}"
if [ "$readme" = 1 ]; then
  [ -f "$out/1280x720/main_voice.png" ] || { echo "no voice picture: Praat and a recording are needed" >&2; exit 1; }
  cp "$out/1280x720/main_voice.png" "$here/docs/images/main-window.png"
fi
