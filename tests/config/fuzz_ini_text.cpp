// Fuzz target of the INI reader: any bytes give either entries or one malformed line
// within the text, and a well formed text reads the same once its entries are written
// back in a plain form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "IniText.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const platform::IniDocument d = platform::ParseIni(text);
    int lines = 1;
    for (char c : text) lines += c == '\n';
    if (!d.ok()) {
        Require(d.entries.empty() && d.errorLine >= 1 && d.errorLine <= lines &&
                !d.errorReason.empty());
        return 0;
    }
    std::string again;
    std::string section;
    int previousLine = 0;
    for (const platform::IniEntry& e : d.entries) {
        Require(!e.key.empty() && !e.section.empty() && e.line > previousLine && e.line <= lines);
        Require(e.key.find('=') == std::string::npos);
        Require(e.key.find('\n') == std::string::npos && e.value.find('\n') == std::string::npos);
        previousLine = e.line;
        if (e.section != section) again += "[" + e.section + "]\n";
        section = e.section;
        again += e.key + "=" + e.value + "\n";
    }
    const platform::IniDocument reread = platform::ParseIni(again);
    Require(reread.ok() && reread.entries.size() == d.entries.size());
    for (size_t i = 0; i < d.entries.size(); ++i) {
        Require(reread.entries[i].section == d.entries[i].section);
        Require(reread.entries[i].key == d.entries[i].key);
        Require(reread.entries[i].value == d.entries[i].value);
        Require(d.Find(d.entries[i].section, d.entries[i].key) != nullptr);
    }
    return 0;
}
