// A thread that yields its cores: it and the threads it starts later, never the others.
#include <gtest/gtest.h>

#include <thread>

#include "ThreadPriority.h"

namespace {

TEST(ThreadPriority, TheThreadAndItsLaterThreadsYieldTheOthersDoNot) {
    bool self = false, child = false, before = true;
    std::thread([&] {
        before = platform::CallingThreadYieldsCores();
        ASSERT_TRUE(platform::YieldCoresToOtherThreads());
        self = platform::CallingThreadYieldsCores();
        std::thread([&] { child = platform::CallingThreadYieldsCores(); }).join();
    }).join();
    EXPECT_FALSE(before);
    EXPECT_TRUE(self);
    EXPECT_TRUE(child) << "the renderer's threads, started by the viewer's, yield too";
    EXPECT_FALSE(platform::CallingThreadYieldsCores()) << "the caller's own thread is untouched";
}

}  // namespace
