// Sends datagrams to one UDP destination without ever waiting: the name is resolved
// once when the sender opens, the socket never blocks, and a datagram the system cannot
// take at once is dropped and counted. Unicast and multicast, IPv4 and IPv6.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "OscAddress.h"

namespace osc {

struct SenderSettings {
    // Time to live of the datagrams; -1 keeps the defaults: 1 for a multicast group,
    // the system's own for one host.
    int ttl = -1;
    // Interface that multicast datagrams leave by (lo, eth0...); empty: the system's
    // choice (the route to the group). Unused for one host.
    std::string interfaceName;
};

class Sender {
public:
    // Resolves the destination (this may wait on the name service) and makes the socket.
    // Null on failure, with the reason in French in error.
    static std::unique_ptr<Sender> Open(const Destination& destination,
                                        const SenderSettings& settings, std::string& error);
    ~Sender();
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    // Hands one datagram to the system without waiting. False when it was not taken
    // (buffer full, network unreachable...): the datagram is dropped.
    bool Send(const uint8_t* data, size_t size);

    bool Multicast() const { return multicast_; }
    // The resolved address, numeric: 127.0.0.1:9000, [::1]:9000.
    const std::string& AddressText() const { return addressText_; }
    uint64_t SentCount() const { return sent_; }
    uint64_t FailedCount() const { return failed_; }
    // errno of the last failed Send, 0 before any.
    int LastError() const { return lastError_; }

private:
    struct Peer;
    Sender(int socket, std::unique_ptr<Peer> peer, bool multicast, std::string addressText);

    int socket_;
    std::unique_ptr<Peer> peer_;
    bool multicast_;
    std::string addressText_;
    uint64_t sent_ = 0;
    uint64_t failed_ = 0;
    int lastError_ = 0;
};

}  // namespace osc
