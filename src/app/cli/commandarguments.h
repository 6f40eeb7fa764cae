#pragma once

#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace kelvaro::cli {

// An option of a command and what follows it.
struct Option {
    enum class Takes { Nothing, Value, TwoValues };
    QString name; // one letter is written -o, more --name
    Takes takes = Takes::Nothing;
};

// The arguments after a command's name, read by QCommandLineParser. Qt's parser speaks
// English (and its process() exits by itself), so what is wrong is said here in the
// program's words: the constructor throws UsageError for an option the command does not
// have, a missing value, a value given to a switch, an option given twice, or an operand
// too many or too few. A value is the next argument whatever it looks like (`--shift-x -5`,
// `--search 备注 -`); `--` ends the options.
class CommandArguments {
public:
    // operandName: what the command's one operand is (文件, 名称), which may not be empty;
    // no name: the command takes none.
    CommandArguments(const QStringList& arguments, const QList<Option>& options, const QString& operandName = {});

    bool isSet(const QString& option) const;
    std::optional<QString> value(const QString& option) const;
    std::optional<std::pair<QString, QString>> values(const QString& option) const;
    QString operand() const;

private:
    // An argument that Qt reads as an option: which one (none: it is unknown), as written
    // (--row, -o, or the whole argument when unknown), and whether the value came with it
    // (--row=2, -ofile).
    struct OptionWord {
        qsizetype at;
        const Option* option;
        QString written;
        bool valueAttached;
    };

    const Option* find(const QString& name) const;
    // The options among the arguments, up to `--`, their values skipped as Qt skips them.
    QList<OptionWord> optionWords(const QStringList& arguments) const;
    QStringList spellOutPairs(const QStringList& arguments) const;
    QString whyNotParsed(const QStringList& arguments) const;
    void checkCounts() const;

    QList<Option> m_options;
    QCommandLineParser m_parser;
};

// An option as it is written: -o, --template.
QString dashed(const QString& name);

} // namespace kelvaro::cli
