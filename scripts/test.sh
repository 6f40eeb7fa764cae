#!/usr/bin/env bash
# Builds Kelvaro with warnings as errors (installing what it needs) and runs every test.
# Printing tests need CUPS with the cups-pdf queue "PDF" (their default printer through
# LPDEST): started and added here when missing, and stopped and removed again afterwards.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build-test"
"$here/scripts/setup.sh" "$build" -DKELVARO_WERROR=ON

"$here/scripts/cups-pdf.sh" start
trap '"$here/scripts/cups-pdf.sh" stop' EXIT
ctest --test-dir "$build" --output-on-failure --timeout 900 -j2 "$@"
