/*
 * Turns INI text into a flat list of entries, each carrying its own copy of the section name.
 * ParseIni walks the text once through views of the caller's bytes and copies only what it stores;
 * the first bad line replaces everything gathered so far with an error document. Find then
 * searches the list, so a section may be opened several times in the text and its keys still
 * belong together.
 */
#include "IniText.h"

namespace platform {
namespace {

// A stray CR (a line ended CR CR LF) counts as a blank, so it never ends a value.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Only A to Z change, so the result does not depend on the locale and UTF-8 bytes pass untouched:
// « É » and « é » stay different names.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

IniDocument Malformed(int line, const char* reason) {
    IniDocument document;
    document.errorLine = line;
    document.errorReason = reason;
    return document;
}

}  // namespace

const IniEntry* IniDocument::Find(std::string_view section, std::string_view key) const {
    // The pointer returned leads into entries, so it must not be used once the document is gone or
    // the vector has changed.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (SameName(it->section, section) && SameName(it->key, key)) return &*it;
    return nullptr;
}

IniDocument ParseIni(std::string_view text) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());

    IniDocument document;
    std::string section;
    bool inSection = false;
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        // Tested before comments are skipped, so a NUL inside a comment is refused too.
        if (line.find('\0') != std::string_view::npos)
            return Malformed(lineNumber, "octet nul dans la ligne");
        line = Trim(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;

        if (line.front() == '[') {
            const size_t close = line.find(']');
            // The first ']' must also be the last character: in "[a]b]" it is at 2 while the line
            // ends at 4, so the header is refused.
            if (close == std::string_view::npos || close != line.size() - 1)
                return Malformed(lineNumber, "en-tête de section mal fermé (« [nom] » attendu)");
            const std::string_view name = Trim(line.substr(1, close - 1));
            if (name.empty()) return Malformed(lineNumber, "nom de section vide");
            if (name.find('[') != std::string_view::npos)
                return Malformed(lineNumber, "en-tête de section mal fermé (« [nom] » attendu)");
            section = std::string(name);
            inSection = true;
            continue;
        }

        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return Malformed(lineNumber,
                             "ligne qui n'est ni vide, ni un commentaire, ni une [section], "
                             "ni une clé=valeur");
        const std::string_view key = Trim(line.substr(0, equals));
        if (key.empty()) return Malformed(lineNumber, "clé vide avant « = »");
        if (!inSection) return Malformed(lineNumber, "clé=valeur avant toute [section]");
        // Only the first '=' splits: "a = b=c" gives key "a" and value "b=c", and "a=" gives an
        // empty value, which is accepted.
        document.entries.push_back(
            {section, std::string(key), std::string(Trim(line.substr(equals + 1))), lineNumber});
    }
    return document;
}

}  // namespace platform
