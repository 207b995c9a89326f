// A real UDP receiver on the loopback interface for the tests: one host (127.0.0.1,
// ::1) on a port the system picks, or a multicast group joined on lo.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace osctest {

struct Datagram {
    std::vector<uint8_t> bytes;
    int ttl = -1;  // the IP time to live (hop limit) it arrived with
};

class UdpReceiver {
public:
    // Bound to address (numeric, "127.0.0.1" or "::1") on a free port.
    static UdpReceiver OnHost(const std::string& address);
    // Joined to an IPv4 group on lo, on port (0: a free one).
    static UdpReceiver OnGroup(const std::string& group, uint16_t port);

    UdpReceiver(UdpReceiver&& other) noexcept;
    ~UdpReceiver();

    bool Ok() const { return socket_ >= 0; }
    uint16_t Port() const { return port_; }
    // The next datagram, waiting at most timeoutMs for it.
    std::optional<Datagram> Receive(int timeoutMs);
    // Every datagram already queued, without waiting.
    std::vector<Datagram> Drain();

private:
    UdpReceiver() = default;
    int socket_ = -1;
    uint16_t port_ = 0;
    bool v6_ = false;
};

}  // namespace osctest
