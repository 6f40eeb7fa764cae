#!/usr/bin/env bash
# The peer of the label benchmark (bench_thermal): N labels of the 100 x 180 mm thermal label
# (thermal-label.glabels, our gLabels document of Kelvaro's label) from the rows of a CSV,
# printed to PDF by glabels-3-batch through print.sh, RUNS times. Each whole run is timed by
# GNU time; prints one line per run,
#   run K: status=S wall_s=SECONDS peak_rss_mb=MB cpu_s=SECONDS
# (the peak of the largest process: with JOBS > 1 several glabels-3-batch run at once; the
# CPU time of all of them, user and system, which a busy machine disturbs less), then
# one line saying what the last run printed:
#   rows=N pages=P files=F barcode=DIGITS (row 1: DIGITS)
# Environment: MODE, CHUNK, JOBS as print.sh takes them; RUNS (default 3); PEER_DIR, a
# scratch folder (default: a temporary one, removed at the end); CSV, the rows (default
# $PEER_DIR/labels.csv; `bench_thermal --csv FILE` writes the benchmark's 10,000).
# Needs glabels (glabels-3-batch), time (/usr/bin/time), poppler-utils and zbar-tools.
# usage: run.sh N
set -euo pipefail
n=${1:?usage: run.sh N}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
runs=${RUNS:-3}
if [[ -n "${PEER_DIR:-}" ]]; then
  work=$PEER_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
csv=${CSV:-$work/labels.csv}
for tool in glabels-3-batch /usr/bin/time pdfinfo pdftoppm zbarimg; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing" >&2; exit 1; }
done
[[ -r "$csv" ]] || { echo "run.sh: no rows at $csv" >&2; exit 1; }
available=$(($(wc -l <"$csv") - 1))
((available >= n)) || { echo "run.sh: $csv has $available rows, not $n" >&2; exit 1; }

out=$work/out
for ((run = 1; run <= runs; ++run)); do
  status=0
  /usr/bin/time -f '%e %M %U %S' -o "$work/time.txt" \
    "$here/print.sh" "$here/thermal-label.glabels" "$csv" "$n" "$out" || status=$?
  # GNU time puts "Command exited with non-zero status" before its figures.
  read -r wall peak_kb user system < <(tail -n 1 "$work/time.txt")
  cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
  echo "run $run: status=$status wall_s=$wall peak_rss_mb=$((peak_kb / 1024)) cpu_s=$cpu"
done

# What was printed: the pages of every PDF, and the first label's barcode as a scanner reads it.
mapfile -d '' pdfs < <(find "$out" -name '*.pdf' -print0 | sort -z)
pages=0
for pdf in "${pdfs[@]}"; do
  count=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
  pages=$((pages + ${count:-0}))
done
barcode=
if ((${#pdfs[@]})); then
  pdftoppm -r 203 -gray -png -f 1 -l 1 -singlefile "${pdfs[0]}" "$work/page1"
  barcode=$(zbarimg --nodbus -q --raw "$work/page1.png" | sed -n 1p) || true
fi
column=$(sed -n 1p "$csv" | tr ',' '\n' | grep -n -x '运单号' | cut -d: -f1)
echo "rows=$n pages=$pages files=${#pdfs[@]} barcode=${barcode:-none} (row 1: $(sed -n 2p "$csv" | cut -d, -f"$column"))"
