#!/usr/bin/python3
"""Writes the seeds of the labelpdf fuzz target into fuzz/corpus/labelpdf/.

The input format is described in fuzztext.h and labelpdf.cpp: a byte of options, then rows
of columns, the sender first, FE between columns, FF between rows. Run again only to change
the seeds; they are committed.
"""
import pathlib

OUT = pathlib.Path(__file__).resolve().parent / "corpus" / "labelpdf"
C, R = b"\xfe", b"\xff"
BATCH, IMPORT_BOOK, RAW_BYTES = 1, 2, 4


def u(text):
    return text.encode("utf-8", "surrogatepass")


def row(*columns):
    return C.join(c if isinstance(c, bytes) else u(c) for c in columns)


def recipient(name, city, address, goods):
    return row(name, city, "13812345678", address, goods, "3", '易碎 "fragile"', "771234567890")


def seed(name, options, *rows):
    (OUT / f"{name}.bin").write_bytes(bytes([options]) + R.join(rows))


SENDER = row("王小明", "13900001111", '浙江省杭州市西湖区文三路 100% "正品" 店', "王小明 Sign")


def script(number, index):
    return b"\xf8" + bytes([number]) + index.to_bytes(2, "big")


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    for old in OUT.glob("*.bin"):
        old.unlink()
    seed("chinese", 0, SENDER, recipient("欧阳秀英", "深圳", "广东省深圳市南山区科技园 Building 7, Room 1203", "衬衫 T-shirt"))
    seed("empty-books", 0)
    seed("sender-alone", BATCH, SENDER)
    seed("no-face-scripts", 0, SENDER,
         recipient("नई दिल्ली ঢাকা", "சென்னை", "කොළඹ ភ្នំពេញ ਅੰਮ੍ਰਿਤਸਰ കൊച്ചി హైదరాబాద్", "ܐܪܡܝܐ މާލެ"))
    seed("batch-mixed", BATCH, SENDER,
         recipient("张三", "北京", "北京市朝阳区建国路88号 (东门)", "书"),
         recipient("Rajesh नई दिल्ली", "กรุงเทพ", "ལྷ་ས ရန်ကုန် 📦😀👍🏽", "مرحبا שלום"),
         recipient("Anna\nLi", "", "路径\t制表符\n第二行\r\n", "\x00"))
    seed("import-batch", BATCH | IMPORT_BOOK, SENDER,
         recipient("李四", "上海", "上海市浦东新区世纪大道1号", "文件"),
         recipient("ঢাকা", "", "ঢাকা", "ঢাকা"))
    # Characters of many scripts (F8), unassigned (F9) and private-use (FA) code points, lone
    # surrogates (FB), any code point (FC) and repeats (FD).
    seed("escapes", 0, SENDER, row(
        b"".join(script(n, i) for n, i in [(0, 5), (9, 1), (10, 5), (20, 9), (40, 1), (80, 2), (120, 256), (160, 3), (200, 7)]),
        b"\xf9\x00\x10\x00\xf9\x05\x00\x00",
        b"\xfa\x00\x00\x07\xfa\x01\x00\x00",
        b"a\xfb\x00\x10b\xfb\x04\x00",
        b"\xfc\x00\xd8\x00\xfc\x10\xff\xfd\xfc\x01\xf6\x00",
        b"x\xfd\x20",
        script(9, 0) + b"\xfd\x80",
        "771234567890"))
    seed("long-texts", BATCH, SENDER,
         row(u("长") + b"\xfd\xff", script(9, 1) + b"\xfd\xff", "13812345678", u("नई दिल्ली ") + b"\xfd\xff\xfd\xff", b"W\xfd\xff"),
         row(b"\xfa\x00\x00\x01\xfd\xff", "", "", b"\xf9\x00\x00\x01\xfd\xff"))
    # Bytes another program may have stored as text: overlong and cut UTF-8, an encoded
    # surrogate, a lone continuation byte, a code point past U+10FFFF, a NUL.
    seed("raw-bytes", RAW_BYTES,
         row(b"\xc0\x80\xed\xa0\x80\x80abc\x00def", "139"),
         row(b"\xe4\xb8", b"\xf4\x90\x80\x80", "x", b"\xed\xb0\x80\xed\xa0\x80"),
         row(u("नई"), b"\x80\x80"))
    seed("bidi-and-marks", 0, SENDER,
         recipient("\u202eRLO\u202c עברית", "\u0301\u0301e\u0308", "\u200d\u200c\u2066isolate\u2069 \ufeff",
                   "\U0001F468\u200d\U0001F469\u200d\U0001F467"))


if __name__ == "__main__":
    main()
