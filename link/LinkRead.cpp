/*
 * Passes at most one buffer of queued bytes to DecodeRead, and calls it even with zero bytes so
 * that a failed read takes the same path.
 */
#include "LinkRead.h"

#include <algorithm>

namespace tactilink {

int32_t ReadAndDecode(ByteQueue* queue, StreamState& state, SlotValues& raw,
                      SlotValues& published) {
    uint8_t buffer[kReceiveBufferSize];
    size_t got = 0;
    if (queue != nullptr) {
        const long queued = queue->Queued();
        if (queued > 0) {
            const size_t wanted = std::min(static_cast<size_t>(queued), kReceiveBufferSize);
            const long read = queue->Read(buffer, wanted);
            // Capping at wanted keeps got inside the buffer whatever count Read reports.
            if (read > 0) got = std::min(static_cast<size_t>(read), wanted);
        }
    }
    DecodeRead(buffer, got, state, raw, published);
    return static_cast<int32_t>(got);
}

}  // namespace tactilink
