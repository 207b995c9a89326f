// The profile store over text in memory: how lines are read, looked up, changed and
// written back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProfileFile.h"

namespace {

// Each text gets a store of its own, so nothing from an earlier load can show in the result.
std::string WrittenAfterLoading(const std::string& text) {
    CProfileFile store(4);
    store.LoadFromText(text);
    return store.WrittenText();
}

}  // namespace

// Loading splits lines into headers and key=value entries, and writing gives each line CR LF and
// puts = after a key that is not empty. A round trip is therefore not byte for byte: "word" comes
// back as "word=". Order, blanks and empty lines are kept.
TEST(ProfileFileText, WritesBackEveryLineItRead) {
    struct Case {
        const char* what;
        // A std::string, because one case holds a zero byte at which a char pointer's text would
        // end. Its length of 8 counts that byte too.
        std::string input;
        std::string written;
    } cases[] = {
        {"empty file", "", ""},
        {"LF ends a line, a CR before it is dropped", "[s]\nk=v\r\nx=y\n", "[s]\r\nk=v\r\nx=y\r\n"},
        {"the last line needs no line end", "[s]\r\nk=v", "[s]\r\nk=v\r\n"},
        {"a CR that ends no line stays", "a=1\rb\r\r\nc=\r", "a=1\rb\r\r\nc=\r\r\n"},
        {"entries before the first header come first, headerless", "h=1\r\n[s]\r\nk=v\r\n",
         "h=1\r\n[s]\r\nk=v\r\n"},
        {"blank lines stay blank lines", "\r\n[s]\r\n\r\nk=v\r\n\r\n",
         "\r\n[s]\r\n\r\nk=v\r\n\r\n"},
        {"a line without = gains one", "; note\r\n[s]\r\nword\r\n", "; note=\r\n[s]\r\nword=\r\n"},
        {"later = belong to the value", "k=v=w==\r\n", "k=v=w==\r\n"},
        {"an empty key is written as its bare value", "=bare\r\n==x\r\n", "bare\r\n=x\r\n"},
        {"a header alone stays a header alone", "[a]\r\n[b]\r\nk=v\r\n[c]",
         "[a]\r\n[b]\r\nk=v\r\n[c]\r\n"},
        {"[] opens a nameless section written without header", "[a]\r\n1=x\r\n[]\r\n2=y\r\n",
         "[a]\r\n1=x\r\n2=y\r\n"},
        {"names keep blanks and brackets", "[ a b ]\r\n[[x]]\r\n[]]\r\n",
         "[ a b ]\r\n[[x]]\r\n[]]\r\n"},
        {"a blank before [ makes an entry", " [s]\r\n", " [s]=\r\n"},
        {"[ alone is an entry", "[\r\n]\r\n[x\r\n", "[=\r\n]=\r\n[x=\r\n"},
        {"a header ends at its last character", "[s] \r\n[s];c\r\n", "[s] =\r\n[s];c=\r\n"},
        {"nothing is trimmed", "  k  =  v  \r\n", "  k  =  v  \r\n"},
        {"bytes are kept as they are", std::string("k=\xc3\xa9\0z\r\n", 8),
         std::string("k=\xc3\xa9\0z\r\n", 8)},
        {"a UTF-8 byte-order mark first is kept first, apart from the first line",
         "\xEF\xBB\xBF[s]\nk=v\n", "\xEF\xBB\xBF[s]\r\nk=v\r\n"},
        {"a byte-order mark alone stays alone", "\xEF\xBB\xBF", "\xEF\xBB\xBF"},
        {"a byte-order mark further on is text", "k=v\n\xEF\xBB\xBF[s]\n",
         "k=v\r\n\xEF\xBB\xBF[s]=\r\n"},
        {"half a mark is text", "\xEF\xBB[s]\n", "\xEF\xBB[s]=\r\n"},
    };
    // The written text can read differently when loaded again: "==x" has an empty key and the
    // value "=x", is written as "=x", and would then give the value "x".
    for (const Case& c : cases) EXPECT_EQ(WrittenAfterLoading(c.input), c.written) << c.what;
}

TEST(ProfileFileText, AByteOrderMarkHidesNoHeaderNorKey) {
    CProfileFile store(4);
    store.LoadFromText("\xEF\xBB\xBF[Articulation 0]\r\nMame=Auriculaire1\r\n");
    // If the three bytes of the mark stayed before the [, the line would be an entry and not a
    // header, and the lookup would answer none.
    EXPECT_EQ(store.GetValue("Articulation 0", "Mame", "none"), "Auriculaire1");
    store.LoadFromText("\xEF\xBB\xBFh=1\r\n");  // in the head, the first key
    EXPECT_EQ(store.GetValue("", "h", "none"), "1");
    store.LoadFromText("[s]\r\nk=v\r\n");  // a later text without a mark gets none
    // The mark belongs to the text loaded last. Each load replaces the whole content, so neither
    // the mark nor the key h remains.
    EXPECT_EQ(store.WrittenText(), "[s]\r\nk=v\r\n");
}

