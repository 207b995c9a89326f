/*
 * Turns Message values into OSC bytes through liblo. BuildLoMessage copies the arguments into a
 * liblo message, which WriteBundle hands to a bundle and WriteMessage serialises by itself. Both
 * release their liblo objects before returning and leave out empty when they report failure.
 * ToTimeTag converts a system clock time into the stamp of a bundle.
 */
#include "OscPacket.h"

#include <lo/lo.h>

namespace osc {

namespace {

// Seconds from 1900 (the OSC epoch) to 1970 (the system clock's).
constexpr uint64_t kEpochOffset = 2208988800u;

// A liblo message holding the arguments of message; null when liblo ran out of memory.
lo_message BuildLoMessage(const Message& message) {
    lo_message built = lo_message_new();
    if (!built) return nullptr;
    for (const Message::Argument& argument : message.Arguments()) {
        const int result = argument.type == 'i' ? lo_message_add_int32(built, argument.i)
                                                : lo_message_add_float(built, argument.f);
        if (result != 0) {
            // The half-filled message is freed here, so a null result leaves the caller nothing to
            // release.
            lo_message_free(built);
            return nullptr;
        }
    }
    return built;
}

}  // namespace

TimeTag ToTimeTag(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<nanoseconds>(time.time_since_epoch()).count();
    // Floor division, so that instants before 1970 still get the fraction right.
    int64_t seconds = sinceEpoch / 1000000000;
    int64_t nanos = sinceEpoch % 1000000000;
    // C++ division rounds toward zero: a quarter second before 1970 gives 0 s and -250000000 ns,
    // turned here into -1 s and 750000000 ns.
    if (nanos < 0) {
        nanos += 1000000000;
        --seconds;
    }
    TimeTag tag;
    // Unsigned addition wraps, so negative seconds come out right: -1 gives 2208988799. The cast
    // keeps the low 32 bits, which start again from 0 in 2036, as OSC time tags do.
    tag.seconds = static_cast<uint32_t>(static_cast<uint64_t>(seconds) + kEpochOffset);
    // nanos is below 2^30, so the shift fits in 64 bits and the result in 32: 500000000 ns gives
    // 2^31, half a second.
    tag.fraction = static_cast<uint32_t>((static_cast<uint64_t>(nanos) << 32) / 1000000000u);
    return tag;
}

Message::Message(std::string address) : address_(std::move(address)) {}

// The type and its union member are set together, because BuildLoMessage chooses the member to
// read by the type alone.
void Message::AddInt32(int32_t value) {
    Argument argument;
    argument.type = 'i';
    argument.i = value;
    arguments_.push_back(argument);
}

void Message::AddFloat(float value) {
    Argument argument;
    argument.type = 'f';
    argument.f = value;
    arguments_.push_back(argument);
}

bool WriteBundle(TimeTag time, const std::vector<const Message*>& messages,
                 std::vector<uint8_t>& out) {
    out.clear();
    lo_timetag tag;
    tag.sec = time.seconds;
    tag.frac = time.fraction;
    lo_bundle bundle = lo_bundle_new(tag);
    if (!bundle) return false;
    bool complete = true;
    for (const Message* message : messages) {
        lo_message built = BuildLoMessage(*message);
        if (!built) {
            complete = false;
            break;
        }
        // The bundle takes the message: freeing the bundle frees it.
        if (lo_bundle_add_message(bundle, message->Address().c_str(), built) != 0) {
            // The bundle did not take this message, so freeing the bundle would not free it.
            lo_message_free(built);
            complete = false;
            break;
        }
    }
    if (complete) {
        size_t size = lo_bundle_length(bundle);
        // The room is made before serialising, as liblo writes into the caller's buffer; size then
        // tells how much was written.
        out.resize(size);
        if (!lo_bundle_serialise(bundle, out.data(), &size)) {
            out.clear();
            complete = false;
        } else {
            out.resize(size);
        }
    }
    lo_bundle_free_recursive(bundle);
    return complete;
}

bool WriteMessage(const Message& message, std::vector<uint8_t>& out) {
    out.clear();
    lo_message built = BuildLoMessage(message);
    if (!built) return false;
    size_t size = lo_message_length(built, message.Address().c_str());
    out.resize(size);
    const bool written =
        lo_message_serialise(built, message.Address().c_str(), out.data(), &size) != nullptr;
    if (written)
        out.resize(size);
    else
        out.clear();
    lo_message_free(built);
    return written;
}

}  // namespace osc
