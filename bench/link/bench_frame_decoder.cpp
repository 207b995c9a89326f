// Cost of decoding the glove's stream: per byte over a long buffer, and per read
// of 115 bytes, what a 10 ms tick takes at 115200 baud. The per-byte figures are also
// taken for the plain reading (the byte before ',' is the channel, the byte before
// 0x00 the check byte, nothing else tried), what the link's decoder adds to.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "FrameDecoder.h"
#include "LinkRead.h"
#include "PlainFrameDecoder.h"

namespace {

// The simulator's kind of stream: two-byte values on the 24 channels in turn,
// optionally with random bytes between frames.
std::vector<uint8_t> GloveStream(size_t size, double noiseShare) {
    std::mt19937 rng(7);
    std::vector<uint8_t> s;
    const int channels[] = {3,  4,  5,  6,  7,  8,  11, 12, 13, 14, 15, 16,
                            19, 20, 21, 22, 23, 24, 27, 28, 29, 30, 31, 32};
    for (size_t i = 0; s.size() < size; ++i) {
        const auto c = static_cast<uint8_t>(channels[i % 24]);
        const uint32_t v = 257 + static_cast<uint32_t>(rng() % 700);
        s.insert(s.end(), {c, 0x2C, static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v),
                           static_cast<uint8_t>((c + v) % 255), 0x00});
        if (std::uniform_real_distribution<double>(0, 1)(rng) < noiseShare)
            for (int n = 1 + static_cast<int>(rng() % 8); n > 0; --n)
                s.push_back(static_cast<uint8_t>(rng()));
    }
    s.resize(size);
    return s;
}

template <typename Decoder, auto Decode>
void DecodePerByte(benchmark::State& state) {
    const std::vector<uint8_t> stream = GloveStream(1 << 20, state.range(0) / 100.0);
    Decoder decoder;
    tactilink::SlotValues raw = {}, published = {};
    for (auto _ : state) {
        Decode(stream.data(), stream.size(), decoder, raw, published);
        benchmark::DoNotOptimize(published);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
    state.counters["ns_per_byte"] =
        benchmark::Counter(static_cast<double>(state.iterations() * stream.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_DecodePerByte(benchmark::State& state) {
    DecodePerByte<tactilink::StreamState, tactilink::DecodeRead>(state);
}
BENCHMARK(BM_DecodePerByte)
    ->Arg(0)
    ->Arg(30)
    ->ArgName("noise_percent")
    ->Unit(benchmark::kMicrosecond);

void BM_PlainReadingPerByte(benchmark::State& state) {
    DecodePerByte<plainreading::StreamState, plainreading::DecodeRead>(state);
}
BENCHMARK(BM_PlainReadingPerByte)
    ->Arg(0)
    ->Arg(30)
    ->ArgName("noise_percent")
    ->Unit(benchmark::kMicrosecond);

// One tick's read: 115 bytes, continuing the stream, with the two passes over the
// 32 slots that every read makes.
void BM_Decode10msRead(benchmark::State& state) {
    const std::vector<uint8_t> stream = GloveStream(115 * 4096, 0);
    tactilink::StreamState decoder;
    tactilink::SlotValues raw = {}, published = {};
    size_t at = 0;
    for (auto _ : state) {
        tactilink::DecodeRead(stream.data() + at, 115, decoder, raw, published);
        benchmark::DoNotOptimize(published);
        at = (at + 115) % stream.size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 115));
}
BENCHMARK(BM_Decode10msRead)->Unit(benchmark::kNanosecond);

// The same read through the read cycle, with its 10000-byte buffer on the stack.
class MemoryQueue : public tactilink::ByteQueue {
public:
    explicit MemoryQueue(const std::vector<uint8_t>& s) : s_(s) {}
    long Queued() override { return 115; }
    long Read(uint8_t* buffer, size_t maxBytes) override {
        for (size_t i = 0; i < maxBytes; ++i) buffer[i] = s_[(at_ + i) % s_.size()];
        at_ = (at_ + maxBytes) % s_.size();
        return static_cast<long>(maxBytes);
    }

private:
    const std::vector<uint8_t>& s_;
    size_t at_ = 0;
};

void BM_ReadCycle10ms(benchmark::State& state) {
    const std::vector<uint8_t> stream = GloveStream(115 * 4096, 0);
    MemoryQueue queue(stream);
    tactilink::StreamState decoder;
    tactilink::SlotValues raw = {}, published = {};
    for (auto _ : state) {
        benchmark::DoNotOptimize(tactilink::ReadAndDecode(&queue, decoder, raw, published));
    }
}
BENCHMARK(BM_ReadCycle10ms)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
