// libTactilink.so exports the four names of the link and nothing else of ours.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace {

// Names the toolchain adds on its own (reserved, beginning with "__", and the
// linker's section markers).
bool IsToolchainName(const std::string& name) {
    static const std::set<std::string> markers = {"_init", "_fini", "_edata", "_end", "_etext"};
    return name.rfind("__", 0) == 0 || markers.count(name) > 0;
}

TEST(LinkExports, OnlyTheFourNamesWithCLinkage) {
    const std::string command = "nm -D --defined-only '" TACTILINK_LIBRARY "'";
    FILE* nm = popen(command.c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> ours;
    std::map<std::string, char> kinds;
    char line[1024];
    int lines = 0;
    while (std::fgets(line, sizeof line, nm) != nullptr) {
        ++lines;
        char type = 0;
        char name[900];
        if (std::sscanf(line, "%*s %c %899s", &type, name) != 2) continue;
        if (IsToolchainName(name)) continue;
        ours.insert(name);
        kinds[name] = type;
    }
    ASSERT_EQ(pclose(nm), 0);
    ASSERT_GT(lines, 0);
    EXPECT_EQ(ours, (std::set<std::string>{"AN", "AN_ext", "OpenTactilink", "ReadTactilink"}));
    // Functions in text, the arrays as data (zero-initialised or not).
    EXPECT_EQ(kinds["OpenTactilink"], 'T');
    EXPECT_EQ(kinds["ReadTactilink"], 'T');
    EXPECT_TRUE(kinds["AN"] == 'B' || kinds["AN"] == 'D');
    EXPECT_TRUE(kinds["AN_ext"] == 'B' || kinds["AN_ext"] == 'D');
}

}  // namespace
