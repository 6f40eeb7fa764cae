#include "commandarguments.h"
#include "clitexts.h"
#include "commandline.h"

namespace kelvaro::cli {

QString dashed(const QString& name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

CommandArguments::CommandArguments(const QStringList& arguments, const QList<Option>& options, const QString& operandName)
    : m_options(options)
{
    for (const Option& option : options) {
        // A value name is what tells Qt that an option takes a value; no help text is ever shown.
        m_parser.addOption(option.takes == Option::Takes::Nothing
                               ? QCommandLineOption(option.name)
                               : QCommandLineOption(option.name, QString(), QStringLiteral("value")));
    }
    // parse() skips the program's name, which a command never sees.
    if (!m_parser.parse(QStringList{QString()} + spellOutPairs(arguments)))
        throw UsageError{whyNotParsed(arguments)};
    checkCounts();
    const QStringList operands = m_parser.positionalArguments();
    const qsizetype wanted = operandName.isEmpty() ? 0 : 1;
    if (operands.size() > wanted)
        throw UsageError{clitexts::extraArgument(operands[wanted])};
    if (wanted == 1 && (operands.isEmpty() || operands[0].isEmpty()))
        throw UsageError{clitexts::missingOperand(operandName)};
}

bool CommandArguments::isSet(const QString& option) const
{
    return m_parser.isSet(option);
}

std::optional<QString> CommandArguments::value(const QString& option) const
{
    if (!m_parser.isSet(option))
        return std::nullopt;
    return m_parser.value(option);
}

std::optional<std::pair<QString, QString>> CommandArguments::values(const QString& option) const
{
    const QStringList given = m_parser.values(option);
    if (given.size() != 2)
        return std::nullopt;
    return std::pair{given[0], given[1]};
}

QString CommandArguments::operand() const
{
    return m_parser.positionalArguments().value(0);
}

const Option* CommandArguments::find(const QString& name) const
{
    for (const Option& option : m_options)
        if (option.name == name)
            return &option;
    return nullptr;
}

QList<CommandArguments::OptionWord> CommandArguments::optionWords(const QStringList& arguments) const
{
    QList<OptionWord> words;
    for (qsizetype i = 0; i < arguments.size() && arguments[i] != QLatin1String("--"); ++i) {
        const QString& argument = arguments[i];
        if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-"))
            continue; // an operand
        OptionWord word{i, nullptr, argument, false};
        if (argument.startsWith(QLatin1String("--"))) {
            // --name or --name=value
            const qsizetype assign = argument.indexOf(QLatin1Char('='));
            word.written = assign < 0 ? argument : argument.left(assign);
            word.option = find(word.written.mid(2));
            word.valueAttached = assign >= 0;
        } else {
            // Qt reads -ofile and -o=file as -o with its value.
            word.option = find(argument.mid(1, 1));
            if (word.option)
                word.written = argument.left(2);
            word.valueAttached = argument.size() > 2;
        }
        words.append(word);
        // Qt takes the next arguments as the values, whatever they look like.
        if (word.option && !word.valueAttached)
            i += word.option->takes == Option::Takes::TwoValues ? 2 : word.option->takes == Option::Takes::Value ? 1 : 0;
    }
    return words;
}

QStringList CommandArguments::spellOutPairs(const QStringList& arguments) const
{
    // Qt gives an option one value: an option of two goes to it once for each, so that
    // --search 列名 文字 reads as --search 列名 --search 文字 and the text is taken as it is.
    QStringList spelled = arguments;
    const QList<OptionWord> words = optionWords(arguments);
    for (auto word = words.crbegin(); word != words.crend(); ++word) {
        if (word->option && word->option->takes == Option::Takes::TwoValues && !word->valueAttached &&
            word->at + 2 < arguments.size())
            spelled.insert(word->at + 2, arguments[word->at]);
    }
    return spelled;
}

QString CommandArguments::whyNotParsed(const QStringList& arguments) const
{
    const QList<OptionWord> words = optionWords(arguments);
    for (const OptionWord& word : words) {
        if (!word.option)
            return clitexts::unknownOption(word.written);
    }
    // A value is missing only after the last argument, as any other would have been taken.
    const QStringList found = m_parser.optionNames();
    for (const Option& option : m_options) {
        if (option.takes != Option::Takes::Nothing && found.count(option.name) > m_parser.values(option.name).size())
            return option.takes == Option::Takes::Value ? clitexts::missingValue(dashed(option.name))
                                                        : clitexts::missingValues(dashed(option.name));
    }
    // What is left for Qt to refuse: a switch written with a value (--batch=1).
    for (const OptionWord& word : words) {
        if (word.option->takes == Option::Takes::Nothing && word.valueAttached)
            return clitexts::valueOfSwitch(word.written);
    }
    const QStringList unknown = m_parser.unknownOptionNames();
    return unknown.isEmpty() ? clitexts::unreadableOptions() : clitexts::unknownOption(dashed(unknown.constFirst()));
}

void CommandArguments::checkCounts() const
{
    const QStringList found = m_parser.optionNames();
    for (const Option& option : m_options) {
        const qsizetype given = option.takes == Option::Takes::Nothing ? found.count(option.name) : m_parser.values(option.name).size();
        const qsizetype once = option.takes == Option::Takes::TwoValues ? 2 : 1;
        if (given > once)
            throw UsageError{clitexts::repeatedOption(dashed(option.name))};
        // Only a pair can be short here (--search 列名 at the end, or --search=列名).
        if (given > 0 && given < once)
            throw UsageError{clitexts::missingValues(dashed(option.name))};
    }
}

} // namespace kelvaro::cli
