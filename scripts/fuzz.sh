#!/usr/bin/env bash
# Runs one libFuzzer target for a number of minutes, starting from its seeds.
# Usage: scripts/fuzz.sh TARGET MINUTES [extra libFuzzer options...]
#   TARGET: a name given to kelvaro_fuzz_target() in fuzz/CMakeLists.txt (e.g. database)
# Builds with clang into build-fuzz/ (every target with ASan and UBSan); the corpus grows in
# build-fuzz/corpus/TARGET/ (the seeds in fuzz/corpus/TARGET/ are never touched) and any
# input that crashes, leaks or hangs the target is written to build-fuzz/findings/TARGET/.
# Copy such an input into tests/fuzz-regressions/TARGET/ once the fault is mended.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: fuzz.sh TARGET MINUTES [libFuzzer options...]}
minutes=${2:?usage: fuzz.sh TARGET MINUTES [libFuzzer options...]}
shift 2
build="$here/build-fuzz"
seeds="$here/fuzz/corpus/$target"
[[ -d "$seeds" ]] || { echo "no seeds for target '$target' in $seeds" >&2; exit 2; }

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELVARO_FUZZ=ON -DKELVARO_TESTS=OFF -DKELVARO_BENCH=OFF
fi
cmake --build "$build" --target "fuzz_$target" --parallel 2

corpus="$build/corpus/$target"
findings="$build/findings/$target"
mkdir -p "$corpus" "$findings"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
cd "$findings"
# -timeout: an input that takes longer counts as a hang (the target's own statement limit
# stops a runaway statement well before).
exec "$build/fuzz_$target" "$corpus" "$seeds" \
  -max_total_time=$((minutes * 60)) -timeout=30 -rss_limit_mb=4096 -max_len=65536 \
  -artifact_prefix="$findings/" -print_final_stats=1 "$@"
