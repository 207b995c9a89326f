// Where the software OpenGL rasterises: in the drawing thread on two cores or fewer, as Mesa
// chooses on more, and always as the user set it.
#include <gtest/gtest.h>

#include "SoftwareRendering.h"

namespace {

TEST(SoftwareRendering, TwoCoresOrFewerDrawInTheDrawingThreadUnlessTheUserChose) {
    const struct {
        int cores;
        const char* current;
        const char* expected;
    } cases[] = {
        {1, nullptr, "0"}, {2, nullptr, "0"}, {3, nullptr, ""},
        {16, nullptr, ""}, {0, nullptr, ""},  // the cores could not be read: Mesa's default
        {2, "4", ""},                         // the user's choice stays, on few cores too
        {2, "", ""},                          // set, even empty
        {8, "0", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::RasteriserThreadsFor(c.cores, c.current), c.expected)
            << c.cores << " cores, LP_NUM_THREADS " << (c.current ? c.current : "unset");
    }
}

}  // namespace
