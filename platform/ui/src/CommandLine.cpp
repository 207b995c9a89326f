/*
 * Turns raw arguments into a CommandLine result through Qt's parser. The declared options are
 * registered first, then the arguments are parsed, and either the error fields or the given and
 * positional values are filled, not both. On failure, the helpers work out which argument as typed
 * caused the error.
 */
#include "CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include "Internal.h"

namespace ui {

namespace {

// The argument quoted in the parser's own message: "Missing value after '--osc'."
std::string QuotedArgument(const QString& message) {
    // Searching from both ends keeps a quote inside the argument; without a quoted part the whole
    // message is returned.
    const int first = message.indexOf(QLatin1Char('\''));
    const int last = message.lastIndexOf(QLatin1Char('\''));
    if (first < 0 || last <= first) return S(message);
    return S(message.mid(first + 1, last - first - 1));
}

// The argument as typed that holds one of the unknown names: "--bogus=1" gives "--bogus",
// "-xq" gives "-xq".
std::string UnknownArgument(const QStringList& arguments, const QStringList& unknown) {
    // Starts after the program name and stops at "--", since what follows is positional. When
    // nothing matches, the first unknown name gets "--" in front.
    for (int k = 1; k < arguments.size(); ++k) {
        const QString& argument = arguments[k];
        if (argument == QLatin1String("--")) break;
        if (argument.startsWith(QLatin1String("--"))) {
            const QString name = argument.mid(2).section(QLatin1Char('='), 0, 0);
            if (unknown.contains(name)) return S(argument.section(QLatin1Char('='), 0, 0));
        } else if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            for (const QString& name : unknown)
                if (name.size() == 1 && argument.mid(1).contains(name)) return S(argument);
        }
    }
    return unknown.isEmpty() ? std::string() : "--" + S(unknown.first());
}

}  // namespace

std::string CommandLine::Value(const std::string& name) const {
    // The last occurrence wins: values "1" then "2" give "2". An empty result can also mean an
    // option that takes no value.
    const auto found = given.find(name);
    if (found == given.end() || found->second.empty()) return std::string();
    return found->second.back();
}

CommandLine ParseCommandLine(const std::vector<CommandLineOption>& options,
                             const std::vector<std::string>& arguments) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    for (const CommandLineOption& option : options) {
        QStringList names;
        for (const std::string& name : option.names) names << QString::fromUtf8(name.c_str());
        QCommandLineOption declared(names);
        // A non-empty value name is what makes Qt expect a value.
        if (option.takesValue) declared.setValueName(QStringLiteral("value"));
        parser.addOption(declared);
    }
    QStringList list;
    for (const std::string& argument : arguments)
        list << QString::fromLocal8Bit(argument.data(), qsizetype(argument.size()));
    // The parser takes the first entry as the program name.
    if (list.isEmpty()) list << QStringLiteral("program");

    CommandLine result;
    // parse() reports failure to the caller, where process() would end the program.
    if (!parser.parse(list)) {
        const QString message = parser.errorText();
        if (!parser.unknownOptionNames().isEmpty()) {
            result.error = CommandLine::Error::UnknownOption;
            result.errorSubject = UnknownArgument(list, parser.unknownOptionNames());
        } else if (message.startsWith(QLatin1String("Missing value"))) {
            // Only the message text tells these errors apart, so the match relies on Qt's English
            // wording.
            result.error = CommandLine::Error::MissingValue;
            result.errorSubject = QuotedArgument(message);
        } else if (message.startsWith(QLatin1String("Unexpected value"))) {
            result.error = CommandLine::Error::UnexpectedValue;
            result.errorSubject = QuotedArgument(message);
        } else {
            result.error = CommandLine::Error::Other;
            result.errorSubject = S(message);
        }
        return result;
    }
    for (const CommandLineOption& option : options) {
        const QString first = QString::fromUtf8(option.names.front().c_str());
        if (!parser.isSet(first)) continue;
        // Indexing creates the entry even for a flag, whose empty list marks it as given; aliases
        // share the first name as key.
        std::vector<std::string>& values = result.given[option.names.front()];
        if (option.takesValue)
            for (const QString& value : parser.values(first)) values.push_back(S(value));
    }
    for (const QString& argument : parser.positionalArguments())
        result.positional.push_back(S(argument));
    return result;
}

}  // namespace ui
