#!/usr/bin/env bash
# One whole print of the label benchmark's peer: the first N rows of CSV (keys on line 1)
# through glabels-3-batch on DOCUMENT, into PDFs in OUTDIR. run.sh times this script.
#   MODE=chunked (default): CHUNK-row pieces (default 250), JOBS of them at a time (default 2),
#     one PDF each. glabels-3-batch copies its whole merge list for every page it prints, so
#     one run over 10,000 rows takes time in the square of N; 250-row pieces keep it linear.
#   MODE=whole: one glabels-3-batch over all N rows, one PDF (to see that growth).
# usage: print.sh DOCUMENT CSV N OUTDIR
set -euo pipefail
document=${1:?usage: print.sh DOCUMENT CSV N OUTDIR}
csv=${2:?usage: print.sh DOCUMENT CSV N OUTDIR}
n=${3:?usage: print.sh DOCUMENT CSV N OUTDIR}
out=${4:?usage: print.sh DOCUMENT CSV N OUTDIR}
mode=${MODE:-chunked}
chunk=${CHUNK:-250}
jobs=${JOBS:-2}

rm -rf "$out"
mkdir -p "$out"
case "$mode" in
whole)
  head -n "$((n + 1))" "$csv" >"$out/rows.csv"
  glabels-3-batch -i "$out/rows.csv" -o "$out/labels.pdf" "$document" >/dev/null
  ;;
chunked)
  # Every piece starts with the keys line; pieces are numbered so that their PDFs sort in
  # the rows' order.
  header=$(head -n 1 "$csv")
  # shellcheck disable=SC2016 # split's filter expands HEADER and FILE itself
  tail -n +2 "$csv" | head -n "$n" |
    HEADER=$header split -l "$chunk" -d -a 5 --additional-suffix=.csv \
      --filter='{ printf "%s\n" "$HEADER"; cat; } >"$FILE"' - "$out/rows-"
  # glabels-3-batch names each file it reads on stdout; its warnings go to stderr.
  # shellcheck disable=SC2016 # expanded by the sh that xargs starts
  find "$out" -name 'rows-*.csv' -print0 | sort -z |
    xargs -0 -n 1 -P "$jobs" sh -c 'glabels-3-batch -i "$1" -o "${1%.csv}.pdf" "$0" >/dev/null' "$document"
  ;;
*)
  echo "print.sh: MODE is chunked or whole, not $mode" >&2
  exit 2
  ;;
esac
