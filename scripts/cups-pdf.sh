#!/usr/bin/env bash
# start: make sure cupsd runs and the cups-pdf queue "PDF" exists and accepts jobs.
# stop:  undo what start did: remove the queue if start added it, stop cupsd if start
#        started it. Idempotent; cups-pdf writes its PDFs to ~/PDF/.
# The machine's default printer is left alone: the tests make "PDF" their default through
# LPDEST in their own environment, so a run never leaves a changed default behind.
set -euo pipefail
state=${XDG_RUNTIME_DIR:-/tmp}/kelvaro-cups.state
if [[ $(id -u) -eq 0 ]]; then sudo=(); else sudo=(sudo); fi

cups_running() { LANG=C lpstat -r 2>/dev/null | grep -q "is running"; }

case "${1:-}" in
start)
  # What an earlier start did and no stop has undone yet stays to be undone.
  started_pid=$(sed -n 's/^cupsd=//p' "$state" 2>/dev/null || true)
  added_queue=$(sed -n 's/^queue=//p' "$state" 2>/dev/null || true)
  if ! cups_running; then
    # In the foreground, as our own child: $! is the cupsd we started, never one that
    # someone else runs on this machine.
    "${sudo[@]}" cupsd -f < /dev/null > /dev/null 2>&1 &
    started_pid=$!
    for _ in $(seq 50); do cups_running && break; sleep 0.1; done
  fi
  if ! lpstat -p PDF > /dev/null 2>&1; then
    "${sudo[@]}" lpadmin -p PDF -v cups-pdf:/ -E -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd
    added_queue=yes
  fi
  "${sudo[@]}" cupsenable PDF 2>/dev/null || true
  "${sudo[@]}" cupsaccept PDF 2>/dev/null || true
  printf 'cupsd=%s\nqueue=%s\n' "$started_pid" "$added_queue" > "$state"
  ;;
stop)
  if [[ -s "$state" ]]; then
    started_pid=$(sed -n 's/^cupsd=//p' "$state")
    added_queue=$(sed -n 's/^queue=//p' "$state")
    if [[ -n "$added_queue" ]]; then
      "${sudo[@]}" lpadmin -x PDF 2>/dev/null || true
    fi
    # The process start made (sudo passes a kill on to the cupsd it runs), if it still runs.
    comm=$(ps -p "${started_pid:-0}" -o comm= 2>/dev/null || true)
    if [[ -n "$started_pid" && ( $comm == cupsd || $comm == sudo ) ]]; then
      "${sudo[@]}" kill "$started_pid" 2>/dev/null || true
    fi
  fi
  rm -f "$state"
  ;;
*)
  echo "usage: $0 start|stop" >&2
  exit 2
  ;;
esac
