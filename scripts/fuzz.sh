#!/usr/bin/env bash
# Runs one libFuzzer target for a number of minutes, starting from its seeds.
# Usage: scripts/fuzz.sh TARGET MINUTES [extra libFuzzer options...]
#   TARGET: a name given to kelvaro_fuzz_target() in fuzz/CMakeLists.txt (database, workbook,
#   labelpdf)
# Builds with clang into build-fuzz/ (every target with ASan and UBSan); the corpus grows in
# build-fuzz/corpus/TARGET/ (the seed folders are never written) and any input that crashes,
# leaks or hangs the target is written to build-fuzz/findings/TARGET/. Copy such an input
# into tests/fuzz-regressions/TARGET/ (the workbook target: tests/fixtures/fuzz/workbook/)
# once the fault is mended.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: fuzz.sh TARGET MINUTES [libFuzzer options...]}
minutes=${2:?usage: fuzz.sh TARGET MINUTES [libFuzzer options...]}
shift 2
build="$here/build-fuzz"

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELVARO_FUZZ=ON -DKELVARO_TESTS=OFF -DKELVARO_BENCH=OFF
else
  cmake "$build" > /dev/null
fi
[[ -f "$build/fuzz_$target.seeds" ]] || { echo "fuzz.sh: unknown target '$target'" >&2; exit 2; }
cmake --build "$build" --target "fuzz_$target" --parallel 2

corpus="$build/corpus/$target"
findings="$build/findings/$target"
mkdir -p "$corpus" "$findings"
seeds=()
while read -r folder; do
  [[ -d "$folder" ]] && seeds+=("$folder")
done < "$build/fuzz_$target.seeds"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/fuzz/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
cd "$findings"
# -timeout: an input that takes longer counts as a hang (the targets' own limits stop a
# runaway statement or a stuck reader well before).
exec "$build/fuzz_$target" "$corpus" "${seeds[@]}" \
  -max_total_time=$((minutes * 60)) -timeout=30 -rss_limit_mb=4096 -max_len=65536 \
  -artifact_prefix="$findings/" -print_final_stats=1 "$@"
