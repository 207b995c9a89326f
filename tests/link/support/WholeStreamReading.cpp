#include "WholeStreamReading.h"

#include <algorithm>
#include <map>

namespace wholestream {
namespace {

constexpr uint8_t kSeparator = 0x2C;
constexpr int64_t kNever = INT64_MAX;

bool IsChannel(uint8_t b) {
    return b >= 1 && b <= 32;
}

bool CheckMatches(int slot, uint32_t value, uint8_t check) {
    return (static_cast<uint32_t>(slot) + value + 1u) % 255u == check;
}

// A frame of the plain reading: opened by the ',' at `open`, then closed by its check
// byte or abandoned for the next opening, at `resolved` (the position of the byte whose
// arrival did it), or still open when the stream ends.
struct PlainFrame {
    int64_t open;
    int slot;
    uint32_t value;
    bool closed;
    bool good;
    int64_t resolved;
};

std::vector<PlainFrame> PlainFrames(const std::vector<uint8_t>& s) {
    std::vector<PlainFrame> frames;
    bool isOpen = false;
    PlainFrame cur{};
    // Byte i is classified when byte i + 1 arrives; the last byte waits.
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        const uint8_t b = s[i];
        const auto when = static_cast<int64_t>(i + 1);
        if (b == kSeparator) {
            if (i >= 1 && IsChannel(s[i - 1])) {
                if (isOpen) {
                    cur.resolved = when;
                    frames.push_back(cur);
                }
                cur = PlainFrame{static_cast<int64_t>(i), s[i - 1] - 1, 0, false, false, kNever};
                isOpen = true;
            }
            continue;
        }
        if (!isOpen) continue;
        if (s[i + 1] != 0) {
            cur.value = cur.value * 256u + b;
            continue;
        }
        cur.closed = true;
        cur.good = CheckMatches(cur.slot, cur.value, b);
        cur.resolved = when;
        frames.push_back(cur);
        isOpen = false;
    }
    if (isOpen) frames.push_back(cur);
    return frames;
}

struct Candidate {
    int64_t end;  // its 0x00; its channel byte is at end - 5
    int slot;
    uint32_t value;
};

// Six-byte frames ending at a 0x00 whose check byte matches with a value other than 0
// and that the plain reading does not read as one of its own frames.
std::vector<Candidate> Candidates(const std::vector<uint8_t>& s,
                                  const std::vector<PlainFrame>& plain) {
    std::vector<Candidate> out;
    for (size_t e = 5; e < s.size(); ++e) {
        if (s[e] != 0 || s[e - 4] != kSeparator || !IsChannel(s[e - 5])) continue;
        const int slot = s[e - 5] - 1;
        const uint32_t value = s[e - 3] * 256u + s[e - 2];
        if (value == 0 || !CheckMatches(slot, value, s[e - 1])) continue;
        const auto end = static_cast<int64_t>(e);
        // Plain frames come in the order of their openings, one per opening.
        const auto f = std::lower_bound(
            plain.begin(), plain.end(), end - 4,
            [](const PlainFrame& frame, int64_t open) { return frame.open < open; });
        const bool plainOwn = f != plain.end() && f->open == end - 4 && f->closed &&
                              f->resolved == end && f->value == value;
        if (!plainOwn) out.push_back({end, slot, value});
    }
    return out;
}

}  // namespace

std::vector<Event> Decode(const std::vector<uint8_t>& s) {
    const std::vector<PlainFrame> plain = PlainFrames(s);
    std::vector<Event> events;
    // Plain frames that published a value, as [first byte, 0x00].
    std::vector<std::pair<int64_t, int64_t>> published;
    for (const PlainFrame& f : plain) {
        if (!f.closed) continue;
        events.push_back(
            {f.resolved, f.slot, f.good ? f.value : 0u, false, f.open - 1, f.resolved});
        if (f.good && f.value != 0) published.push_back({f.open - 1, f.resolved});
    }
    // Plain frames never overlap in time, so at most one is open at a given moment: the
    // last one opened before it. The same holds for the published plain frames' bytes.
    auto lastBefore = [](const auto& list, int64_t limit, auto key) {
        auto it = std::upper_bound(list.begin(), list.end(), limit,
                                   [&](int64_t l, const auto& x) { return l < key(x); });
        return it == list.begin() ? list.end() : std::prev(it);
    };
    int64_t lastAccepted = -100;
    for (const Candidate& c : Candidates(s, plain)) {
        const int64_t first = c.end - 5;
        // The published plain frame starting last, at or before the candidate's end,
        // is the one that reaches furthest.
        const auto p = lastBefore(published, c.end, [](const auto& f) { return f.first; });
        const bool overlapsPlain = p != published.end() && p->second >= first;
        if (overlapsPlain || lastAccepted >= first) continue;
        lastAccepted = c.end;
        // Decided once no plain frame is open over it: one classified as open by the
        // time the 0x00 came (opened before it) and resolved after it.
        int64_t at = c.end;
        const auto f = lastBefore(plain, c.end - 1, [](const PlainFrame& x) { return x.open; });
        if (f != plain.end() && f->resolved > c.end) at = f->resolved;
        if (at != kNever) events.push_back({at, c.slot, c.value, true, first, c.end});
    }
    // A plain frame that ends where a candidate sharing its bytes is published is those
    // bytes read wrongly: it is not reported.
    std::multimap<int64_t, const Event*> candidatesAt;
    for (const Event& e : events)
        if (e.candidate) candidatesAt.emplace(e.at, &e);
    std::vector<Event> kept;
    for (const Event& e : events) {
        bool displaced = false;
        const auto [from, to] = candidatesAt.equal_range(e.at);
        for (auto it = from; it != to && !e.candidate; ++it)
            displaced = displaced || (it->second->first <= e.last && e.first <= it->second->last);
        if (!displaced) kept.push_back(e);
    }
    events.swap(kept);
    // In stream order; at one byte, the plain frame first, then candidates by their 0x00.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        if (a.at != b.at) return a.at < b.at;
        return !a.candidate && b.candidate;
    });
    return events;
}

std::vector<Event> PlainEvents(const std::vector<uint8_t>& stream) {
    std::vector<Event> events;
    for (const PlainFrame& f : PlainFrames(stream))
        if (f.closed)
            events.push_back(
                {f.resolved, f.slot, f.good ? f.value : 0u, false, f.open - 1, f.resolved});
    return events;
}

bool HasMatchingAlternative(const std::vector<uint8_t>& stream) {
    return !Candidates(stream, PlainFrames(stream)).empty();
}

uint32_t ApplyRead(const std::vector<Event>& events, int64_t from, int64_t to,
                   tactilink::SlotValues& raw, tactilink::SlotValues& published) {
    uint32_t ended = 0;
    tactilink::SlotValues now = {};
    for (const Event& e : events) {
        if (e.at < from || e.at >= to) continue;
        now[e.slot] = e.raw;
        ended |= 1u << e.slot;
    }
    for (int k = 0; k < tactilink::kSlotCount; ++k) {
        raw[k] = now[k];
        if (raw[k] < tactilink::kPublishLimit) published[k] = raw[k];
    }
    return ended;
}

}  // namespace wholestream
