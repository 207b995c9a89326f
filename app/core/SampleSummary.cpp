#include "SampleSummary.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr int64_t kFan = SampleSummary::kFanout;
static_assert(kFan == 16, "blocks are found with shifts of 4 bits a level");

// Number of values under one entry of level k: 16^k, for every level a buffer of up to
// 2^31 values can have. Powers of two, so blocks are found with masks and shifts.
constexpr int64_t kSpans[] = {1,        16,        256,        4096,        65536,        1048576,
                              16777216, 268435456, 4294967296, 68719476736, 1099511627776};
int64_t SpanOf(int level) {
    return kSpans[level];
}

}  // namespace

void SampleSummary::Reserve(int32_t count) {
    const size_t needed = static_cast<size_t>(std::max(count, 1));
    if (!m_levels.empty() && m_levels[0].min.size() >= needed) return;
    // Room for the recorder's whole buffer at once in the usual case; values never held
    // read as 0, and every block summarises them as such.
    size_t size = std::max<size_t>(needed, m_levels.empty() ? 0 : 2 * m_levels[0].min.size());
    std::vector<int32_t> values(size, 0);
    if (!m_levels.empty())
        std::copy(m_levels[0].min.begin(), m_levels[0].min.end(), values.begin());
    m_levels.clear();
    m_levels.push_back({std::move(values), {}});
    while (size > 1) {
        size = (size + kFan - 1) / kFan;
        m_levels.push_back({std::vector<int32_t>(size), std::vector<int32_t>(size)});
        for (size_t b = 0; b < size; ++b) Rebuild(static_cast<int>(m_levels.size()) - 1, b);
    }
}

void SampleSummary::Rebuild(int level, size_t block) {
    const int child = level - 1;
    const size_t from = block * kFan;
    const size_t to = std::min(from + kFan, m_levels[child].min.size());
    int32_t lo = std::numeric_limits<int32_t>::max(), hi = std::numeric_limits<int32_t>::min();
    for (size_t i = from; i < to; ++i) {
        lo = std::min(lo, Lowest(child, i));
        hi = std::max(hi, Highest(child, i));
    }
    m_levels[level].min[block] = lo;
    m_levels[level].max[block] = hi;
}

int32_t SampleSummary::Sync(const int32_t* samples, int32_t count) {
    count = std::max(count, 0);
    Reserve(count);
    int32_t first = count;
    std::vector<int32_t>& values = m_levels[0].min;
    m_dirty.clear();
    // Whole stretches first: a recording adds one value per tick to a buffer that
    // otherwise stays as it was.
    constexpr int32_t kStretch = 64 * kFanout;
    for (int32_t start = 0; start < count; start += kStretch) {
        const int32_t length = std::min(kStretch, count - start);
        const size_t bytes = static_cast<size_t>(length) * sizeof(int32_t);
        if (std::memcmp(&values[static_cast<size_t>(start)], samples + start, bytes) == 0) continue;
        for (int32_t b = start; b < start + length; b += kFanout) {
            const int32_t n = std::min<int32_t>(kFanout, start + length - b);
            int32_t* held = &values[static_cast<size_t>(b)];
            if (std::memcmp(held, samples + b, static_cast<size_t>(n) * sizeof(int32_t)) == 0)
                continue;
            for (int32_t i = 0; i < n; ++i)
                if (held[i] != samples[b + i]) first = std::min(first, b + i);
            std::memcpy(held, samples + b, static_cast<size_t>(n) * sizeof(int32_t));
            m_dirty.push_back(static_cast<size_t>(b / kFanout));
        }
    }
    // The blocks come in ascending order, so each level's parents are too.
    for (size_t level = 1; level < m_levels.size() && !m_dirty.empty(); ++level) {
        size_t kept = 0;
        for (size_t k = 0; k < m_dirty.size(); ++k) {
            Rebuild(static_cast<int>(level), m_dirty[k]);
            const size_t parent = m_dirty[k] / kFan;
            if (kept == 0 || m_dirty[kept - 1] != parent) m_dirty[kept++] = parent;
        }
        m_dirty.resize(kept);
    }
    if (count > m_count) first = std::min(first, m_count);
    m_count = count;
    return first;
}