TEST(ProfileFileText, LinesOfAMegabyteAreReadWhole) {
    const std::string value(1024 * 1024, 'v');
    const std::string key(1024 * 1024 + 3, 'k');
    // The key has 1048579 bytes and the values 1048576, so a fixed line buffer of a megabyte would
    // cut them. The second entry shows that reading goes on at the right place after a long line,
    // even where the text has no final line end.
    const std::string text = "[s]\n" + key + "=" + value + "\n" + "last=" + value;
    CProfileFile store(4);
    store.LoadFromText(text);
    EXPECT_EQ(store.GetValue("s", key, "none"), value);
    EXPECT_EQ(store.GetValue("s", "last", "none"), value);
    EXPECT_EQ(store.WrittenText(), "[s]\r\n" + key + "=" + value + "\r\nlast=" + value + "\r\n");
}

// GetValue takes the first section whose name matches and in it the last entry with the key, so AN
// gives 7 and not the 99 of the later section. The value is then cut at its last semicolon:
// "a;b;c" gives "a;b", and "x ;note" gives "x " with its blank.
TEST(ProfileFileText, LooksUpValues) {
    const std::string text =
        "h=head\r\n"
        "[Articulation 0]\r\n"
        "Mame = x\r\n"
        "AN=3\r\n"
        "AN=7\r\n"
        "Note=a;b;c\r\n"
        "Spaced=x ;note\r\n"
        "Bare\r\n"
        "Empty=\r\n"
        "[ARTICULATION 1]\r\n"
        "mame=Index1\r\n"
        "[Articulation 0]\r\n"
        "AN=99\r\n"
        "Second=only here\r\n"
        "[]\r\n"
        "nameless=n\r\n"
        "[Accentué]\r\n"
        "Clé=é\r\n";
    struct Case {
        const char* section;
        const char* key;
        const char* defaultValue;
        // Applies to section names and keys alike.
        bool ignoreCase;
        const char* expected;
    } cases[] = {
        {"", "h", "d", true, "head"},                // the head has the empty name
        {"Articulation 0", "Mame", "d", true, "d"},  // "Mame " is another key
        {"Articulation 0", "Mame ", "d", true, " x"},
        {"Articulation 0", "AN", "d", true, "7"},      // the last of two
        {"Articulation 0", "Second", "d", true, "d"},  // only the first of two sections
        {"Articulation 0", "Note", "d", true, "a;b"},
        {"Articulation 0", "Spaced", "d", true, "x "},
        {"Articulation 0", "Bare", "d", true, ""},
        {"Articulation 0", "Empty", "d", true, ""},
        {"Articulation 0", "Missing", "x;y", true, "x;y"},  // the default is never cut
        {"Articulation 9", "AN", "", true, ""},
        {"articulation 1", "MAME", "d", true, "Index1"},
        {"Articulation 1", "Mame", "d", true, "Index1"},
        {"Articulation 1", "Mame", "d", false, "d"},
        {"ARTICULATION 1", "mame", "d", false, "Index1"},
        {"articulation 0", "an", "d", false, "d"},
        {"Accentué", "Clé", "d", true, "é"},
        {"ACCENTUé", "CLé", "d", true, "é"},
        {"ACCENTUÉ", "Clé", "d", true, "d"},  // only ASCII letters fold
        {"", "nameless", "d", true, "d"},     // "[]" is a section of its own, after the head
    };
    for (const Case& c : cases) {
        // A new store per case, since the way of comparing is set by the load.
        CProfileFile store(4);
        store.LoadFromText(text, c.ignoreCase);
        EXPECT_EQ(store.GetValue(c.section, c.key, c.defaultValue), c.expected)
            << "[" << c.section << "] " << c.key << (c.ignoreCase ? "" : " exact case");
    }
}

TEST(ProfileFileText, AnEmptyStoreAnswersDefaults) {
    CProfileFile store(4);
    // An empty key is a key like others, so the store must hold no head entry that would answer
    // here.
    EXPECT_EQ(store.GetValue("", "", "d"), "d");
    EXPECT_EQ(store.GetValue("Articulation 0", "Mame", "d;e"), "d;e");
    EXPECT_EQ(store.WrittenText(), "");
    store.LoadFromText("");
    EXPECT_EQ(store.GetValue("", "", "d"), "d");
    EXPECT_FALSE(store.IsModified());
}

