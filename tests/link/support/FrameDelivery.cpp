/*
 * Decodes the stream with the whole-stream rule, indexes the events by their first and last byte,
 * and looks each sent frame up under the same span. A second decode, with one more frame behind
 * the stream, tells frames that are merely undecided at its end from frames that nothing reads.
 * Events left unclaimed by the frames are checked last.
 */
#include "FrameDelivery.h"

#include <map>
#include <utility>

namespace linktest {
namespace {

// A frame of channel 3 that the plain reading reads as itself: after a stream, it ends
// whatever frame the reading still had open, so it decides every frame left waiting.
const std::vector<uint8_t> kClosingFrame = {3, 0x2C, 0, 100, 103, 0};

std::string FrameText(const GloveFrame& f) {
    return "frame at " + std::to_string(f.first) + " (channel " + std::to_string(f.channel) +
           ", value " + std::to_string(f.value) + (f.good ? "" : ", wrong check") + ")";
}

}  // namespace

FrameReading ReadSentFrames(const std::vector<uint8_t>& stream,
                            const std::vector<GloveFrame>& frames) {
    FrameReading out;
    out.events = wholestream::Decode(stream);
    // emplace keeps the first event of a span, so a second one with the same span stays
    // unexplained and is a fault if its value is not 0.
    std::map<std::pair<int64_t, int64_t>, long> bySpan;
    for (size_t i = 0; i < out.events.size(); ++i)
        bySpan.emplace(std::make_pair(out.events[i].first, out.events[i].last),
                       static_cast<long>(i));

    // The events the stream would still give, once more bytes came.
    std::vector<uint8_t> longer = stream;
    longer.insert(longer.end(), kClosingFrame.begin(), kClosingFrame.end());
    std::map<std::pair<int64_t, int64_t>, const wholestream::Event*> later;
    // `later` points into this vector, so it has to stay alive and unchanged until the frames are
    // matched.
    const std::vector<wholestream::Event> longerEvents = wholestream::Decode(longer);
    for (const wholestream::Event& e : longerEvents)
        if (e.at >= static_cast<int64_t>(stream.size()))
            later.emplace(std::make_pair(e.first, e.last), &e);

    std::vector<bool> explained(out.events.size(), false);
    for (const GloveFrame& f : frames) {
        // A frame with a wrong check byte counts as read correctly when its event carries 0.
        const uint32_t expected = f.good ? f.value : 0u;
        const auto span = std::make_pair(f.first, f.last);
        const auto found = bySpan.find(span);
        if (found != bySpan.end()) {
            const wholestream::Event& e = out.events[static_cast<size_t>(found->second)];
            explained[static_cast<size_t>(found->second)] = true;
            out.reading.push_back(found->second);
            if (e.slot != f.channel - 1 || e.raw != expected)
                out.faults.push_back(FrameText(f) + " read as " + std::to_string(e.raw) +
                                     " on slot " + std::to_string(e.slot));
            continue;
        }
        const auto waiting = later.find(span);
        if (waiting != later.end() && waiting->second->raw == expected) {
            out.reading.push_back(kWaiting);
            continue;
        }
        out.reading.push_back(kUnread);
        // A wrong check byte or a 0 publishes nothing, read or not.
        if (expected != 0) out.faults.push_back(FrameText(f) + " never read");
    }
    // An unclaimed event of value 0 is no fault: taking a damaged frame apart can leave one.
    for (size_t i = 0; i < out.events.size(); ++i) {
        const wholestream::Event& e = out.events[i];
        if (!explained[i] && e.raw != 0)
            out.faults.push_back("value " + std::to_string(e.raw) + " read on slot " +
                                 std::to_string(e.slot) + " from bytes " + std::to_string(e.first) +
                                 ".." + std::to_string(e.last) + ", which no frame sent");
    }
    return out;
}

}  // namespace linktest
