#!/usr/bin/env bash
# Writes the seeds of the database fuzz target into fuzz/corpus/database/ with the sqlite3
# shell: small files (512-byte pages) that are good, bad in each way the structure check
# knows, and half-written. Run again only to change the seeds; they are committed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out="$here/corpus/database"
schema="$here/../schema/data.sql"
mkdir -p "$out"
rm -f "$out"/*.mdb "$out"/*.bin
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

make() { # NAME SQL...: the schema on 512-byte pages, then the statements
  local name=$1; shift
  { echo "PRAGMA page_size=512;"; cat "$schema"; printf '%s\n' "$@"; } | sqlite3 "$tmp/$name.mdb" > /dev/null
  cp "$tmp/$name.mdb" "$out/$name.mdb"
}

make empty
make rows \
  "INSERT INTO outr (姓名, 城市, 年, 月, 日) VALUES ('寄件人', '北京', '2024', '05', '01');" \
  "INSERT INTO inr (姓名, 手机, 备注) VALUES ('张三', '13812345678', '含	制表符'), ('王五', NULL, char(0));" \
  "INSERT INTO excel (姓名, 运单号) VALUES ('导入', 'YT1234567890');"
make view-book "DROP TABLE inr;" \
  "CREATE VIEW inr AS SELECT * FROM excel;"
make without-rowid "DROP TABLE excel;" \
  "CREATE TABLE excel (姓名 TEXT PRIMARY KEY, 城市, 收件单位, 邮编, 地址, 手机, 电话, 内件品名, 数量, 运单号, 备注) WITHOUT ROWID;"
make trigger "CREATE TRIGGER log AFTER INSERT ON inr BEGIN UPDATE inr SET 备注 = 'x' WHERE rowid = new.rowid; END;"
make index-and-extra-column "ALTER TABLE inr ADD COLUMN 序号 INTEGER;" \
  "CREATE INDEX byphone ON inr (手机);" \
  "INSERT INTO inr (姓名, 手机, 序号) VALUES ('李四', '13900000000', 7);"
make missing-column "ALTER TABLE outr DROP COLUMN 签名;"
# What the start-up opens but a restore refuses: numbers in a book, constraints, a unique index.
make integer-column "DROP TABLE inr;" \
  "CREATE TABLE inr (姓名 TEXT, 城市 TEXT, 收件单位 TEXT, 邮编 INTEGER, 地址 TEXT, 手机 TEXT, 电话 TEXT, 内件品名 TEXT, 数量 TEXT, 运单号 NUMERIC, 备注 TEXT);" \
  "INSERT INTO inr (姓名, 邮编, 运单号) VALUES ('张三', '010000', '12345678901234567890');"
make constraints "ALTER TABLE outr ADD COLUMN 来源 TEXT DEFAULT '网店';" \
  "DROP TABLE excel;" \
  "CREATE TABLE excel (姓名 TEXT NOT NULL, 城市 TEXT COLLATE NOCASE, 收件单位 TEXT, 邮编 TEXT CHECK (length(邮编) = 6), 地址 TEXT, 手机 TEXT UNIQUE, 电话 TEXT, 内件品名 TEXT, 数量 TEXT, 运单号 TEXT REFERENCES outr(姓名), 备注 TEXT);"
make indexes "CREATE UNIQUE INDEX 手机唯一 ON inr (手机);" \
  "CREATE INDEX 地址小写 ON excel (lower(地址)) WHERE 地址 IS NOT NULL;"
make wal "PRAGMA journal_mode=WAL;"
# Half a file, and a file that is not a database at all.
head -c 1024 "$out/rows.mdb" > "$out/truncated.mdb"
printf '姓名,城市\n张三,北京\n' > "$out/text.bin"
ls -l "$out"

# The inputs that hung the target before the structure check and the statement limit:
# regression cases, fed to the target by the fuzz_regressions_database test.
reg="$here/../tests/fuzz-regressions/database"
mkdir -p "$reg"
endless="WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c)"
make view-never-ends "DROP TABLE inr;" \
  "CREATE VIEW inr AS $endless SELECT x AS 姓名, '' AS 城市, '' AS 收件单位, '' AS 邮编, '' AS 地址, '' AS 手机, '' AS 电话, '' AS 内件品名, '' AS 数量, '' AS 运单号, '' AS 备注 FROM c;"
mv "$out/view-never-ends.mdb" "$reg/"
make trigger-never-ends \
  "CREATE TRIGGER spin AFTER INSERT ON inr BEGIN SELECT count(*) FROM ($endless SELECT x FROM c); END;"
mv "$out/trigger-never-ends.mdb" "$reg/"
ls -l "$reg"
