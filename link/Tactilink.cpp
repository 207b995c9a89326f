// libTactilink.so: the exported entry points of the glove link.
#include "Tactilink.h"

#include <string>

#include "LinkRead.h"
#include "Message.h"
#include "SerialPort.h"

extern "C" {
TACTILINK_API uint32_t AN_ext[tactilink::kSlotCount] = {};
TACTILINK_API uint32_t AN[tactilink::kSlotCount] = {};
}

namespace {

// One port, one calling thread: the stream in progress lives with the library.
tactilink::StreamState g_stream;

class SerialByteQueue final : public tactilink::ByteQueue {
public:
    explicit SerialByteQueue(platform::SerialPort* port) : port_(port) {}
    long Queued() override { return platform::SerialQueuedBytes(port_); }
    long Read(uint8_t* buffer, size_t maxBytes) override {
        return platform::ReadSerial(port_, buffer, maxBytes);
    }

private:
    platform::SerialPort* port_;
};

}  // namespace

extern "C" TACTILINK_API void* OpenTactilink(const char* portName) {
    const std::string name = portName != nullptr ? portName : "";
    platform::SerialPort* port = platform::OpenSerialPort(name);
    if (port == nullptr) {
        platform::ShowMessage("Impossible d'ouvrir " + name);
        return nullptr;
    }
    // A new connection starts a new stream; a failed one leaves the old intact.
    g_stream = tactilink::StreamState{};
    return port;
}

extern "C" TACTILINK_API int32_t ReadTactilink(void* port) {
    auto* serial = static_cast<platform::SerialPort*>(port);
    // A device that is gone ends its stream and reads nothing: the bytes a device
    // delivers later, through a new handle, never complete a frame begun here.
    if (platform::SerialDeviceGone(serial)) {
        g_stream = tactilink::StreamState{};
        serial = nullptr;
    }
    if (serial == nullptr) return tactilink::ReadAndDecode(nullptr, g_stream, AN, AN_ext);
    SerialByteQueue queue(serial);
    return tactilink::ReadAndDecode(&queue, g_stream, AN, AN_ext);
}
