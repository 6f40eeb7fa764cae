/*
 * Builds the benchmark books. createDatabase makes a new SQLite file from the schema, and
 * fillRecipients then inserts rows from a seeded RecipientGenerator into one table inside a single
 * transaction. bindCell turns the generator's null cells into NULL. Each row comes from the seed,
 * the row's index and a fixed order of draws, so the same seed and row count always give the same
 * book.
 */
#include "bookdata.h"

#include "books/sqlite/connection.h"
#include "books/sqlite/error.h"
#include "books/sqlite/statement.h"
#include "books/sqlite/transaction.h"

#include <QFile>
#include <QStringList>


namespace kelvaro::bench {

namespace {

const QStringList kSurnames = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马", "朱", "胡",
                               "郭", "何", "高", "林", "罗", "郑", "梁", "谢", "宋", "唐", "许", "韩", "冯", "邓", "曹"};
const QStringList kGiven = {"伟", "芳", "娜", "秀英", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "娟",
                            "涛", "明", "超", "秀兰", "霞", "平", "刚", "桂英", "建华", "晓东", "志强", "海燕", "婷婷"};
const QStringList kCities = {"北京", "上海", "广州", "深圳", "杭州", "南京", "成都", "武汉", "西安", "重庆",
                             "天津", "苏州", "长沙", "郑州", "青岛", "宁波", "厦门", "合肥", "昆明", "沈阳"};
const QStringList kRoads = {"人民路", "中山路", "解放路", "建设路", "和平路", "新华路", "文化路", "胜利路", "朝阳路", "长江路"};
const QStringList kCompanies = {"贸易有限公司", "电子商务有限公司", "科技有限公司", "服装店", "文具店", "食品商行"};
const QStringList kGoods = {"衣服", "书籍", "茶叶", "手机配件", "化妆品", "零食", "文件", "鞋子", "玩具", "电子产品"};

} // namespace

bool createDatabase(const QString& path)
{
    QFile schema(QStringLiteral(KELVARO_SCHEMA_FILE));
    // An empty file is an empty database to SQLite, which never creates one for the program.
    QFile file(path);
    // NewOnly makes the open fail when the path already exists, so an existing file is never
    // overwritten and the call returns false.
    if (!schema.open(QIODevice::ReadOnly) || !file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    file.close();
    bool ok = true;
    try {
        sqlite::Connection db(path, sqlite::Connection::Access::ReadWrite);
        // The schema is cut at every ';'. Lines starting with "--" are dropped, and pieces left
        // empty, such as the text after the last ';', are skipped.
        for (const QString& statement : QString::fromUtf8(schema.readAll()).split(QLatin1Char(';'))) {
            QString sql;
            for (const QString& line : statement.split(QLatin1Char('\n')))
                if (!line.trimmed().startsWith(QLatin1String("--")))
                    sql += line + QLatin1Char('\n');
            if (sql.trimmed().isEmpty())
                continue;
            // A failing statement only clears ok, and the remaining statements still run. A
            // failure to open the connection returns false at once.
            try {
                db.execute(sql);
            } catch (const sqlite::Error&) {
                ok = false;
            }
        }
    } catch (const sqlite::Error&) {
        return false;
    }
    return ok;
}

void bindCell(sqlite::Statement& statement, int index, const QString& cell)
{
    // A cell the generator leaves null is stored as NULL, as it always was.
    if (cell.isNull())
        statement.bindNull(index);
    else
        statement.bind(index, cell);
}

RecipientGenerator::RecipientGenerator(unsigned seed, WaybillStyle waybills)
    : random_(seed)
    , waybills_(waybills)
{
}

QStringList RecipientGenerator::columns()
{
    return {QStringLiteral("姓名"), QStringLiteral("城市"),     QStringLiteral("收件单位"), QStringLiteral("邮编"),
            QStringLiteral("地址"), QStringLiteral("手机"),     QStringLiteral("电话"),     QStringLiteral("内件品名"),
            QStringLiteral("数量"), QStringLiteral("运单号"), QStringLiteral("备注")};
}

QStringList RecipientGenerator::next()
{
    // The draws stay in this order: the other benchmarks' books are the same from run to run.
    std::mt19937& random = random_;
    const auto pick = [&random](const QStringList& list) {
        // The index is the draw modulo the list size. For example, a draw of 65 over the 30
        // surnames picks index 5.
        return list[static_cast<int>(random() % static_cast<unsigned>(list.size()))];
    };
    const auto digits = [&random](int count) {
        QString s;
        for (int i = 0; i < count; ++i)
            s += QChar(u'0' + static_cast<char16_t>(random() % 10));
        return s;
    };
    static const QStringList prefixes = {"13", "15", "18", "17"};
    // The index counts rows per generator and sets the optional columns. The company is null when
    // i is a multiple of 3, the telephone is set only when i is a multiple of 4, and the remark
    // only when i is a multiple of 5.
    const int i = index_++;
    QStringList row;
    row.reserve(11);
    const QString city = pick(kCities);
    row << pick(kSurnames) + pick(kGiven);
    row << city;
    row << (i % 3 ? city + pick(kCompanies) : QString());
    row << digits(6);
    // The house number runs from 1 to 999, the building from 1 to 30 and the room from 101 to
    // 2100.
    row << city + QStringLiteral("市") + pick(kRoads) + QString::number(random() % 999 + 1) + QStringLiteral("号") +
               QString::number(random() % 30 + 1) + QStringLiteral("栋") + QString::number(random() % 2000 + 101) +
               QStringLiteral("室");
    // A two-digit prefix plus nine digits gives eleven digits.
    row << pick(prefixes) + digits(9);
    row << (i % 4 ? QString() : QStringLiteral("0571-") + digits(8));
    row << pick(kGoods);
    row << QString::number(random() % 5 + 1);
    if (waybills_ == WaybillStyle::Lettered) {
        row << QStringLiteral("YT") + digits(10);
    } else {
        // No leading zero: a spreadsheet that takes the number for a number keeps it whole.
        const int length = 12 + static_cast<int>(random() % 4);
        // The length is 12 to 15. For example, a draw of 2 gives 14: one digit from 1 to 9
        // followed by 13 digits.
        const QString first(QChar(u'1' + static_cast<char16_t>(random() % 9)));
        row << first + digits(length - 1);
    }
    row << (i % 5 ? QString() : QStringLiteral("工作日送货"));
    return row;
}

void fillRecipients(const QString& databasePath, int rows, unsigned seed, const QString& table)
{
    RecipientGenerator generator(seed);
    try {
        sqlite::Connection db(databasePath, sqlite::Connection::Access::ReadWrite);
        sqlite::Transaction transaction(db);
        // The table name goes straight into the SQL, so the table must take eleven values.
        sqlite::Statement insert(db, QStringLiteral("INSERT INTO %1 VALUES (?,?,?,?,?,?,?,?,?,?,?)").arg(table));
        for (int i = 0; i < rows; ++i) {
            int index = 0;
            for (const QString& cell : generator.next())
                bindCell(insert, ++index, cell);
            insert.step();
        }
        transaction.commit();
    } catch (const sqlite::Error& e) {
        // Any SQLite error ends the process, so the transaction is never committed.
        qFatal("fill: %s", qPrintable(e.message()));
    }
}

} // namespace kelvaro::bench
