// libManovis exports Hand and SetAxe with C linkage, and nothing else of its own.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "Manovis.h"

namespace {

TEST(ManovisExports, OnlyHandAndSetAxe) {
    const std::string command = std::string("nm -D --defined-only ") + MANOVIS_PATH;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream fields(line);
        std::string address, kind, name;
        fields >> address >> kind >> name;
        if (!name.empty()) names.insert(name);
    }
    ASSERT_EQ(pclose(pipe), 0);
    // The linker's own markers of the data segment come with every shared library.
    for (const char* marker : {"_edata", "_end", "__bss_start"}) names.erase(marker);
    EXPECT_EQ(names, (std::set<std::string>{"Hand", "SetAxe"}));
}

TEST(ManovisExports, ResolveByTheirCNames) {
    // Never closed: the viewer's state lives as long as the process, as in the program.
    void* library = dlopen(MANOVIS_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_NE(dlsym(library, "Hand"), nullptr);
    EXPECT_NE(dlsym(library, "SetAxe"), nullptr);
    // Called before Hand, with no model, SetAxe leaves everything alone.
    auto setAxe = reinterpret_cast<void (*)(float*)>(dlsym(library, "SetAxe"));
    float angles[15] = {1, 2, 3};
    setAxe(angles);
    setAxe(nullptr);
    EXPECT_EQ(angles[0], 1);
    // The header declares what the library exports.
    void (*hand)(void) = &Hand;
    void (*axe)(float*) = &SetAxe;
    EXPECT_NE(reinterpret_cast<void*>(hand), nullptr);
    EXPECT_NE(reinterpret_cast<void*>(axe), nullptr);
}

}  // namespace
