// A min/max summary of the recorder's sample buffer: the values themselves, then levels
// of blocks of 16 holding the least and the greatest value below them. It answers the
// extremes of any index range, and finds the next or previous value outside a band,
// in a few dozen steps whatever the range's length, so a chart can ask about each pixel
// column without visiting every sample in it.
//
// It holds its own copy of the values. Sync brings it to a buffer at the cost of one
// comparison of the buffer and an update of the blocks that changed: a sample added at
// each tick costs one leaf and its few ancestors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class SampleSummary {
public:
    static constexpr int kFanout = 16;

    struct Extremes {
        int32_t min = 0;
        int32_t max = 0;
    };

    // Makes the summary hold samples[0..count). Returns the first index whose value
    // changed or that was added (count when the first count values were already held).
    int32_t Sync(const int32_t* samples, int32_t count);

    int32_t Count() const { return m_count; }
    const int32_t* Values() const { return m_levels[0].min.data(); }

    // Least and greatest value of indices from..to (0-based, inclusive, from <= to < Count()).
    Extremes Range(int32_t from, int32_t to) const;

    // The first index of from..to whose value lies outside lo..hi (inclusive band), or
    // to + 1 when there is none. Nothing is searched when from > to.
    int32_t NextOutside(int32_t from, int32_t to, int32_t lo, int32_t hi) const;

    // The last index of from..to whose value lies outside lo..hi, or from - 1 when there
    // is none.
    int32_t PrevOutside(int32_t from, int32_t to, int32_t lo, int32_t hi) const;

    // The first index of from..to whose value lies inside lo..hi, or to + 1 when there is
    // none. Blocks whose extremes straddle the band are opened, so a range whose values
    // swing across it often costs more than one that passes it a few times.
    int32_t NextInside(int32_t from, int32_t to, int32_t lo, int32_t hi) const;

private:
    // Level 0 holds the values (min only); level k > 0 holds, for each block of kFanout
    // entries of level k - 1, their least and greatest value.
    struct Level {
        std::vector<int32_t> min, max;
    };

    // The first (or last) index of from..to whose value is a hit, passing over the blocks
    // whose extremes mayHold(level, entry) shows hold none; hits(base) is the mask of the
    // hits among the kFan values from base.
    template <class Hits, class MayHold>
    int32_t FirstWhere(int32_t from, int32_t to, Hits hits, MayHold mayHold) const;
    template <class Hits, class MayHold>
    int32_t LastWhere(int32_t from, int32_t to, Hits hits, MayHold mayHold) const;

    void Reserve(int32_t count);
    void Rebuild(int level, size_t block);
    int32_t Lowest(int level, size_t i) const { return m_levels[level].min[i]; }
    int32_t Highest(int level, size_t i) const {
        return level == 0 ? m_levels[0].min[i] : m_levels[level].max[i];
    }
    bool Outside(int level, size_t i, int32_t lo, int32_t hi) const {
        return Lowest(level, i) < lo || Highest(level, i) > hi;
    }

    std::vector<Level> m_levels;
    int32_t m_count = 0;
    std::vector<size_t> m_dirty;  // blocks of level 1 to rebuild during a Sync
};
