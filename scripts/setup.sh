#!/usr/bin/env bash
# Set-up shared by the run and test commands: install the Debian packages that are missing,
# build into BUILD_DIR, and put an empty data.mdb beside the program if there is none.
# Usage: scripts/setup.sh BUILD_DIR [extra cmake options...]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:?usage: setup.sh BUILD_DIR [cmake options]}
shift

"$here/scripts/install-packages.sh" "$here/scripts/packages.txt"

cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build_dir" --parallel

# The program never creates its database: the set-up does, once, and never over an existing one.
if [[ ! -e "$build_dir/data.mdb" ]]; then
  sqlite3 "$build_dir/data.mdb" < "$here/schema/data.sql" > /dev/null
  echo "Created an empty database: $build_dir/data.mdb"
fi
