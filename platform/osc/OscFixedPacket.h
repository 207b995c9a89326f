// A packet sent again and again with the same messages (addresses and argument types),
// only its values and time tag changing: liblo lays it out once, and each use writes the
// new values in place, so that a packet a tick costs a few stores and no allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "OscPacket.h"

namespace osc {

struct MessageLayout {
    std::string address;
    std::string types;  // one 'i' (int32) or 'f' (float32) per argument
};

class FixedPacket {
public:
    // The messages in one bundle, all values 0, the time tag "at once".
    static FixedPacket Bundle(const std::vector<MessageLayout>& messages);
    // One message on its own.
    static FixedPacket Single(const MessageLayout& message);

    // False when the layout could not be written (then Bytes() is empty).
    bool Ok() const { return !bytes_.empty(); }

    // Out-of-range indices and a time tag on a lone message are ignored.
    void SetTime(TimeTag time);
    void SetInt32(size_t message, size_t argument, int32_t value);
    void SetFloat(size_t message, size_t argument, float value);

    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    void Put(size_t message, size_t argument, char type, uint32_t bits);
    bool Locate(const std::vector<MessageLayout>& messages);

    bool bundle_ = false;
    std::vector<uint8_t> bytes_;
    std::vector<size_t> argumentsAt_;  // offset of each message's first argument
    std::vector<std::string> types_;
};

}  // namespace osc
