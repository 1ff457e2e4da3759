#!/usr/bin/env bash
# Installs the Debian packages that are missing, builds Vocalith, then either
# starts the editor ("run"), runs every test ("test", the latter also in a
# sanitizer build with a short run of every fuzz target), or builds and runs
# only the unit tests ("quick": model, synth, tracker model and editor).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-run}
build=${VOCALITH_BUILD_DIR:-$here/build}

packages=(
  cmake g++ make ninja-build pkg-config
  qt6-base-dev libgl-dev librtmidi-dev libjack-jackd2-dev libasound2-dev libsimpleini-dev
  libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev libsndfile1-dev librtaudio-dev
  libespeak-ng-dev
  praat jackd2 espeak-ng midicsv python3-mido xvfb xauth fonts-dejavu-core
  dpkg-dev file util-linux
  lintian appstream help2man shared-mime-info libglib2.0-bin
)
# The test run builds once more with clang and its sanitizers and fuzzer;
# ccache keeps the rebuilds short.
if [ "$mode" = test ]; then
  packages+=(clang libclang-rt-14-dev llvm-14 ccache)
fi
# One question to dpkg for all of them: the quick loop starts at once.
declare -A installed=()
while read -r status package; do
  [ "$status" = ii ] && installed[$package]=1
done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The benchmarks are built for the test run only.
bench=OFF
[ "$mode" = test ] && bench=ON
# Ninja for a new build folder: a build with nothing to do returns at once.
# A folder keeps the generator it was made with (remove it to change).
generator=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi
# The quick loop leaves a configured folder as it is (the build configures
# again by itself when a CMakeLists.txt changed).
if [ "$mode" != quick ] || [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DVOCALITH_BENCH=$bench >/dev/null
fi

case "$mode" in
  quick)
    # Only what the unit tests need, then those tests side by side.
    cmake --build "$build" -j"$(nproc)" --target model_tests synth_tests tracker_model_tests editor_tests docs_tests
    (cd "$build" && ctest -L unit -j"$(nproc)" --output-on-failure)
    exit
    ;;
esac
began=$SECONDS
cmake --build "$build" -j"$(nproc)"
echo "== build: $((SECONDS - began)) s"

case "$mode" in
  run)
    if [ -x "$build/bin/vocalith" ]; then
      exec "$build/bin/vocalith"
    fi
    exec "$build/bin/vocalith-convert" --help
    ;;
  test)
    # A JACK server killed while a test run was cut short can leave its shared
    # memory and metadata files behind, and libjack's next clients then die of a
    # bus error. With no server running, nothing still uses them.
    if command -v pgrep >/dev/null && ! pgrep -x jackd >/dev/null && ! pgrep -x jackdbus >/dev/null; then
      rm -f /dev/shm/jack-[0-9]* /dev/shm/jack-shm-registry /dev/shm/jack_sem.*vocalith-test-* \
        /dev/shm/jack_vocalith-test-* 2>/dev/null || true
      rm -rf "/dev/shm/jack_db-$(id -u)" 2>/dev/null || true
    fi
    # Side by side: one JACK test's server at a time (the next waits for it);
    # every other test keeps to its own folders.
    began=$SECONDS
    (cd "$build" && ctest -j"$(nproc)" --output-on-failure --timeout 600)
    echo "== test suite: $((SECONDS - began)) s"
    # Then the suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
    # and a short run of every fuzz target. VOCALITH_SANITIZE_STAGE=0 skips it.
    if [ "${VOCALITH_SANITIZE_STAGE:-1}" != 0 ]; then
      exec bash "$here/tools/sanitize_and_fuzz.sh"
    fi
    ;;
  *)
    echo "usage: $0 run|test|quick" >&2; exit 2 ;;
esac
