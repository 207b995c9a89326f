// A pseudo-terminal standing in for the glove: the program opens its device, the test
// writes the glove's frames into its master side.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace uitest {

class GlovePty {
public:
    GlovePty();
    ~GlovePty();
    GlovePty(const GlovePty&) = delete;
    GlovePty& operator=(const GlovePty&) = delete;
    bool IsOpen() const { return master_ >= 0; }
    const std::string& DevicePath() const { return path_; }
    // Writes bytes and waits until the device side has them queued.
    bool Send(const std::vector<uint8_t>& bytes);

private:
    int master_ = -1;
    std::string path_;
};

// The frame of wire channel with value: channel, ',', value (two bytes, most significant
// first), check byte (channel + value) mod 255, terminator 0.
std::vector<uint8_t> Frame(uint8_t channel, uint32_t value);
std::vector<uint8_t> Frames(const std::vector<std::pair<uint8_t, uint32_t>>& frames);

}  // namespace uitest
