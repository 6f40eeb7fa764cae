#!/usr/bin/env bash
# Installs the renderers others wrote that the tests judge output with and that Debian does
# not package (zpl-renderer-js, from the npm registry, at the version tests/judges pins) into
# BUILD_DIR/judges. Node.js and npm come from Debian when the machine has no npm.
# Usage: scripts/install-judges.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
judges=${1:?usage: install-judges.sh BUILD_DIR}/judges

if ! command -v npm > /dev/null; then
  printf 'nodejs\nnpm\n' > "${TMPDIR:-/tmp}/kelvaro-judge-packages.txt"
  "$here/scripts/install-packages.sh" "${TMPDIR:-/tmp}/kelvaro-judge-packages.txt"
fi
mkdir -p "$judges"
cp "$here"/tests/judges/package.json "$here"/tests/judges/package-lock.json "$here"/tests/judges/*.cjs "$judges/"
# Installed again only when the pinned versions change.
if ! cmp -s "$judges/package-lock.json" "$judges/node_modules/.kelvaro-lock" 2> /dev/null; then
  (cd "$judges" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$judges/package-lock.json" "$judges/node_modules/.kelvaro-lock"
fi
