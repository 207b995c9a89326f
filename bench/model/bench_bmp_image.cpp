// Decoding time of a texture-sized bitmap (1024 x 1024) at the usual depths.
#include <benchmark/benchmark.h>

#include <string>

#include "BmpBuilder.h"
#include "BmpImage.h"
#include "Message.h"

namespace {

// Message handler that drops its text, so a failed decode is reported by the benchmark's own error
// alone.
void Discard(const std::string&, const std::string&) {}

bmp::Bytes Texture(int bitCount) {
    constexpr int kSide = 1024;
    bmp::BmpFile file;
    file.width = kSide;
    file.height = kSide;
    file.bitCount = static_cast<uint16_t>(bitCount);
    if (bitCount == 8) {
        // The pixel bytes below run through all of 0 to 255, so every index needs a palette entry.
        for (int i = 0; i < 256; ++i) {
            file.palette.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
        }
    }
    std::vector<bmp::Bytes> rows;
    for (int y = 0; y < kSide; ++y) {
        // Row length in bytes: 1024, 3072 or 4096 at 8, 24 or 32 bits. All are multiples of four,
        // the format's row alignment, so these rows need no padding.
        bmp::Bytes row(size_t(kSide) * bitCount / 8);
        for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(i * 7 + y);
        rows.push_back(row);
    }
    file.pixels = bmp::PadRows(rows);
    return file.Serialise();
}

void BM_DecodeBmp(benchmark::State& state) {
    platform::SetMessageBoxHandler(&Discard);
    const bmp::Bytes bytes = Texture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto image = platform::LoadBmpFromMemory(bytes.data(), bytes.size());
        if (!image) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image->pixels.data());
    }
    // Throughput counts the bytes of the file, headers and palette included, not the decoded
    // pixels.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

}  // namespace

BENCHMARK(BM_DecodeBmp)->Arg(8)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
