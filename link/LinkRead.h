// One read of the glove link: drain what the port has queued, within the receive
// buffer, and decode it. Kept apart from the port so a test can stand in for it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "FrameDecoder.h"

namespace tactilink {

// Bytes taken by one read at most; the rest stays queued for the next read.
inline constexpr size_t kReceiveBufferSize = 10000;

// The two port operations a read needs.
class ByteQueue {
public:
    virtual ~ByteQueue() = default;
    // Bytes waiting; negative when the status cannot be had.
    virtual long Queued() = 0;
    // Reads at most maxBytes of them without waiting; negative on error.
    virtual long Read(uint8_t* buffer, size_t maxBytes) = 0;
};

// Reads from queue (none: nothing is read) and decodes what came, continuing the
// stream. A queue that cannot be read delivers no byte, so every slot reads 0.
// Returns the number of bytes read.
int32_t ReadAndDecode(ByteQueue* queue, StreamState& state, SlotValues& raw, SlotValues& published);

}  // namespace tactilink
