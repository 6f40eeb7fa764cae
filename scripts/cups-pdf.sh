#!/usr/bin/env bash
# start: make sure cupsd runs and the cups-pdf queue "PDF" is the default printer.
# stop:  stop what start started (nothing if cupsd was already running).
# Idempotent; cups-pdf writes its PDFs to ~/PDF/.
set -euo pipefail
state=${XDG_RUNTIME_DIR:-/tmp}/kelvaro-cupsd.pid
if [[ $(id -u) -eq 0 ]]; then sudo=(); else sudo=(sudo); fi

cups_running() { lpstat -r 2>/dev/null | grep -q "is running"; }

case "${1:-}" in
start)
  if ! cups_running; then
    "${sudo[@]}" cupsd
    for _ in $(seq 50); do cups_running && break; sleep 0.1; done
    pgrep -x cupsd > "$state" || true
  fi
  if ! lpstat -p PDF > /dev/null 2>&1; then
    "${sudo[@]}" lpadmin -p PDF -v cups-pdf:/ -E -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd
  fi
  "${sudo[@]}" cupsenable PDF 2>/dev/null || true
  "${sudo[@]}" cupsaccept PDF 2>/dev/null || true
  lpoptions -d PDF > /dev/null
  "${sudo[@]}" lpadmin -d PDF
  ;;
stop)
  if [[ -s "$state" ]]; then
    "${sudo[@]}" kill "$(cat "$state")" 2>/dev/null || true
    rm -f "$state"
  fi
  ;;
*)
  echo "usage: $0 start|stop" >&2
  exit 2
  ;;
esac
