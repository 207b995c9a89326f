// A small INI reader over bytes: [section] headers, key = value lines, blank lines and
// comments (";" or "#" first on the line). Read only; nothing here writes a file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct IniEntry {
    std::string section;  // as written between the brackets, blanks around it removed
    std::string key;      // blanks around it removed
    std::string value;    // everything after the first '=', blanks around it removed
    int line = 0;         // 1 for the first line
};

// What a text holds. A malformed text holds no entry at all: its settings are the
// defaults, and errorLine / errorReason say where and why.
struct IniDocument {
    std::vector<IniEntry> entries;  // in the order of the text
    int errorLine = 0;              // 0 when the text is well formed
    std::string errorReason;        // French, e.g. "clé vide avant « = »"

    bool ok() const { return errorLine == 0; }
    // The last entry of key in section, names compared without regard to ASCII case (as
    // the INI files of the original platform); null when there is none.
    const IniEntry* Find(std::string_view section, std::string_view key) const;
};

// Parses an INI text. Lines end with LF or CR LF; a UTF-8 byte order mark at the start is
// skipped. Well formed lines are: blank; a comment; "[name]" with a name that is not
// empty; "key = value" with a key that is not empty, after a section header. Anything
// else (a line without '=', a bracket left open or text after it, a key before any
// section, a NUL byte) makes the whole text malformed at its first such line. Sections
// and keys nobody asks for are kept as they are, for the settings of other features.
// Values are taken as written: no quotes, escapes or trailing comments are interpreted.
IniDocument ParseIni(std::string_view text);

}  // namespace platform
