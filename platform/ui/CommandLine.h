// The program's command line, read by the toolkit's own parser: long options with their
// value after a blank or '=' (--osc HOST:PORT, --osc=HOST:PORT), short ones (-h), "--"
// ending the options. Works before the application object exists and needs no display.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace ui {

struct CommandLineOption {
    std::vector<std::string> names;  // without dashes: {"h", "help"}; one letter is short
    bool takesValue = false;
};

struct CommandLine {
    enum class Error { None, UnknownOption, MissingValue, UnexpectedValue, Other };
    Error error = Error::None;
    // The argument at fault, as typed ("--bogus", "-x", "--osc"); for Other, the toolkit's
    // own description.
    std::string errorSubject;
    // The options given, by their first name, with their values in order (none for a
    // switch).
    std::map<std::string, std::vector<std::string>> given;
    std::vector<std::string> positional;

    bool IsSet(const std::string& name) const { return given.count(name) != 0; }
    // The last value given for name, or empty.
    std::string Value(const std::string& name) const;
};

// arguments: the whole argv, the program's name first (local encoding, returned in UTF-8).
CommandLine ParseCommandLine(const std::vector<CommandLineOption>& options,
                             const std::vector<std::string>& arguments);

}  // namespace ui