SampleSummary::Extremes SampleSummary::Range(int32_t from, int32_t to) const {
    Extremes e{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
    auto take = [&](int level, int64_t i) {
        e.min = std::min(e.min, Lowest(level, static_cast<size_t>(i)));
        e.max = std::max(e.max, Highest(level, static_cast<size_t>(i)));
    };
    int64_t lo = from, hi = to;
    int level = 0;
    const int top = static_cast<int>(m_levels.size()) - 1;
    while (lo <= hi) {
        if (level == top || hi - lo < 2 * kFan) {
            for (int64_t i = lo; i <= hi; ++i) take(level, i);
            break;
        }
        // The partial blocks at both ends here, the whole blocks between one level up.
        for (; lo % kFan != 0; ++lo) take(level, lo);
        for (; (hi + 1) % kFan != 0; --hi) take(level, hi);
        lo /= kFan;
        hi = (hi + 1) / kFan - 1;
        ++level;
    }
    return e;
}

// Blocks are opened down to those of kFan values, which are read value by value: a plain
// loop over sixteen values costs less than a step of the tree for each. So are the values
// before the first whole block of the range and after the last.
template <class Hit, class MayHold>
int32_t SampleSummary::FirstWhere(int32_t from, int32_t to, Hit hit, MayHold mayHold) const {
    const int top = static_cast<int>(m_levels.size()) - 1;
    // The largest block that starts at pos and ends within the range (0: none).
    auto largest = [&](int64_t pos) {
        int level = 0;
        while (level < top && (pos & (SpanOf(level + 1) - 1)) == 0 &&
               pos + SpanOf(level + 1) - 1 <= to)
            ++level;
        return level;
    };
    // Most searches end within a few values: those up to the first block are read first.
    int64_t pos = from;
    for (const int64_t head = std::min<int64_t>(to, pos | (kFan - 1)); pos <= head; ++pos)
        if (hit(static_cast<size_t>(pos))) return static_cast<int32_t>(pos);
    int level = largest(pos);
    while (pos <= to) {
        if (level > 0) {
            if (!mayHold(level, static_cast<size_t>(pos >> (4 * level)))) {
                pos += SpanOf(level);
                level = largest(pos);
                continue;
            }
            if (level > 1) {
                --level;  // its first child, at the same place
                continue;
            }
        }
        // The values up to the end of this block of kFan, or of the range.
        const int64_t end = std::min<int64_t>(to, pos | (kFan - 1));
        for (; pos <= end; ++pos)
            if (hit(static_cast<size_t>(pos))) return static_cast<int32_t>(pos);
        level = largest(pos);
    }
    return to + 1;
}

template <class Hit, class MayHold>
int32_t SampleSummary::LastWhere(int32_t from, int32_t to, Hit hit, MayHold mayHold) const {
    const int top = static_cast<int>(m_levels.size()) - 1;
    // The largest block that ends at pos and starts within the range (0: none).
    auto largest = [&](int64_t pos) {
        int level = 0;
        while (level < top && ((pos + 1) & (SpanOf(level + 1) - 1)) == 0 &&
               pos + 1 - SpanOf(level + 1) >= from)
            ++level;
        return level;
    };
    int64_t pos = to;
    for (const int64_t head = std::max<int64_t>(from, pos & ~(kFan - 1)); pos >= head; --pos)
        if (hit(static_cast<size_t>(pos))) return static_cast<int32_t>(pos);
    int level = largest(pos);
    while (pos >= from) {
        if (level > 0) {
            if (!mayHold(level, static_cast<size_t>(pos >> (4 * level)))) {
                pos -= SpanOf(level);
                level = largest(pos);
                continue;
            }
            if (level > 1) {
                --level;  // its last child, at the same place
                continue;
            }
        }
        const int64_t start = std::max<int64_t>(from, pos & ~(kFan - 1));
        for (; pos >= start; --pos)
            if (hit(static_cast<size_t>(pos))) return static_cast<int32_t>(pos);
        level = largest(pos);
    }
    return from - 1;
}

int32_t SampleSummary::NextOutside(int32_t from, int32_t to, int32_t lo, int32_t hi) const {
    const int32_t* v = Values();
    return FirstWhere(
        from, to, [&](size_t i) { return v[i] < lo || v[i] > hi; },
        [&](int level, size_t entry) { return Outside(level, entry, lo, hi); });
}

int32_t SampleSummary::PrevOutside(int32_t from, int32_t to, int32_t lo, int32_t hi) const {
    const int32_t* v = Values();
    return LastWhere(
        from, to, [&](size_t i) { return v[i] < lo || v[i] > hi; },
        [&](int level, size_t entry) { return Outside(level, entry, lo, hi); });
}

int32_t SampleSummary::NextInside(int32_t from, int32_t to, int32_t lo, int32_t hi) const {
    if (lo > hi) return to + 1;
    const int32_t* v = Values();
    return FirstWhere(
        from, to, [&](size_t i) { return v[i] >= lo && v[i] <= hi; },
        [&](int level, size_t entry) {
            return Lowest(level, entry) <= hi && Highest(level, entry) >= lo;
        });
}
