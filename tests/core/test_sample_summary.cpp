/*
 * Checks SampleSummary against plain scans of the same values. Buffer makes the data and Ranges
 * the index pairs, both from fixed seeds, so a failure repeats with the same numbers. The first
 * test syncs a fresh summary for each buffer and compares its extremes and its band searches with
 * linear loops. The second keeps one summary through a chain of Sync calls, where an expected
 * result depends on what the calls before it left held, so their order matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include "SampleSummary.h"

namespace {

// Buffers of the shapes a recording takes: a slow bend, noise, long runs of one value,
// and values beyond the glove's range, negative ones included.
std::vector<int32_t> Buffer(int kind, size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<int32_t> v(size);
    int32_t walk = 500;
    for (size_t i = 0; i < size; ++i) {
        switch (kind) {
            case 0:
                // Steps run from -3 to 3. The remainder is made signed before 3 is taken away,
                // otherwise a downward step would wrap to a huge number.
                walk = std::clamp<int32_t>(walk + int32_t(rng() % 7) - 3, 1, 1022);
                v[i] = walk;
                break;
            case 1:
                v[i] = int32_t(1 + rng() % 1022);
                break;
            case 2:
                // Runs of 300 equal values: indexes 0 to 299 hold 200, 300 to 599 hold 700, then
                // 200 again.
                v[i] = int32_t(i / 300) % 2 ? 700 : 200;
                break;
            default:
                // Shifts the unsigned draw to cover the whole int32_t range. The subtraction is
                // done in 64 bits because a draw need not fit in 32 signed bits.
                v[i] = int32_t(int64_t(rng()) - (int64_t(1) << 31));
                break;
        }
    }
    return v;
}

// Ranges that start and end inside blocks, on block edges and across several levels.
std::vector<std::pair<int32_t, int32_t>> Ranges(int32_t size, std::mt19937& rng) {
    std::vector<std::pair<int32_t, int32_t>> ranges;
    // Both ends are inclusive. Pairs that reach past the buffer are dropped, so a size of 1 keeps
    // only 0..0, three times.
    for (auto r : std::vector<std::pair<int32_t, int32_t>>{{0, 0},
                                                           {0, size - 1},
                                                           {15, 16},
                                                           {16, 31},
                                                           {255, 256},
                                                           {1, 4094},
                                                           {size - 1, size - 1}})
        if (r.second < size) ranges.push_back(r);
    for (int k = 0; k < 200; ++k) {
        const int32_t a = int32_t(rng() % uint32_t(size));
        // Every third range spans at most 40 values; the others may reach across the whole buffer.
        // The end is then cut to the last index.
        const int32_t length = int32_t(rng() % (k % 3 == 0 ? 40u : uint32_t(size)));
        ranges.push_back({a, std::min(size - 1, a + length)});
    }
    return ranges;
}

TEST(SampleSummary, AnswersLikeAScanOfTheValues) {
    for (int kind = 0; kind < 4; ++kind) {
        // 17 and 4097 are one past 16 and 4096, which leaves a single value after the last full
        // group of that size.
        for (size_t size : {size_t(1), size_t(17), size_t(4097), size_t(100000)}) {
            const std::vector<int32_t> v = Buffer(kind, size, 3u + uint32_t(kind));
            SampleSummary s;
            EXPECT_EQ(s.Sync(v.data(), int32_t(size)), 0);
            // Seeded again for each buffer, so buffers of one size are asked for the same ranges
            // whatever their kind.
            std::mt19937 rng(11);
            for (auto [from, to] : Ranges(int32_t(size), rng)) {
                const auto [lo, hi] = std::minmax_element(v.begin() + from, v.begin() + to + 1);
                const SampleSummary::Extremes e = s.Range(from, to);
                ASSERT_EQ(e.min, *lo) << kind << " " << from << ".." << to;
                ASSERT_EQ(e.max, *hi) << kind << " " << from << ".." << to;
                // Bands around the values there, narrow and wide, and empty ones.
                const int32_t pick = v[size_t(from + (to - from) / 2)];
                // The band from lowest to highest holds all values, so nothing is outside.
                // Narrowed by one at both ends, it leaves the extremes outside. The band 5..3 is
                // empty, so all values are outside and none inside.
                const std::pair<int32_t, int32_t> bands[] = {
                    {pick, pick}, {pick - 5, pick + 5}, {*lo, *hi}, {*lo + 1, *hi - 1}, {5, 3}};
                for (const auto& band : bands) {
                    const int32_t bandLo = band.first, bandHi = band.second;
                    auto outside = [&](int32_t x) { return x < bandLo || x > bandHi; };
                    auto inside = [&](int32_t x) { return !outside(x); };
                    // The answers when nothing is found: one past the end for the forward
                    // searches, one before the start for the backward one. For a range from 0 the
                    // latter is -1.
                    int32_t next = to + 1, prev = from - 1, in = to + 1;
                    for (int32_t i = from; i <= to; ++i)
                        if (outside(v[size_t(i)])) {
                            next = i;
                            break;
                        }
                    for (int32_t i = to; i >= from; --i)
                        if (outside(v[size_t(i)])) {
                            prev = i;
                            break;
                        }
                    for (int32_t i = from; i <= to; ++i)
                        if (inside(v[size_t(i)])) {
                            in = i;
                            break;
                        }
                    EXPECT_EQ(s.NextOutside(from, to, bandLo, bandHi), next)
                        << kind << " " << from << ".." << to << " band " << bandLo << ".."
                        << bandHi;
                    EXPECT_EQ(s.PrevOutside(from, to, bandLo, bandHi), prev)
                        << kind << " " << from << ".." << to << " band " << bandLo << ".."
                        << bandHi;
                    EXPECT_EQ(s.NextInside(from, to, bandLo, bandHi), in)
                        << kind << " " << from << ".." << to << " band " << bandLo << ".."
                        << bandHi;
                }
            }
        }
    }
}

TEST(SampleSummary, SyncReportsTheFirstChangeAndFollowsTheBuffer) {
    std::vector<int32_t> v = Buffer(0, 100000, 5);
    SampleSummary s;
    EXPECT_EQ(s.Sync(v.data(), 0), 0) << "nothing held yet, nothing asked";
    EXPECT_EQ(s.Sync(v.data(), 1000), 0) << "all new";
    EXPECT_EQ(s.Sync(v.data(), 1000), 1000) << "nothing changed";
    EXPECT_EQ(s.Sync(v.data(), 1001), 1000) << "one sample added, as at a tick";
    // 5000 is above the 1022 that Buffer can give here, so this is surely a change and the only
    // maximum.
    v[500] = 5000;
    // Pointer and count are the same as in the call before, so the change can only be found by
    // comparing values with those kept from that call.
    EXPECT_EQ(s.Sync(v.data(), 1001), 500) << "a value rewritten";
    EXPECT_EQ(s.Range(0, 1000).max, 5000);
    v[3] = -7;
    v[900] = -9;
    EXPECT_EQ(s.Sync(v.data(), 1001), 3) << "the first of two changes";
    // Only index 3 was reported, yet the change at 900 must have been taken in as well.
    EXPECT_EQ(s.Range(0, 1000).min, -9);
    // Indexes 4 to 899 leave out both rewritten negatives, so neither may leak into the answer
    // from a neighbouring group.
    EXPECT_EQ(s.Range(4, 899).min, *std::min_element(v.begin() + 4, v.begin() + 900));

    // "Go": the count falls to 0 and the buffer is written again from the start; values
    // equal to the old ones still count as added.
    EXPECT_EQ(s.Sync(v.data(), 0), 0);
    EXPECT_EQ(s.Sync(v.data(), 10), 0);
    EXPECT_EQ(s.Count(), 10);

    // The whole buffer, then past the first room reserved.
    EXPECT_EQ(s.Sync(v.data(), 100000), 10);
    // Another address with the same first 100000 values. Sync must report 100000, the first added
    // one, and not 0 because the pointer moved.
    std::vector<int32_t> longer(250000, 42);
    std::copy(v.begin(), v.end(), longer.begin());
    EXPECT_EQ(s.Sync(longer.data(), 250000), 100000);
    EXPECT_EQ(s.Range(100000, 249999).min, 42);
    EXPECT_EQ(s.Range(0, 249999).max, 5000);
    // With the lowest possible lower bound, only values above 4999 are outside, and index 500
    // holds the only one.
    EXPECT_EQ(s.NextOutside(0, 249999, std::numeric_limits<int32_t>::min(), 4999), 500);
    EXPECT_EQ(s.Values()[249999], 42);
}

}  // namespace
