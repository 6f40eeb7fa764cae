#!/usr/bin/env bash
# scripts/cups-pdf.sh must stop only the cupsd it started itself, never one that was
# already running on the machine. CUPS is stood in for by small commands on PATH, so the
# machine's own CUPS is not touched; the one that start brings up is a process named cupsd.
set -euo pipefail
script=${1:?usage: tst_cupspdf.sh PATH/TO/cups-pdf.sh}
work=$(mktemp -d)
decoy=
cleanup() {
  [[ -n "$decoy" ]] && kill "$decoy" 2>/dev/null || true
  [[ -f "$work/started" ]] && kill "$(cat "$work/started")" 2>/dev/null || true
  pkill -f "^$work/" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/bin" "$work/decoy" "$work/daemon" "$work/run"
cp "$(command -v sleep)" "$work/decoy/cupsd"   # someone else's cupsd
cp "$(command -v sleep)" "$work/daemon/cupsd"  # the one our start brings up
cat > "$work/bin/cupsd" <<STUB
#!/usr/bin/env bash
touch "$work/running"
if [[ "\${1:-}" == -f ]]; then
  echo \$\$ > "$work/started"
  exec "$work/daemon/cupsd" 1000
fi
"$work/daemon/cupsd" 1000 < /dev/null > /dev/null 2>&1 &
echo \$! > "$work/started"
STUB
cat > "$work/bin/lpstat" <<STUB
#!/usr/bin/env bash
if [[ "\${1:-}" == -r ]]; then
  if [[ -f "$work/running" ]]; then echo "scheduler is running"; else echo "scheduler is not running"; fi
fi
exit 0
STUB
for c in lpadmin cupsenable cupsaccept; do printf '#!/bin/sh\nexit 0\n' > "$work/bin/$c"; done
printf '#!/bin/sh\nexec "$@"\n' > "$work/bin/sudo"
chmod +x "$work"/bin/*

"$work/decoy/cupsd" 1000 &
decoy=$!
sleep 0.2

export PATH="$work/bin:$PATH" XDG_RUNTIME_DIR="$work/run"
"$script" start
[[ -f "$work/started" ]] || fail "start did not start cupsd"
started=$(cat "$work/started")
recorded=$(sed -n 's/^cupsd=//p' "$work/run/kelvaro-cups.state")
# Checked before stop is run, so that a wrong record never gets a process killed.
[[ "$recorded" == "$started" ]] || fail "start recorded cupsd $recorded, but started $started"

"$script" stop
for _ in $(seq 50); do kill -0 "$started" 2>/dev/null || break; sleep 0.1; done
kill -0 "$started" 2>/dev/null && fail "stop left the cupsd that start started running"
kill -0 "$decoy" 2>/dev/null || fail "stop ended a cupsd that start had not started"
echo "PASS"
