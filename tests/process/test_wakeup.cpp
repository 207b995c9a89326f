// The viewer loop's sleep: ended by another thread's Wake or by input on a descriptor,
// never lost when the Wake comes first.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Wakeup.h"

namespace {

using Clock = std::chrono::steady_clock;

// Long enough never to pass on a loaded machine by itself: a Wait that returns before it
// was woken (not by the time running out).
constexpr int kLongMs = 20000;

TEST(Wakeup, AWakeFromAnotherThreadEndsTheSleep) {
    platform::Wakeup wakeup;
    std::atomic<bool> woken{false};
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        woken.store(true);
        wakeup.Wake();
    });
    const auto start = Clock::now();
    wakeup.Wait(-1, kLongMs);
    EXPECT_TRUE(woken.load());
    // Ended by the Wake, not by the time running out.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kLongMs / 2));
    waker.join();
}

TEST(Wakeup, AWakeBeforeTheSleepIsNotLostAndManyMergeIntoOne) {
    platform::Wakeup wakeup;
    for (int i = 0; i < 5; ++i) wakeup.Wake();
    const auto start = Clock::now();
    wakeup.Wait(-1, kLongMs);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kLongMs / 2));
    // The wakes were taken: the next sleep lasts until its own timeout.
    const auto again = Clock::now();
    wakeup.Wait(-1, 100);
    EXPECT_GE(Clock::now() - again, std::chrono::milliseconds(90));
}

TEST(Wakeup, InputOnTheDescriptorEndsTheSleep) {
    platform::Wakeup wakeup;
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const char byte = 'x';
        EXPECT_EQ(write(pipeEnds[1], &byte, 1), 1);
    });
    const auto start = Clock::now();
    wakeup.Wait(pipeEnds[0], kLongMs);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kLongMs / 2));
    writer.join();
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

}  // namespace
