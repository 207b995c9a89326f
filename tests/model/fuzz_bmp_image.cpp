// Fuzz target of the BMP reader: any bytes, no crash, no overread, and a picture
// whose size agrees with its pixel array.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "BmpImage.h"
#include "Message.h"

namespace {
void Discard(const std::string&, const std::string&) {}

// Small enough that run-length pictures, which can be huge in a few bytes, keep
// the runs fast; the refusal of larger ones is exercised all the same.
constexpr int64_t kFuzzMaxPixels = int64_t{1} << 18;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::SetMessageBoxHandler(&Discard);
    const auto image = platform::LoadBmpFromMemory(data, size, kFuzzMaxPixels);
    if (image) {
        if (image->width <= 0 || image->height <= 0) std::abort();
        if (int64_t{image->width} * image->height > kFuzzMaxPixels) std::abort();
        if (image->pixels.size() != size_t(image->width) * size_t(image->height) * 3) std::abort();
    }
    return 0;
}
