#!/usr/bin/env bash
# The second half of "bootstrap.sh test": the whole test suite once more in a
# clang build with AddressSanitizer and UndefinedBehaviorSanitizer, then every
# fuzz target for a short while on its committed corpus. Any finding fails.
#
#   tools/sanitize_and_fuzz.sh [fuzz [TARGET...]]
#   "fuzz" skips the test suite; TARGETs (e.g. sysex_fuzz) limit the fuzz runs.
#   VOCALITH_SANITIZE_BUILD_DIR  build folder (default build-sanitize/)
#   VOCALITH_FUZZ_SECONDS        seconds per fuzz target (default 30; 0 skips fuzzing)
#   VOCALITH_FUZZ_KEEP=1         keeps the scratch corpora of earlier runs and goes on from them
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
suite=1
if [ "${1:-}" = fuzz ]; then
  suite=0
  shift
fi
only=("$@")
build=${VOCALITH_SANITIZE_BUILD_DIR:-$here/build-sanitize}
seconds=${VOCALITH_FUZZ_SECONDS:-30}

# Leaks count as findings too; the suppressions name the libraries' own.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/tools/lsan.supp:print_suppressions=0}

# Ninja for a new build folder; a folder keeps the generator it was made with.
generator=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi
# -O1 with line tables: quick to build on two cores, and findings name their lines.
cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DCMAKE_CXX_COMPILER=clang++ -DVOCALITH_SANITIZE=ON -DVOCALITH_FUZZ=ON >/dev/null
began=$SECONDS
cmake --build "$build" -j"$(nproc)"
echo "== sanitizer build: $((SECONDS - began)) s"

if [ "$suite" = 1 ]; then
  echo "== test suite under AddressSanitizer and UndefinedBehaviorSanitizer"
  # Stale JACK files left by a cut-short run (see bootstrap.sh) go first.
  if command -v pgrep >/dev/null && ! pgrep -x jackd >/dev/null && ! pgrep -x jackdbus >/dev/null; then
    rm -f /dev/shm/jack-[0-9]* /dev/shm/jack-shm-registry /dev/shm/jack_sem.*vocalith-test-* \
      /dev/shm/jack_vocalith-test-* 2>/dev/null || true
    rm -rf "/dev/shm/jack_db-$(id -u)" 2>/dev/null || true
  fi
  began=$SECONDS
  (cd "$build" && ctest -j"$(nproc)" --output-on-failure --timeout 900)
  echo "== test suite under the sanitizers: $((SECONDS - began)) s"
fi

[ "$seconds" -gt 0 ] || exit 0
echo "== fuzz targets, ${seconds} s each"
work="$build/fuzz-run"
[ "${VOCALITH_FUZZ_KEEP:-0}" = 1 ] || rm -rf "$work"
mkdir -p "$work"
began=$SECONDS
# One fuzz target per core at a time; each keeps its own log and exit status.
fuzz_one() {
  local program=$1 name rc=0
  name=$(basename "$program")
  mkdir -p "$work/$name"
  # New inputs go to the scratch folder; the committed corpus stays as it is.
  "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/$name-" "$work/$name" "$here/fuzz/corpus/$name" >"$work/$name.log" 2>&1 || rc=$?
  echo "$rc" >"$work/$name.status"
}
names=()
for program in "$build"/fuzz/*_fuzz; do
  name=$(basename "$program")
  if [ ${#only[@]} -gt 0 ] && [[ " ${only[*]} " != *" $name "* ]]; then
    continue
  fi
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do
    wait -n || true
  done
  fuzz_one "$program" &
  names+=("$name")
done
wait
status=0
for name in "${names[@]}"; do
  if [ "$(cat "$work/$name.status" 2>/dev/null)" = 0 ]; then
    echo "$name: $(grep -m1 'stat::number_of_executed_units' "$work/$name.log" | awk '{print $2}') runs in ${seconds} s, no finding"
  else
    echo "$name: FINDING (log and input in $work)"
    tail -n 40 "$work/$name.log"
    status=1
  fi
done
echo "== fuzz targets: $((SECONDS - began)) s"
exit $status
