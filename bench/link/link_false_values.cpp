// Values published that the glove never sent, by the link's decoder and by the plain
// reading, over the same hostile streams: built in memory at line rate (11520 bytes a
// second) with a fixed seed, read 115 bytes at a time as the 10 ms tick reads them.
// Two generators: the simulated glove's own (tools/glovesim's, which never sends a
// value the plain reading cannot read) and the same hand with every value sent as it is.
//   link_false_values [seconds=600] [seed=7]
// Exits with 1 when the decoder publishes more false values than the plain reading.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "FrameDecoder.h"
#include "HostileStream.h"
#include "PlainFrameDecoder.h"

using namespace linktest;

namespace {

constexpr size_t kReadSize = 115;

template <typename State, typename Decode>
ReadDecoder Reader(Decode decode) {
    auto state = std::make_shared<State>();
    return [state, decode](const uint8_t* b, size_t n, tactilink::SlotValues& raw,
                           tactilink::SlotValues& published) {
        return decode(b, n, *state, raw, published);
    };
}

// Nanoseconds per byte to decode the stream in reads of kReadSize, best of five.
template <typename State, typename Decode>
double NsPerByte(const BuiltStream& s, Decode decode) {
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        State state;
        tactilink::SlotValues raw = {}, published = {};
        uint32_t sink = 0;
        const auto t0 = std::chrono::steady_clock::now();
        for (size_t at = 0; at < s.bytes.size(); at += kReadSize)
            sink += decode(s.bytes.data() + at, std::min(kReadSize, s.bytes.size() - at), state,
                           raw, published);
        const auto t1 = std::chrono::steady_clock::now();
        if (sink == 0xFFFFFFFFu) std::puts("");  // keeps the loop
        best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count() /
                                  static_cast<double>(s.bytes.size()));
    }
    return best;
}

struct Row {
    Score score;
    double nsPerByte;
};

bool Report(const char* title, const BuiltStream& s) {
    size_t bad = 0, high = 0;
    for (const SentFrame& f : s.frames) {
        bad += !f.good;
        high += f.value >= 1023;
    }
    const Row plain{
        ScoreReads(s, kReadSize, Reader<plainreading::StreamState>(plainreading::DecodeRead)),
        NsPerByte<plainreading::StreamState>(s, plainreading::DecodeRead)};
    const Row link{ScoreReads(s, kReadSize, Reader<tactilink::StreamState>(tactilink::DecodeRead)),
                   NsPerByte<tactilink::StreamState>(s, tactilink::DecodeRead)};
    std::printf("%s\n", title);
    std::printf(
        "  %zu bytes, %zu frames (%zu wrong check bytes, %zu values >= 1023), "
        "%zu good frames 1..1022\n",
        s.bytes.size(), s.frames.size(), bad, high, plain.score.publishable);
    std::printf("  %-14s %10s %10s %12s %12s %9s\n", "decoder", "delivered", "lost", "false vals",
                "never sent", "ns/byte");
    for (const auto& [name, row] : {std::pair<const char*, const Row&>{"plain reading", plain},
                                    std::pair<const char*, const Row&>{"link decoder", link}}) {
        std::printf("  %-14s %10zu %10zu %12zu %12zu %9.2f\n", name, row.score.delivered,
                    row.score.publishable - row.score.delivered, row.score.falseValues,
                    row.score.neverSent, row.nsPerByte);
    }
    return link.score.falseValues <= plain.score.falseValues;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 600.0;
    const auto seed = static_cast<uint32_t>(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 7);
    if (!(seconds > 0)) {
        std::fprintf(stderr, "usage: link_false_values [seconds] [seed]\n");
        return 2;
    }
    std::printf("%.0f s of line at 11520 bytes/s, seed %u, reads of %zu bytes\n", seconds, seed,
                kReadSize);
    std::printf(
        "false vals: published 1..1022 with no such good frame of the slot in that "
        "read or the two before; never sent: not sent on that channel at all\n\n");

    struct Case {
        const char* name;
        double noise, bad, high;
    };
    const Case cases[] = {
        {"random bytes after every frame, 30 % wrong check bytes, 40 % values >= 1023", 1, 0.3,
         0.4},
        {"random bytes after every frame, 30 % wrong check bytes", 1, 0.3, 0},
        {"40 % values >= 1023", 0, 0, 0.4},
    };
    bool ok = true;
    for (const Case& c : cases) {
        glovesim::Scenario scenario;
        scenario.seed = seed;
        scenario.noiseShare = c.noise;
        scenario.badCheckShare = c.bad;
        scenario.highShare = c.high;
        const std::string simTitle = std::string("simulator's generator: ") + c.name;
        const std::string allTitle = std::string("every value as it is: ") + c.name;
        ok = Report(simTitle.c_str(), SimulatorStream(scenario, seconds)) && ok;
        ok = Report(allTitle.c_str(), EveryValueStream(scenario, seconds)) && ok;
        std::printf("\n");
    }
    return ok ? 0 : 1;
}
