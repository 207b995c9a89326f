/*
 * Lays a packet out once with zero values, notes where its arguments sit, then overwrites those
 * bytes in place. Bundle and Single get the bytes from WriteBundle or WriteMessage, and Locate
 * walks them to fill argumentsAt_ and types_, one entry per message in the order given. The
 * setters reach the arguments through Put, which depends on both lists matching bytes_.
 */
#include "OscFixedPacket.h"

#include <cstring>

namespace osc {

namespace {

Message ZeroMessage(const MessageLayout& layout) {
    Message message(layout.address);
    for (char type : layout.types) {
        if (type == 'f')
            message.AddFloat(0.0f);
        else
            message.AddInt32(0);
    }
    return message;
}

// Highest byte first, as OSC stores numbers: 00 00 00 14 reads as 20. The caller makes sure that
// four bytes are there.
uint32_t BigEndianAt(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
           uint32_t(bytes[at + 2]) << 8 | uint32_t(bytes[at + 3]);
}

void PutBigEndian(uint8_t* at, uint32_t value) {
    at[0] = uint8_t(value >> 24);
    at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8);
    at[3] = uint8_t(value);
}

// Locate counts four bytes per argument, which holds for these two types. An empty list passes: a
// message without arguments.
bool ValidTypes(const std::string& types) {
    for (char type : types)
        if (type != 'i' && type != 'f') return false;
    return true;
}

}  // namespace

FixedPacket FixedPacket::Bundle(const std::vector<MessageLayout>& messages) {
    FixedPacket packet;
    packet.bundle_ = true;
    std::vector<Message> built;
    for (const MessageLayout& layout : messages) {
        if (!ValidTypes(layout.types)) return packet;
        built.push_back(ZeroMessage(layout));
    }
    std::vector<const Message*> order;
    // Pointers are taken only once built is complete, since growing it could move the messages.
    for (const Message& message : built) order.push_back(&message);
    if (built.empty() || !WriteBundle(TimeTag{}, order, packet.bytes_) || !packet.Locate(messages))
        packet.bytes_.clear();
    return packet;
}

FixedPacket FixedPacket::Single(const MessageLayout& message) {
    FixedPacket packet;
    if (!ValidTypes(message.types)) return packet;
    if (!WriteMessage(ZeroMessage(message), packet.bytes_) || !packet.Locate({message}))
        packet.bytes_.clear();
    return packet;
}

// Each message's arguments are the last 4 bytes per type of its element; in a bundle the
// elements follow the 16 bytes of "#bundle" and the time tag, each after its size.
bool FixedPacket::Locate(const std::vector<MessageLayout>& messages) {
    // Example, a bundle of "/a" with types "if": the size at 16 reads 16 (address 4, type tags 4,
    // arguments 8), the element starts at 20, its arguments at 20 + 16 - 8 = 28, and the walk ends
    // at 36, the packet's length.
    size_t at = bundle_ ? 16 : 0;
    for (const MessageLayout& layout : messages) {
        size_t size = bytes_.size();
        if (bundle_) {
            if (at + 4 > bytes_.size()) return false;
            size = BigEndianAt(bytes_, at);
            at += 4;
        }
        const size_t arguments = 4 * layout.types.size();
        if (size < arguments || at + size > bytes_.size()) return false;
        argumentsAt_.push_back(at + size - arguments);
        types_.push_back(layout.types);
        at += size;
    }
    // Bytes left over would mean that the packet does not match the layout.
    return at == bytes_.size();
}

void FixedPacket::SetTime(TimeTag time) {
    if (!bundle_ || bytes_.size() < 16) return;
    PutBigEndian(&bytes_[8], time.seconds);
    PutBigEndian(&bytes_[12], time.fraction);
}

// A value of the wrong type is ignored too: the type tags in the packet stay fixed, and the
// receiver reads the four bytes by them.
void FixedPacket::Put(size_t message, size_t argument, char type, uint32_t bits) {
    if (message >= types_.size() || argument >= types_[message].size() ||
        types_[message][argument] != type)
        return;
    PutBigEndian(&bytes_[argumentsAt_[message] + 4 * argument], bits);
}

void FixedPacket::SetInt32(size_t message, size_t argument, int32_t value) {
    Put(message, argument, 'i', static_cast<uint32_t>(value));
}

void FixedPacket::SetFloat(size_t message, size_t argument, float value) {
    uint32_t bits;
    // Copies the bit pattern, not the number: 1.0f becomes 0x3F800000, stored as 3F 80 00 00.
    std::memcpy(&bits, &value, sizeof bits);
    Put(message, argument, 'f', bits);
}

}  // namespace osc
