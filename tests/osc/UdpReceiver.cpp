/*
 * Receives real UDP datagrams together with the time to live they arrived with. The two factories
 * make a socket, ask the kernel to report that value, bind, and read back the port; if socket,
 * address, bind or group join fails they return a receiver whose Ok() is false. Receive waits with
 * poll and then reads one datagram, and Drain repeats it with no wait.
 */
#include "UdpReceiver.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace osctest {

namespace {

// Asks the kernel which port the socket got, since binding to port 0 lets it choose. Gives 0 when
// the question fails.
uint16_t BoundPort(int socket) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

}  // namespace

UdpReceiver UdpReceiver::OnHost(const std::string& address) {
    UdpReceiver receiver;
    // A colon occurs in a numeric IPv6 address but not in an IPv4 one.
    const bool v6 = address.find(':') != std::string::npos;
    receiver.v6_ = v6;
    const int made = socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (made < 0) return receiver;
    const int on = 1;
    bool ok;
    if (v6) {
        // Without this option the hop limit is not delivered, and ttl would stay -1.
        setsockopt(made, IPPROTO_IPV6, IPV6_RECVHOPLIMIT, &on, sizeof on);
        sockaddr_in6 bound{};
        // sin6_port stays zero from the initializer: the kernel picks a free port.
        bound.sin6_family = AF_INET6;
        ok = inet_pton(AF_INET6, address.c_str(), &bound.sin6_addr) == 1 &&
             bind(made, reinterpret_cast<sockaddr*>(&bound), sizeof bound) == 0;
    } else {
        setsockopt(made, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
        sockaddr_in bound{};
        bound.sin_family = AF_INET;
        ok = inet_pton(AF_INET, address.c_str(), &bound.sin_addr) == 1 &&
             bind(made, reinterpret_cast<sockaddr*>(&bound), sizeof bound) == 0;
    }
    if (!ok) {
        close(made);
        return receiver;
    }
    receiver.socket_ = made;
    receiver.port_ = BoundPort(made);
    return receiver;
}

UdpReceiver UdpReceiver::OnGroup(const std::string& group, uint16_t port) {
    UdpReceiver receiver;
    const int made = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (made < 0) return receiver;
    const int on = 1;
    // Lets a second receiver bind the same group and port; it has to be set before bind.
    setsockopt(made, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(made, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(port);
    ip_mreqn join{};
    join.imr_ifindex = int(if_nametoindex("lo"));
    const bool ok = inet_pton(AF_INET, group.c_str(), &bound.sin_addr) == 1 &&
                    inet_pton(AF_INET, group.c_str(), &join.imr_multiaddr) == 1 &&
                    bind(made, reinterpret_cast<sockaddr*>(&bound), sizeof bound) == 0 &&
                    setsockopt(made, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) == 0;
    if (!ok) {
        close(made);
        return receiver;
    }
    receiver.socket_ = made;
    receiver.port_ = BoundPort(made);
    return receiver;
}

UdpReceiver::UdpReceiver(UdpReceiver&& other) noexcept
    : socket_(other.socket_), port_(other.port_), v6_(other.v6_) {
    // The moved-from object must not close the descriptor the new one now owns.
    other.socket_ = -1;
}

UdpReceiver::~UdpReceiver() {
    if (socket_ >= 0) close(socket_);
}

std::optional<Datagram> UdpReceiver::Receive(int timeoutMs) {
    // poll skips a negative descriptor, so a receiver that is not Ok() just times out.
    pollfd waiting{socket_, POLLIN, 0};
    if (poll(&waiting, 1, timeoutMs) != 1) return std::nullopt;
    Datagram datagram;
    // Larger than a UDP payload can be, so nothing is cut off.
    datagram.bytes.resize(65536);
    char control[256];
    iovec part{datagram.bytes.data(), datagram.bytes.size()};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    // poll may announce a datagram that the kernel then drops; without this flag the read could
    // block past timeoutMs.
    const ssize_t got = recvmsg(socket_, &header, MSG_DONTWAIT);
    if (got < 0) return std::nullopt;
    datagram.bytes.resize(size_t(got));
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
        if ((c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) ||
            (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_HOPLIMIT)) {
            int ttl = 0;
            std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
            datagram.ttl = ttl;
        }
    }
    return datagram;
}

// Stops at the first empty result. A datagram of zero bytes is still a result and does not end the
// loop.
std::vector<Datagram> UdpReceiver::Drain() {
    std::vector<Datagram> all;
    while (auto datagram = Receive(0)) all.push_back(std::move(*datagram));
    return all;
}

}  // namespace osctest
