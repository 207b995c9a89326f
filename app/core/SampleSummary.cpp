#include "SampleSummary.h"

#include <algorithm>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Bit k set where block[k] lies outside lo..hi, for the kFan values of a block: four
// compared at once where the processor can, without a branch for each.
uint32_t OutsideMask(const int32_t* block, int32_t lo, int32_t hi) {
    uint32_t mask = 0;
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi32(lo), high = _mm_set1_epi32(hi);
    for (int k = 0; k < kFan; k += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + k));
        const __m128i out = _mm_or_si128(_mm_cmplt_epi32(v, low), _mm_cmpgt_epi32(v, high));
        mask |= static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(out))) << k;
    }
#else
    for (int k = 0; k < kFan; ++k)
        mask |= static_cast<uint32_t>(block[k] < lo || block[k] > hi) << k;
#endif
    return mask;
}

// The bits first..last (0 <= first <= last < kFan) of a block's mask.
uint32_t BitsBetween(uint32_t mask, int64_t first, int64_t last) {
    return mask & ((2u << last) - 1) & ~((1u << first) - 1);
}

}  // namespace

void SampleSummary::Reserve(int32_t count) {
    const size_t needed = static_cast<size_t>(std::max(count, 1));
    if (!m_levels.empty() && m_levels[0].min.size() >= needed) return;
    // Room for the recorder's whole buffer at once in the usual case, in whole blocks so
    // that the searches read a block at once; values never held read as 0, and every
    // block summarises them as such.
    size_t size = std::max<size_t>(needed, m_levels.empty() ? 0 : 2 * m_levels[0].min.size());
    size = (size + kFan - 1) / kFan * kFan;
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

// Blocks are opened down to those of kFan values, whose values are compared at once
// (hits(base) gives the mask of the block that starts at base); so are the values of the
// blocks that hold the range's ends.
template <class Hits, class MayHold>
int32_t SampleSummary::FirstWhere(int32_t from, int32_t to, Hits hits, MayHold mayHold) const {
    if (from > to) return to + 1;
    const int top = static_cast<int>(m_levels.size()) - 1;
    // The largest block that starts at pos and ends within the range (0: none).
    auto largest = [&](int64_t pos) {
        int level = 0;
        while (level < top && (pos & (SpanOf(level + 1) - 1)) == 0 &&
               pos + SpanOf(level + 1) - 1 <= to)
            ++level;
        return level;
    };
    // The first hit among pos..end, all in the block of kFan values that starts at base.
    auto firstIn = [&](int64_t base, int64_t pos, int64_t end) -> int64_t {
        const uint32_t mask = BitsBetween(hits(static_cast<size_t>(base)), pos - base, end - base);
        return mask != 0 ? base + __builtin_ctz(mask) : -1;
    };
    // Most searches end in the block that holds from.
    const int64_t headBase = from & ~(kFan - 1);
    const int64_t headEnd = std::min<int64_t>(to, headBase + kFan - 1);
    if (const int64_t k = firstIn(headBase, from, headEnd); k >= 0) return static_cast<int32_t>(k);
    int64_t pos = headEnd + 1;  // on a block's start from here on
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
        // A block of kFan that may hold a hit, or the one that holds the range's end.
        const int64_t end = std::min<int64_t>(to, pos + kFan - 1);
        if (const int64_t k = firstIn(pos, pos, end); k >= 0) return static_cast<int32_t>(k);
        pos = end + 1;
        level = largest(pos);
    }
    return to + 1;
}

template <class Hits, class MayHold>
int32_t SampleSummary::LastWhere(int32_t from, int32_t to, Hits hits, MayHold mayHold) const {
    if (from > to) return from - 1;
    const int top = static_cast<int>(m_levels.size()) - 1;
    // The largest block that ends at pos and starts within the range (0: none).
    auto largest = [&](int64_t pos) {
        int level = 0;
        while (level < top && ((pos + 1) & (SpanOf(level + 1) - 1)) == 0 &&
               pos + 1 - SpanOf(level + 1) >= from)
            ++level;
        return level;
    };
    auto lastIn = [&](int64_t base, int64_t start, int64_t pos) -> int64_t {
        const uint32_t mask =
            BitsBetween(hits(static_cast<size_t>(base)), start - base, pos - base);
        return mask != 0 ? base + 31 - __builtin_clz(mask) : -1;
    };
    const int64_t headBase = to & ~(kFan - 1);
    const int64_t headStart = std::max<int64_t>(from, headBase);
    if (const int64_t k = lastIn(headBase, headStart, to); k >= 0) return static_cast<int32_t>(k);
    int64_t pos = headStart - 1;  // on a block's end from here on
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
        const int64_t base = pos & ~(kFan - 1);
        const int64_t start = std::max<int64_t>(from, base);
        if (const int64_t k = lastIn(base, start, pos); k >= 0) return static_cast<int32_t>(k);
        pos = start - 1;
        level = largest(pos);
    }
    return from - 1;
}

int32_t SampleSummary::NextOutside(int32_t from, int32_t to, int32_t lo, int32_t hi) const {
    const int32_t* v = Values();
    return FirstWhere(
        from, to, [&](size_t base) { return OutsideMask(v + base, lo, hi); },
        [&](int level, size_t entry) { return Outside(level, entry, lo, hi); });
}

int32_t SampleSummary::PrevOutside(int32_t from, int32_t to, int32_t lo, int32_t hi) const {
    const int32_t* v = Values();
    return LastWhere(
        from, to, [&](size_t base) { return OutsideMask(v + base, lo, hi); },
        [&](int level, size_t entry) { return Outside(level, entry, lo, hi); });
}

int32_t SampleSummary::NextInside(int32_t from, int32_t to, int32_t lo, int32_t hi) const {
    if (lo > hi) return to + 1;
    const int32_t* v = Values();
    return FirstWhere(
        from, to, [&](size_t base) { return ~OutsideMask(v + base, lo, hi) & ((1u << kFan) - 1); },
        [&](int level, size_t entry) {
            return Lowest(level, entry) <= hi && Highest(level, entry) >= lo;
        });
}
