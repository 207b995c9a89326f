// The INI reader on memory: what a well formed text holds, and where a malformed one
// is caught.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IniText.h"

using platform::IniDocument;
using platform::IniEntry;
using platform::ParseIni;

namespace {

// Runs ParseIni on texts held in memory, so no case touches the disk. Tables of texts drive the
// first two tests: a well formed text is judged by its entries flattened into one string, a
// malformed one by the line and the reason it reports. Each flattened entry carries its line
// number, section, key and value, so one comparison also catches a wrong order, a lost entry or a
// miscounted line. The last test looks entries up through Find instead.
std::string Entries(const IniDocument& d) {
    std::string out;
    for (const IniEntry& e : d.entries)
        out += std::to_string(e.line) + ":[" + e.section + "]" + e.key + "=" + e.value + "|";
    return out;
}

struct WellFormed {
    const char* what;
    std::string text;
    const char* entries;
};

// A key keeps the section of the last header above it, and its value runs from the first '=' to
// the line end: "k==v=w" gives key "k" and value "=v=w".
TEST(IniText, WellFormedTextsGiveTheirEntries) {
    const WellFormed cases[] = {
        {"empty", "", ""},
        {"blank lines and comments only", "\n   \n\t\n; comment\n# comment\n  ; indented\n", ""},
        {"a section and two keys", "[ports]\nCOM1=/dev/ttyUSB0\nCOM2=/dev/ttyUSB1\n",
         "2:[ports]COM1=/dev/ttyUSB0|3:[ports]COM2=/dev/ttyUSB1|"},
        {"blanks around names and values are dropped, inside they stay",
         "  [ my ports ]  \n\t COM1 \t=  /dev/serial/by-id/usb-X Y  \n",
         "2:[my ports]COM1=/dev/serial/by-id/usb-X Y|"},
        {"an empty value", "[ports]\nCOM1=\n", "2:[ports]COM1=|"},
        {"only the first '=' splits", "[a]\nk==v=w\n", "2:[a]k==v=w|"},
        {"CR LF line ends", "[ports]\r\nCOM1=/dev/a\r\n\r\n", "2:[ports]COM1=/dev/a|"},
        {"no line end after the last line", "[ports]\nCOM1=/dev/a", "2:[ports]COM1=/dev/a|"},
        {"a byte order mark", "\xEF\xBB\xBF[ports]\nCOM1=/dev/a\n", "2:[ports]COM1=/dev/a|"},
        {"values taken as written: quotes, ';' and '#' stay",
         "[a]\nk=\"x\" ; not a comment # nor this\n", "2:[a]k=\"x\" ; not a comment # nor this|"},
        {"other sections and keys are kept for other settings",
         "[osc]\nhost=127.0.0.1\n[ports]\nCOM1=/dev/a\nspeed=9600\n",
         "2:[osc]host=127.0.0.1|4:[ports]COM1=/dev/a|5:[ports]speed=9600|"},
        {"bytes that are not UTF-8 stay as they are", "[a]\nk=/dev/\xFF\xFE\n",
         "2:[a]k=/dev/\xFF\xFE|"},
    };
    for (const WellFormed& c : cases) {
        const IniDocument d = ParseIni(c.text);
        // Two rows expect no entries, which is also what a malformed text gives; this check tells
        // the two apart.
        EXPECT_TRUE(d.ok()) << c.what << ": line " << d.errorLine << " " << d.errorReason;
        EXPECT_EQ(Entries(d), c.entries) << c.what;
    }
}

// The text is a std::string so that a row can hold a NUL byte by giving its length. Those 20 bytes
// are 8 for the header line, 11 for "COM1=/dev/a" and the NUL itself.
struct Malformed {
    const char* what;
    std::string text;
    int line;
    const char* reason;
};

TEST(IniText, AMalformedLineMakesTheWholeTextMalformedThere) {
    const char* kNeither =
        "ligne qui n'est ni vide, ni un commentaire, ni une [section], ni une clé=valeur";
    // Given to a line that opens with '[' but is not exactly one bracketed name, even when only a
    // comment follows the bracket.
    const char* kBracket = "en-tête de section mal fermé (« [nom] » attendu)";
    const Malformed cases[] = {
        {"a line of text", "[ports]\nCOM1=/dev/a\nhello\n", 3, kNeither},
        {"a path without a key", "[ports]\n/dev/ttyUSB0\n", 2, kNeither},
        {"an unclosed section", "[ports\nCOM1=/dev/a\n", 1, kBracket},
        {"text after the section", "[ports] x\n", 1, kBracket},
        {"a comment after the section", "[ports] ; x\n", 1, kBracket},
        {"two closing brackets", "[ports]]\n", 1, kBracket},
        {"a bracket inside", "[[ports]\n", 1, kBracket},
        {"an empty section name", "\n[  ]\n", 2, "nom de section vide"},
        {"an empty key", "[ports]\n = /dev/a\n", 2, "clé vide avant « = »"},
        {"a key before any section", "; ports\nCOM1=/dev/a\n[ports]\n", 2,
         "clé=valeur avant toute [section]"},
        {"a NUL byte", std::string("[ports]\nCOM1=/dev/a\0b\n", 20), 2, "octet nul dans la ligne"},
        {"the first bad line counts", "[a]\nx\ny\n", 2, kNeither},
        {"counted with CR LF ends", "[a]\r\nk=v\r\n\r\nbad\r\n", 4, kNeither},
        {"a bad last line without an end", "[a]\nk=v\nbad", 3, kNeither},
    };
    for (const Malformed& c : cases) {
        const IniDocument d = ParseIni(c.text);
        EXPECT_FALSE(d.ok()) << c.what;
        EXPECT_EQ(d.errorLine, c.line) << c.what;
        EXPECT_EQ(d.errorReason, c.reason) << c.what;
        // The values of a malformed text are never used: it holds none.
        EXPECT_TRUE(d.entries.empty()) << c.what;
    }
}

TEST(IniText, FindIgnoresAsciiCaseAndTheLastEntryWins) {
    const IniDocument d = ParseIni(
        "[Ports]\nCOM1=/dev/first\ncom1=/dev/second\nCOM2=/dev/b\n[other]\nCOM2=/dev/other\n"
        "[PORTS]\nCom2=/dev/last\n");
    ASSERT_TRUE(d.ok());
    const platform::IniEntry* com1 = d.Find("ports", "COM1");
    ASSERT_NE(com1, nullptr);
    EXPECT_EQ(com1->value, "/dev/second");
    // The line number shows that Find returned the second entry itself, not the first with its
    // value replaced.
    EXPECT_EQ(com1->line, 3);
    ASSERT_NE(d.Find("ports", "COM2"), nullptr);
    EXPECT_EQ(d.Find("ports", "COM2")->value, "/dev/last");
    EXPECT_EQ(d.Find("other", "com2")->value, "/dev/other");
    EXPECT_EQ(d.Find("ports", "COM3"), nullptr);
    // Names match whole: neither the shortened section here nor the shortened key below finds
    // anything.
    EXPECT_EQ(d.Find("port", "COM1"), nullptr);
    EXPECT_EQ(d.Find("ports", "COM"), nullptr);
}

}  // namespace
