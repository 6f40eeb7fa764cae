#!/usr/bin/python3
"""Writes the benchmark's workbooks of realistic recipients with programs we did not write:
    make_workbooks.py recipients.xls 65535      (xlwt)
    make_workbooks.py recipients.xlsx 100000    (openpyxl, write-only mode)
Sheet1 holds the eleven titles and one recipient a row: Chinese names, cities, companies,
addresses, mobile numbers stored as numbers, post codes, contents, quantities, waybill
numbers as long digit text, remarks; deterministic."""
import random
import sys

SURNAMES = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤"
GIVEN = "伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超秀兰霞平刚桂英华建国建华志强晓明海燕丽娟文博子涵梓萱浩然宇轩欣怡"
CITIES = [("北京", "100000", "朝阳区建国路"), ("上海", "200000", "浦东新区世纪大道"), ("广州", "510000", "天河区天河路"),
          ("深圳", "518000", "南山区科技园南路"), ("杭州", "310000", "西湖区文三路"), ("成都", "610000", "武侯区人民南路"),
          ("武汉", "430000", "洪山区珞喻路"), ("南京", "210000", "鼓楼区中山北路"), ("西安", "710000", "雁塔区长安南路"),
          ("重庆", "400000", "渝中区解放碑民族路"), ("天津", "300000", "和平区南京路"), ("苏州", "215000", "工业园区星湖街")]
COMPANIES = ["", "", "", "科技有限公司", "贸易商行", "电子商务有限公司", "文化传媒工作室", "服装店", "茶叶专卖店"]
GOODS = ["茶叶", "衣服", "书籍", "手机壳", "化妆品", "零食", "玩具", "鞋子", "数据线", "保温杯"]
TITLES = ["姓名", "城市", "收件单位", "邮编", "地址", "手机", "电话", "内件品名", "数量", "运单号", "备注"]


def rows(count):
    rnd = random.Random(20261212)
    for i in range(count):
        city, code, street = rnd.choice(CITIES)
        name = rnd.choice(SURNAMES) + "".join(rnd.choice(GIVEN) for _ in range(rnd.randint(1, 2)))
        company = rnd.choice(COMPANIES)
        yield [name, city, (city + company) if company else None, code,
               "%s%d号%d栋%d室" % (street, rnd.randint(1, 999), rnd.randint(1, 30), rnd.randint(101, 2505)),
               rnd.choice([13, 15, 17, 18, 19]) * 10 ** 9 + rnd.randint(0, 10 ** 9 - 1),
               "0%d-%d" % (rnd.randint(10, 999), rnd.randint(20000000, 89999999)) if rnd.random() < 0.2 else None,
               rnd.choice(GOODS), rnd.randint(1, 5), "%013d" % (7700000000000 + i),
               "请尽快发货" if rnd.random() < 0.1 else None]


def main():
    path, count = sys.argv[1], int(sys.argv[2])
    if path.endswith(".xls"):
        import xlwt
        book = xlwt.Workbook(encoding="utf-8")
        sheet = book.add_sheet("Sheet1")
        for c, t in enumerate(TITLES):
            sheet.write(0, c, t)
        for r, row in enumerate(rows(count), start=1):
            for c, v in enumerate(row):
                if v is not None:
                    sheet.write(r, c, v)
        book.save(path)
    else:
        import openpyxl
        book = openpyxl.Workbook(write_only=True)
        sheet = book.create_sheet("Sheet1")
        sheet.append(TITLES)
        for row in rows(count):
            sheet.append(row)
        book.save(path)


if __name__ == "__main__":
    main()
