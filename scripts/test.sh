#!/usr/bin/env bash
# Builds Kelvaro twice and runs every test on each build:
#   build-test/  warnings as errors;
#   build-asan/  the same with AddressSanitizer, UndefinedBehaviorSanitizer and leak
#                detection, where any finding fails the test that met it.
# Printing tests need CUPS with the cups-pdf queue "PDF" (their default printer through
# LPDEST): started and added here when missing, and stopped and removed again afterwards.
# Arguments are passed to both CTest runs (e.g. -R tst_cli).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build-test"
asan="$here/build-asan"
"$here/scripts/setup.sh" "$build" -DKELVARO_WERROR=ON
# -O1 and line tables only: a quicker build, and stacks that still name file and line.
"$here/scripts/setup.sh" "$asan" -DKELVARO_WERROR=ON -DKELVARO_SANITIZE=ON -DKELVARO_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1"

"$here/scripts/install-judges.sh" "$build"
"$here/scripts/install-judges.sh" "$asan"

"$here/scripts/cups-pdf.sh" start
trap '"$here/scripts/cups-pdf.sh" stop' EXIT
ctest --test-dir "$build" --output-on-failure --timeout 900 -j2 "$@"

# Findings end the program with an error; leaks are looked for at every exit, past the
# few caches of system libraries listed (with reasons) in tests/sanitizers/lsan.supp.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$here/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$asan" --output-on-failure --timeout 900 -j2 "$@"
