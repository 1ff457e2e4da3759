#!/usr/bin/env bash
# The fidelity figure of the road recorded voice -> FSeq -> sound.
#
#   bench/fidelity.sh [BUILD_DIR]      (BUILD_DIR defaults to build/)
#
# Speech made by espeak-ng (several voices and sentences, and sustained
# vowels) is imported with the default settings by vocalith-convert, the FSeq
# is rendered by the program's own renderer, and both sounds are analysed by
# Praat with the same settings (bench/fidelity.praat); bench/fidelity_table.py
# prints the table. Nothing here sounds like the synthesizer's own voice
# settings, which are not in the FSeq: the figure measures the import and the
# renderer together, against the original speech.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
convert="$build/bin/vocalith-convert"
for tool in espeak-ng praat python3; do
  command -v "$tool" >/dev/null || { echo "fidelity.sh: $tool is needed" >&2; exit 2; }
done
[ -x "$convert" ] || { echo "fidelity.sh: build vocalith-convert first ($convert)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name | espeak-ng voice | words per minute | text
items=(
  "m-fox|en-us|150|The quick brown fox jumps over the lazy dog."
  "m-shells|en-gb|150|She sells sea shells by the sea shore."
  "m-today|en-us+m3|140|How are you today? I am fine, thank you."
  "f-fox|en-us+f3|150|The quick brown fox jumps over the lazy dog."
  "f-rainbow|en-gb+f2|150|When the sunlight strikes raindrops in the air, they act as a prism and form a rainbow."
  "f-today|en-us+f4|140|How are you today? I am fine, thank you."
  "m-vowel-a|en-us|30|ah"
  "m-vowel-i|en-us|30|ee"
  "m-vowel-u|en-us|30|oo"
  "f-vowel-a|en-us+f3|30|ah"
  "f-vowel-i|en-us+f3|30|ee"
  "f-vowel-u|en-us+f3|30|oo"
)

results=()
for item in "${items[@]}"; do
  IFS='|' read -r name voice speed text <<<"$item"
  espeak-ng -v "$voice" -s "$speed" -w "$work/$name.wav" "$text"
  if ! "$convert" "$work/$name.wav" "$work/$name.syx" 2>"$work/err"; then
    echo "fidelity.sh: the import of $name failed: $(cat "$work/err")" >&2
    exit 1
  fi
  frames=$("$convert" --info "$work/$name.syx" | python3 -c 'import json, sys; print(json.load(sys.stdin)["frames"])')
  "$convert" "$work/$name.syx" "$work/$name-rendered.wav"
  praat --run "$here/bench/fidelity.praat" "$work/$name.wav" "$work/$name-rendered.wav" "$frames" "$work/$name.txt"
  results+=("$work/$name.txt")
done
python3 "$here/bench/fidelity_table.py" "${results[@]}"
