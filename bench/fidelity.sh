#!/usr/bin/env bash
# The fidelity figures of the road recorded voice -> FSeq -> sound.
#
#   bench/fidelity.sh [BUILD_DIR] [CORPUS] [METHODS]
#
# BUILD_DIR defaults to build/; CORPUS is "synthetic", "librivox" or "both"
# (the default); METHODS is a comma list of the converter's --method values
# (default "tracks,fit"). Each item is imported with the default settings by
# vocalith-convert, the FSeq is rendered by the program's own renderer, and both
# sounds are analysed by Praat with the same settings (bench/fidelity.praat);
# bench/fidelity_table.py prints the tables. The anchor row is Praat's own
# formant resynthesis of each clip (Sound: To KlattGrid (simple), five formants,
# then To Sound), measured the same way: a plain formant vocoder with no
# synthesizer behind it.
#
# The synthetic corpus is speech made by espeak-ng (several voices and
# sentences, and sustained vowels); the librivox corpus is the read speech of
# Debian's pocketsphinx-testdata (LibriVox clips, 16 kHz), real people.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
corpus=${2:-both}
methods=${3:-tracks,fit}
convert="$build/bin/vocalith-convert"
for tool in espeak-ng praat python3; do
  command -v "$tool" >/dev/null || { echo "fidelity.sh: $tool is needed" >&2; exit 2; }
done
[ -x "$convert" ] || { echo "fidelity.sh: build vocalith-convert first ($convert)" >&2; exit 2; }
librivox=/usr/share/pocketsphinx/test/data/librivox
if [ "$corpus" != synthetic ] && ! [ -d "$librivox" ]; then
  echo "fidelity.sh: the librivox corpus needs Debian's pocketsphinx-testdata" >&2; exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name | espeak-ng voice | words per minute | text
synthetic=(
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

cat >"$work/anchor.praat" <<'PRAAT'
form Anchor
    sentence original
    sentence output
endform
Read from file: original$
To KlattGrid (simple): 0.005, 5, 5500, 0.025, 50, 60, 600, 100, "yes"
To Sound
Save as WAV file: output$
PRAAT

# measure CORPUS NAME: the anchor and every method on $work/CORPUS/NAME.wav
measure() {
  local dir="$work/$1" name=$2 wav="$work/$1/$2.wav" frames method
  praat --run "$work/anchor.praat" "$wav" "$dir/$name-anchor.wav"
  praat --run "$here/bench/fidelity.praat" "$wav" "$dir/$name-anchor.wav" 512 "$dir/anchor/$name.txt"
  for method in ${methods//,/ }; do
    if ! "$convert" --method "$method" "$wav" "$dir/$name-$method.syx" 2>"$work/err"; then
      echo "fidelity.sh: the import of $name ($method) failed: $(cat "$work/err")" >&2
      exit 1
    fi
    frames=$("$convert" --info "$dir/$name-$method.syx" | python3 -c 'import json, sys; print(json.load(sys.stdin)["frames"])')
    "$convert" "$dir/$name-$method.syx" "$dir/$name-$method.wav"
    praat --run "$here/bench/fidelity.praat" "$wav" "$dir/$name-$method.wav" "$frames" "$dir/$method/$name.txt"
  done
}

corpora=()
[ "$corpus" != librivox ] && corpora+=(synthetic)
[ "$corpus" != synthetic ] && corpora+=(librivox)
for c in "${corpora[@]}"; do
  mkdir -p "$work/$c/anchor"
  for method in ${methods//,/ }; do mkdir -p "$work/$c/$method"; done
  if [ "$c" = synthetic ]; then
    for item in "${synthetic[@]}"; do
      IFS='|' read -r name voice speed text <<<"$item"
      espeak-ng -v "$voice" -s "$speed" -w "$work/$c/$name.wav" "$text"
      measure "$c" "$name"
    done
  else
    for wav in "$librivox"/*.wav; do
      name=$(basename "$wav" .wav)
      name=lv-${name##*-}
      cp "$wav" "$work/$c/$name.wav"
      measure "$c" "$name"
    done
  fi
done
args=()
for c in "${corpora[@]}"; do
  args+=("--corpus" "$c" "anchor" "$work/$c/anchor")
  for method in ${methods//,/ }; do args+=("--corpus" "$c" "$method" "$work/$c/$method"); done
done
python3 "$here/bench/fidelity_table.py" "${args[@]}"
