/*
 * Turns the bytes of one OSC datagram into a Packet and refuses whatever breaks the layout. Decode
 * looks at the first 8 bytes to choose between a bundle and a lone message, and both paths read
 * through a Reader, a cursor that keeps the first error it meets. Every bundle element gets a
 * Reader of its own, cut to the element's declared size, so that a string or value cannot run into
 * the next element.
 */
#include "OscDecode.h"

#include <cstring>

namespace osctest {

namespace {

// Borrows the bytes, which must outlive it. Every step keeps at <= size, so size - at never wraps
// below zero.
struct Reader {
    Reader(const uint8_t* bytes, size_t length) : data(bytes), size(length) {}
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    std::string error;

    bool Fail(const std::string& what) {
        // The first failure wins: a later, vaguer one does not replace it.
        if (error.empty()) error = what + " at byte " + std::to_string(at);
        return false;
    }
    bool Uint32(uint32_t& value) {
        if (size - at < 4) return Fail("truncated 32-bit value");
        value = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 |
                uint32_t(data[at + 2]) << 8 | uint32_t(data[at + 3]);
        at += 4;
        return true;
    }
    // A string ends with at least one zero byte and is padded with zeros to 4 bytes.
    bool String(std::string& value) {
        const size_t start = at;
        while (at < size && data[at] != 0) ++at;
        if (at == size) return Fail("string without its end");
        value.assign(reinterpret_cast<const char*>(data + start), at - start);
        // The end zero counts, so a full group of four gets four more bytes: "/ab" takes 4, "/abc"
        // takes 8.
        const size_t padded = (at - start) / 4 * 4 + 4;
        if (start + padded > size) return Fail("string padding past the end");
        for (size_t k = at; k < start + padded; ++k)
            if (data[k] != 0) return Fail("string padding not zero");
        at = start + padded;
        return true;
    }
};

bool ReadMessage(Reader& reader, Message& message) {
    if (!reader.String(message.address)) return false;
    if (message.address.empty() || message.address[0] != '/')
        return reader.Fail("address not starting with '/'");
    std::string tags;
    if (!reader.String(tags)) return false;
    if (tags.empty() || tags[0] != ',') return reader.Fail("type tags not starting with ','");
    message.types = tags.substr(1);
    for (char type : message.types) {
        Argument argument;
        argument.type = type;
        uint32_t raw = 0;
        if (type != 'i' && type != 'f') return reader.Fail(std::string("type ") + type);
        if (!reader.Uint32(raw)) return false;
        // The float takes the raw bits unchanged, so -0 and NaN patterns can be compared exactly.
        if (type == 'i')
            argument.i = int32_t(raw);
        else
            std::memcpy(&argument.f, &raw, sizeof raw);
        message.arguments.push_back(argument);
    }
    return true;
}

}  // namespace

bool Decode(const std::vector<uint8_t>& bytes, Packet& packet, std::string& error) {
    Reader reader(bytes.data(), bytes.size());
    packet = Packet();
    bool ok = true;
    if (bytes.size() % 4 != 0) {
        ok = reader.Fail("size not a multiple of 4");
    } else if (bytes.size() >= 8 && std::memcmp(bytes.data(), "#bundle", 8) == 0) {
        packet.bundle = true;
        reader.at = 8;
        ok = reader.Uint32(packet.seconds) && reader.Uint32(packet.fraction);
        while (ok && reader.at < reader.size) {
            uint32_t length = 0;
            ok = reader.Uint32(length);
            if (!ok) break;
            if (length % 4 != 0 || length > reader.size - reader.at) {
                ok = reader.Fail("element size " + std::to_string(length));
                break;
            }
            Reader inner(bytes.data() + reader.at, length);
            Message message;
            // The element must be used up exactly: a 16-byte message declared as 20 is refused.
            ok = ReadMessage(inner, message) && inner.at == length;
            if (!ok) {
                // A position in inner.error counts from the start of the element, not of the
                // datagram.
                reader.error =
                    inner.error.empty() ? "element longer than its content" : inner.error;
                break;
            }
            packet.messages.push_back(message);
            reader.at += length;
        }
    } else {
        Message message;
        ok = ReadMessage(reader, message);
        if (ok && reader.at != reader.size) ok = reader.Fail("bytes after the message");
        if (ok) packet.messages.push_back(message);
    }
    error = reader.error;
    return ok;
}

}  // namespace osctest
