#!/usr/bin/env bash
# Runs a libFuzzer target for a number of minutes from its seed corpus:
#   scripts/fuzz.sh workbook 30
# Builds with clang into build-fuzz/ (ASan and UBSan on). The growing corpus stays in
# build-fuzz/corpus-TARGET, findings in build-fuzz/findings-TARGET; copy any finding into
# tests/fixtures/fuzz/TARGET/ so that the tests run it from then on.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: fuzz.sh TARGET MINUTES}
minutes=${2:?usage: fuzz.sh TARGET MINUTES}
build="$here/build-fuzz"

case "$target" in
  workbook) seeds=("$here/tests/fixtures/import" "$here/tests/fixtures/fuzz/workbook") ;;
  *) echo "fuzz.sh: unknown target '$target' (known: workbook)" >&2; exit 2 ;;
esac

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELVARO_FUZZ=ON -DKELVARO_TESTS=OFF -DKELVARO_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target "fuzz_$target" --parallel 2

corpus="$build/corpus-$target"
findings="$build/findings-$target"
mkdir -p "$corpus" "$findings"
for s in "${seeds[@]}"; do
  [ -d "$s" ] && find "$s" -maxdepth 1 -type f ! -name '*.py' -exec cp -n {} "$corpus/" \;
done
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
"$build/fuzz_$target" "$corpus" -max_total_time=$((minutes * 60)) -timeout=30 -rss_limit_mb=3072 \
  -artifact_prefix="$findings/" -print_final_stats=1
