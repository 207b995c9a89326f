// OSC messages and bundles, written to bytes by liblo. A message is kept as plain values
// until it is written. A packet sent on every tick is a FixedPacket (OscFixedPacket.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace osc {

// An OSC time tag: seconds since 1 January 1900 and the fraction of a second in units of
// 2^-32 s. {0, 1} means "at once".
struct TimeTag {
    uint32_t seconds = 0;
    uint32_t fraction = 1;
};

TimeTag ToTimeTag(std::chrono::system_clock::time_point time);

class Message {
public:
    struct Argument {
        char type;  // 'i' int32, 'f' float32
        union {
            int32_t i;
            float f;
        };
    };

    explicit Message(std::string address);

    // Drops the arguments, keeping the address and the room taken.
    void Clear() { arguments_.clear(); }
    void AddInt32(int32_t value);
    void AddFloat(float value);

    const std::string& Address() const { return address_; }
    const std::vector<Argument>& Arguments() const { return arguments_; }

private:
    std::string address_;
    std::vector<Argument> arguments_;
};

// Writes a bundle of the messages, in order, stamped with time, into out (its content
// replaced, its room kept). False when it could not be built (out is then empty).
bool WriteBundle(TimeTag time, const std::vector<const Message*>& messages,
                 std::vector<uint8_t>& out);

// Writes one message on its own (no bundle, no time tag) into out.
bool WriteMessage(const Message& message, std::vector<uint8_t>& out);

}  // namespace osc
