-- The Kelvaro database file data.mdb: three address books, every column text.
-- Rows are identified by SQLite's implicit rowid, which never shows in a listing.
PRAGMA journal_mode = DELETE;

CREATE TABLE outr (
  "姓名" TEXT, "城市" TEXT, "寄件单位" TEXT, "邮编" TEXT, "地址" TEXT, "手机" TEXT,
  "电话" TEXT, "签名" TEXT, "备注" TEXT, "年" TEXT, "月" TEXT, "日" TEXT
);

CREATE TABLE inr (
  "姓名" TEXT, "城市" TEXT, "收件单位" TEXT, "邮编" TEXT, "地址" TEXT, "手机" TEXT,
  "电话" TEXT, "内件品名" TEXT, "数量" TEXT, "运单号" TEXT, "备注" TEXT
);

CREATE TABLE excel (
  "姓名" TEXT, "城市" TEXT, "收件单位" TEXT, "邮编" TEXT, "地址" TEXT, "手机" TEXT,
  "电话" TEXT, "内件品名" TEXT, "数量" TEXT, "运单号" TEXT, "备注" TEXT
);