TEST(ProfileFileText, SetsValuesInPlaceOrAppendsThem) {
    // Section A appears twice and its key k twice in the first one, so the cases show which entry
    // a change reaches. SetValue picks the one GetValue reads: the last k of the first A.
    const std::string text =
        "h=1\r\n"
        "[A]\r\n"
        "k=old\r\n"
        "; comment\r\n"
        "k=later\r\n"
        "\r\n"
        "[B]\r\n"
        "[A]\r\n"
        "k=second section\r\n";
    struct Op {
        const char* section;
        const char* key;
        const char* value;
    };
    struct Case {
        const char* what;
        std::vector<Op> ops;
        // False does not mean that the text is unchanged: when case is ignored, setting LATER over
        // later stores the new letters but leaves the flag down.
        bool modified;
        std::string written;
    } cases[] = {
        {"the later of two keys is replaced",
         {{"A", "k", "new"}},
         true,
         "h=1\r\n[A]\r\nk=old\r\n; comment=\r\nk=new\r\n\r\n[B]\r\n[A]\r\nk=second section\r\n"},
        {"a key is appended after the section's entries, blank line included",
         {{"B", "n", "1"}, {"A", "n", "2"}},
         true,
         "h=1\r\n[A]\r\nk=old\r\n; comment=\r\nk=later\r\n\r\nn=2\r\n[B]\r\nn=1\r\n[A]\r\n"
         "k=second section\r\n"},
        {"a section is added after all sections read",
         {{"C", "x", "y"}, {"D", "", "bare"}},
         true,
         "h=1\r\n[A]\r\nk=old\r\n; comment=\r\nk=later\r\n\r\n[B]\r\n[A]\r\nk=second section\r\n"
         "[C]\r\nx=y\r\n[D]\r\nbare\r\n"},
        {"the same value changes nothing",
         {{"A", "k", "later"}, {"", "h", "1"}},
         false,
         "h=1\r\n[A]\r\nk=old\r\n; comment=\r\nk=later\r\n\r\n[B]\r\n[A]\r\nk=second section\r\n"},
        {"a change of letter case alone is not a change",
         {{"a", "K", "LATER"}},
         false,
         "h=1\r\n[A]\r\nk=old\r\n; comment=\r\nk=LATER\r\n\r\n[B]\r\n[A]\r\nk=second section\r\n"},
        {"the head takes new entries too",
         {{"", "g", "2"}},
         true,
         "h=1\r\ng=2\r\n[A]\r\nk=old\r\n; comment=\r\nk=later\r\n\r\n[B]\r\n[A]\r\n"
         "k=second section\r\n"},
    };
    for (const Case& c : cases) {
        CProfileFile store(4);
        store.LoadFromText(text);
        // The steps run in order on one store, so the case with C and D also shows that new
        // sections stand in the order they were set.
        for (const Op& op : c.ops) store.SetValue(op.section, op.key, op.value);
        EXPECT_EQ(store.IsModified(), c.modified) << c.what;
        EXPECT_EQ(store.WrittenText(), c.written) << c.what;
        for (const Op& op : c.ops) {
            // The value set for D has an empty key. It is written as a bare line, yet still found
            // under that key.
            EXPECT_EQ(store.GetValue(op.section, op.key, "?"), op.value) << c.what;
        }
    }
}

TEST(ProfileFileText, ExactComparisonSeesLetterCase) {
    CProfileFile store(4);
    store.LoadFromText("[A]\r\nk=v\r\n", false);
    store.SetValue("A", "k", "V");
    EXPECT_TRUE(store.IsModified());
    // With exact comparison a is not A, so a new section is added at the end and the V set before
    // stays.
    store.SetValue("a", "k", "1");
    EXPECT_EQ(store.WrittenText(), "[A]\r\nk=V\r\n[a]\r\nk=1\r\n");
}

TEST(ProfileFileText, GrowsPastAnyNumberOfSections) {
    // The step given to the constructor is no limit. Even zero or a negative step has to leave
    // room for the 40 sections loaded and the 20 set afterwards.
    for (int growStep : {4, 1, 0, -3}) {
        CProfileFile store(growStep);
        std::string text;
        for (int i = 0; i < 40; ++i)
            text += "[S" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
        store.LoadFromText(text);
        for (int i = 40; i < 60; ++i)
            store.SetValue("S" + std::to_string(i), "k", std::to_string(i));
        // All sections are looked up after the last one is added, so one that was lost or mixed up
        // while growing would show.
        for (int i = 0; i < 60; ++i) {
            EXPECT_EQ(store.GetValue("S" + std::to_string(i), "k", ""), std::to_string(i))
                << "grow step " << growStep;
        }
    }
}

TEST(ProfileFileText, SetValueWithoutALoadedFileHoldsTheValues) {
    CProfileFile store(4);
    // The section and its key are created on a store that has loaded nothing.
    store.SetValue("A", "k", "v");
    EXPECT_TRUE(store.IsModified());
    EXPECT_EQ(store.GetValue("A", "k", ""), "v");
    EXPECT_EQ(store.WrittenText(), "[A]\r\nk=v\r\n");
    // No file behind it: nothing written, and said so.
    EXPECT_EQ(store.Write(false), "");
    // Write returned an empty text although it failed, so a caller has to ask the status to learn
    // that nothing was saved.
    EXPECT_FALSE(store.Status().ok());
}

TEST(ProfileFileText, ClearForgetsSectionsAndTheChange) {
    CProfileFile store(4);
    store.LoadFromText("[A]\r\nk=v\r\n");
    store.SetValue("A", "k", "w");
    // The flag goes down together with the sections, so the change to w is forgotten and not left
    // waiting to be written.
    store.Clear();
    EXPECT_FALSE(store.IsModified());
    EXPECT_EQ(store.GetValue("A", "k", "d"), "d");
    EXPECT_EQ(store.WrittenText(), "");
}
