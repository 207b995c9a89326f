// The profile store's parser over arbitrary bytes. Besides not crashing, the written
// form must be what a line-by-line reading of the input gives, and reading that
// written form back must give the same again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ProfileFile.h"

namespace {

// The written form worked out line by line, independently of the store: headers with a
// name stay, "[]" disappears, an entry with an empty key becomes its bare value, a line
// without "=" gains one; a UTF-8 byte-order mark at the very start stays first, apart
// from the first line.
std::string ExpectedWrittenForm(std::string_view text) {
    std::string out;
    size_t start = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        out = "\xEF\xBB\xBF";
        start = 3;
    }
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line =
            end == std::string_view::npos ? text.substr(start) : text.substr(start, end - start);
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        start = end == std::string_view::npos ? text.size() : end + 1;
        const bool header = line.size() >= 2 && line.front() == '[' && line.back() == ']';
        if (header) {
            if (line.size() > 2) out.append(line).append("\r\n");
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == 0) {
            out.append(line.substr(1));
        } else {
            out.append(line);
            if (equals == std::string_view::npos && !line.empty()) out += '=';
        }
        out += "\r\n";
    }
    return out;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    CProfileFile store(4);
    store.LoadFromText(input);
    const std::string written = store.WrittenText();
    Check(written == ExpectedWrittenForm(input));
    const size_t mark = written.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    Check(written.size() == mark || written.compare(written.size() - 2, 2, "\r\n") == 0);

    CProfileFile reread(1);
    reread.LoadFromText(written);
    Check(reread.WrittenText() == ExpectedWrittenForm(written));

    // Lookups answer from the parsed store, and a value set is read back (cut at ";").
    (void)store.GetValue("Articulation 0", "Mame", "");
    Check(store.GetValue("\x01missing section\x02", "Mame", "d;x") == "d;x");
    store.SetValue("Articulation 0", "Mame", "a;b;c");
    Check(store.GetValue("Articulation 0", "Mame", "") == "a;b");
    Check(store.GetValue("ARTICULATION 0", "mame", "") == "a;b");
    return 0;
}
