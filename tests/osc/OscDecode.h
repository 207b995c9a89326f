// An OSC reader written from the protocol's rules alone (not liblo), so that the tests
// check the bytes the program writes against an independent reading.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace osctest {

struct Argument {
    char type;
    int32_t i = 0;
    float f = 0.0f;
};

struct Message {
    std::string address;
    std::string types;  // without the leading ','
    std::vector<Argument> arguments;
};

struct Packet {
    bool bundle = false;
    uint32_t seconds = 0, fraction = 0;  // the bundle's time tag
    std::vector<Message> messages;
};

// Reads one datagram; false (with what went wrong in error) when it breaks a rule: a
// string not ended or not padded to 4 bytes, a size that overruns, an unknown type.
bool Decode(const std::vector<uint8_t>& bytes, Packet& packet, std::string& error);

}  // namespace osctest
