#include "menutree.h"

namespace kelvaro {

namespace {

MenuLeaf leaf(const char* caption, int number, const char* windowCaption, const char* m1, const char* m2, const char* m5,
              const char* m6)
{
    return {QString::fromUtf8(caption), number, QString::fromUtf8(windowCaption),
            {QString::fromLatin1(m1), QString::fromLatin1(m2), QString::fromLatin1(m5), QString::fromLatin1(m6)}};
}

// A courier with one template: the entry itself opens it, and the window takes its caption.
CourierEntry plain(const char* caption, int number, const char* m1, const char* m2, const char* m5, const char* m6)
{
    return {QString::fromUtf8(caption), {}, {leaf(caption, number, caption, m1, m2, m5, m6)}};
}

CourierEntry submenu(const char* caption, const char* m1, const char* m2, const char* m5, const char* m6,
                     std::vector<MenuLeaf> leaves)
{
    return {QString::fromUtf8(caption),
            {QString::fromLatin1(m1), QString::fromLatin1(m2), QString::fromLatin1(m5), QString::fromLatin1(m6)},
            std::move(leaves)};
}

std::vector<CourierEntry> buildTree()
{
    // Columns of item names: PopupMenu1 / PopupMenu2 / PopupMenu5 / PopupMenu6.
    return {
        plain("EMS快递单模板", 1, "EMS1", "EMS3", "EMS2", "EMS4"),
        submenu("申通快递单模板", "N54", "N56", "N55", "N57",
                {leaf("模板一", 14, "申通快递单模板", "N98", "N107", "N103", "N111"),
                 leaf("模板二", 2, "申通快递单模板", "N99", "N108", "N104", "N112"),
                 leaf("模板三", 36, "申通快递单模板", "N190", "N191", "N192", "N193")}),
        plain("天天快递单模板", 3, "N8", "N29", "N18", "N40"),
        submenu("韵达快递单模板", "N58", "N59", "N60", "N61",
                {leaf("模板一", 15, "韵达快递单模板", "N7", "N28", "N17", "N39"),
                 leaf("模板二", 4, "韵达快递单模板", "N100", "N109", "N105", "N113"),
                 leaf("模板三", 27, "韵达快递单模板", "N123", "N125", "N124", "N126"),
                 leaf("模板四", 34, "韵达快递单模板", "N180", "N181", "N182", "N183")}),
        plain("国通快递单模板", 5, "N10", "N31", "N20", "N42"),
        plain("汇通快递单模板", 6, "N11", "N32", "N21", "N43"),
        plain("CCES快递单模板", 7, "CCES1", "CCES3", "CCES2", "CCES4"),
        submenu("速尔快递单模板", "N12", "N33", "N22", "N44",
                {leaf("模板一", 8, "速尔快递单模板", "N115", "N117", "N119", "N121"),
                 leaf("模板二", 26, "速尔快递单模板", "N116", "N118", "N120", "N122")}),
        submenu("顺丰快递单模板", "N62", "N63", "N64", "N65",
                {leaf("模板一", 16, "顺丰快递单模板", "N9", "N30", "N19", "N41"),
                 leaf("模板二", 9, "顺丰快递单模板", "N101", "N110", "N106", "N114"),
                 leaf("模板三", 18, "顺丰快递单模板", "N102", "N34", "N23", "N45"),
                 leaf("模板四", 22, "顺丰快递单模板", "N70", "N72", "N71", "N73"),
                 leaf("模板五", 32, "顺丰快递单模板", "N151", "N152", "N153", "N154")}),
        submenu("中通快递单模板", "N13", "N35", "N24", "N46",
                {leaf("模板一", 10, "中通快递单模板", "N127", "N129", "N131", "N133"),
                 leaf("模板二", 28, "中通快递单模板", "N128", "N130", "N132", "N134")}),
        plain("圆通快递单模板", 11, "N14", "N36", "N25", "N47"),
        plain("宅急送快递单模板", 12, "N15", "N37", "N26", "N48"),
        // The first 德邦 template is captioned as the freight service it was made for.
        submenu("德邦快递单模板", "N16", "N38", "N27", "N49",
                {leaf("模板一", 13, "德邦物流模板", "N143", "N145", "N147", "N149"),
                 leaf("模板二", 31, "德邦快递单模板", "N144", "N146", "N148", "N150"),
                 leaf("模板三", 35, "德邦快递单模板", "N184", "N185", "N186", "N187")}),
        plain("全一快递单模板", 17, "N66", "N68", "N67", "N69"),
        plain("能达快递单模板", 19, "N74", "N76", "N75", "N77"),
        plain("信丰物流模板", 20, "N78", "N80", "N79", "N81"),
        plain("联昊通快递单模板", 21, "N82", "N84", "N83", "N85"),
        plain("增益快递单模板", 23, "N90", "N94", "N92", "N96"),
        plain("安捷快递单模板", 24, "N91", "N95", "N93", "N97"),
        plain("快捷快递单模板", 25, "N86", "N88", "N87", "N89"),
        plain("龙邦物流模板", 29, "N135", "N136", "N137", "N138"),
        plain("全峰快递单模板", 30, "N139", "N140", "N141", "N142"),
        plain("优速快递单模板", 33, "N155", "N156", "N157", "N158"),
    };
}

} // namespace

const std::vector<CourierEntry>& templateMenuTree()
{
    static const std::vector<CourierEntry> tree = buildTree();
    return tree;
}

QString menuObjectName(TemplateMenu menu)
{
    switch (menu) {
    case TemplateMenu::SingleRecipient: return QStringLiteral("PopupMenu1");
    case TemplateMenu::BatchRecipient: return QStringLiteral("PopupMenu2");
    case TemplateMenu::SingleImport: return QStringLiteral("PopupMenu5");
    case TemplateMenu::BatchImport: return QStringLiteral("PopupMenu6");
    }
    return {};
}

} // namespace kelvaro
