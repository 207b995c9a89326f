// Differential fuzz target: the decoder against the plain reading and against its rule
// stated over the whole stream. The first input byte chooses how the stream is cut into
// reads, the second whether the rest is the stream itself or a recipe for frames of the
// glove's shape mixed with stray bytes. On every stream the decoder must give, read for
// read, what the whole-stream rule gives; on a stream where no reading other than the
// plain one matches its check byte, it must give exactly what the plain reading gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FrameDecoder.h"
#include "PlainFrameDecoder.h"
#include "WholeStreamReading.h"

using tactilink::kSlotCount;
using tactilink::SlotValues;

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// Each recipe item takes three bytes: a kind and two value bytes.
std::vector<uint8_t> FromRecipe(const uint8_t* data, size_t size) {
    std::vector<uint8_t> s;
    for (size_t i = 0; i + 3 <= size; i += 3) {
        const uint8_t kind = data[i], hi = data[i + 1], lo = data[i + 2];
        const auto channel = static_cast<uint8_t>(1 + kind % 32);
        const uint32_t value = hi * 256u + lo;
        const auto check = static_cast<uint8_t>((channel + value) % 255u);
        switch (kind >> 5) {
            case 0:
            case 1:
            case 2:  // a frame with its right check byte
                s.insert(s.end(), {channel, 0x2C, hi, lo, check, 0x00});
                break;
            case 3:  // a wrong one
                s.insert(s.end(), {channel, 0x2C, hi, lo, static_cast<uint8_t>(check + 1), 0x00});
                break;
            case 4:  // one value byte
                s.insert(s.end(),
                         {channel, 0x2C, lo, static_cast<uint8_t>((channel + lo) % 255u), 0x00});
                break;
            case 5:  // three value bytes
                s.insert(s.end(),
                         {channel, 0x2C, kind, hi, lo,
                          static_cast<uint8_t>((channel + (kind << 16) + value) % 255u), 0x00});
                break;
            default:  // stray bytes
                s.insert(s.end(), {hi, lo});
        }
    }
    return s;
}

struct Arrays {
    uint32_t ended;
    SlotValues raw, published;
};

template <typename State, typename Decode>
std::vector<Arrays> InReads(const std::vector<uint8_t>& s, const std::vector<size_t>& cuts,
                            Decode decode) {
    State state;
    Arrays a{};
    std::vector<Arrays> out;
    size_t at = 0;
    for (size_t count : cuts) {
        a.ended = decode(s.data() + at, count, state, a.raw, a.published);
        out.push_back(a);
        at += count;
    }
    return out;
}

void RequireSame(const std::vector<Arrays>& x, const std::vector<Arrays>& y) {
    Require(x.size() == y.size());
    for (size_t r = 0; r < x.size(); ++r) {
        Require(x[r].ended == y[r].ended);
        for (int k = 0; k < kSlotCount; ++k) {
            Require(x[r].raw[k] == y[r].raw[k]);
            Require(x[r].published[k] == y[r].published[k]);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    uint32_t cutter = data[0] * 2654435761u + 1;
    const std::vector<uint8_t> stream = (data[1] & 1) != 0
                                            ? FromRecipe(data + 2, size - 2)
                                            : std::vector<uint8_t>(data + 2, data + size);

    std::vector<size_t> cuts;
    for (size_t at = 0; at < stream.size();) {
        cutter = cutter * 1103515245u + 12345u;
        size_t count = (cutter >> 16) % 64;
        if (count > stream.size() - at) count = stream.size() - at;
        cuts.push_back(count);
        at += count;
    }

    const std::vector<Arrays> decoded =
        InReads<tactilink::StreamState>(stream, cuts, tactilink::DecodeRead);
    // The rule over the whole stream, applied read by read.
    const std::vector<wholestream::Event> events = wholestream::Decode(stream);
    std::vector<Arrays> rule;
    Arrays a{};
    int64_t at = 0;
    for (size_t count : cuts) {
        const auto to = at + static_cast<int64_t>(count);
        a.ended = wholestream::ApplyRead(events, at, to, a.raw, a.published);
        rule.push_back(a);
        at = to;
    }
    RequireSame(decoded, rule);

    if (!wholestream::HasMatchingAlternative(stream))
        RequireSame(decoded,
                    InReads<plainreading::StreamState>(stream, cuts, plainreading::DecodeRead));
    return 0;
}
