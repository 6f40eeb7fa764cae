#!/usr/bin/env bash
# Builds Kelvaro (installing what it needs) and starts it from its own folder.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" "$here/build"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "There is no graphical display here, so Kelvaro cannot open its window; start it under a virtual display with: (cd $here/build && xvfb-run -a ./kelvaro)"
  exit 1
fi
cd "$here/build"
exec ./kelvaro "$@"
