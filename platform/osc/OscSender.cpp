/*
 * Opens a UDP socket for one resolved address and sends datagrams through it without waiting. Open
 * looks up the interface, resolves the host, and tries the addresses until one gives a socket that
 * Configure accepts. The socket and a copy of the address then belong to the Sender, which closes
 * the socket when destroyed. Send records each outcome in plain counters, so calls from several
 * threads need a lock around them.
 */
#include "OscSender.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace osc {

// The destination as sendto wants it. sockaddr_storage has room for an IPv4 or an IPv6 address,
// and length says how much of it is used.
struct Sender::Peer {
    sockaddr_storage address{};
    socklen_t length = 0;
};

namespace {

std::string NameServiceReason(int code) {
    switch (code) {
        case EAI_NONAME:
#if defined(EAI_NODATA) && EAI_NODATA != EAI_NONAME
        // Compiled only where the two codes differ, since two cases with the same value are an
        // error.
        case EAI_NODATA:
#endif
            return "nom d'hôte inconnu";
        case EAI_AGAIN:
            return "service de noms injoignable pour le moment";
        case EAI_FAIL:
            return "échec du service de noms";
        case EAI_FAMILY:
        case EAI_ADDRFAMILY:
            return "aucune adresse utilisable pour cet hôte";
        case EAI_SYSTEM:
            // With EAI_SYSTEM the resolver's own code says nothing more; the cause is in errno.
            return std::strerror(errno);
        default:
            return gai_strerror(code);
    }
}

bool IsMulticast(const sockaddr* address) {
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        return IN_MULTICAST(ntohl(v4->sin_addr.s_addr));
    }
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        return IN6_IS_ADDR_MULTICAST(&v6->sin6_addr);
    }
    return false;
}

// The numeric flags keep getnameinfo from asking the name service. A failure gives "?" and does
// not stop Open, as the text is only for display.
std::string NumericText(const sockaddr* address, socklen_t length) {
    char host[NI_MAXHOST] = {};
    char port[NI_MAXSERV] = {};
    if (getnameinfo(address, length, host, sizeof host, port, sizeof port,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "?";
    if (address->sa_family == AF_INET6) return std::string("[") + host + "]:" + port;
    return std::string(host) + ":" + port;
}

// The options of one socket; false with errno set when the system refuses one.
bool Configure(int socket, int family, bool multicast, const SenderSettings& settings,
               unsigned interfaceIndex) {
    const bool v6 = family == AF_INET6;
    const int level = v6 ? IPPROTO_IPV6 : IPPROTO_IP;
    if (multicast) {
        // With no ttl chosen, 1 keeps the group's datagrams on the local network, as routers do
        // not pass them on.
        const int ttl = settings.ttl < 0 ? 1 : settings.ttl;
        const int loop = 1;  // receivers on this machine get the group too
        if (setsockopt(socket, level, v6 ? IPV6_MULTICAST_HOPS : IP_MULTICAST_TTL, &ttl,
                       sizeof ttl) != 0 ||
            setsockopt(socket, level, v6 ? IPV6_MULTICAST_LOOP : IP_MULTICAST_LOOP, &loop,
                       sizeof loop) != 0)
            return false;
        // Index 0 means that no interface was named, and the system's choice stands.
        if (interfaceIndex != 0) {
            if (v6) {
                const int index = static_cast<int>(interfaceIndex);
                if (setsockopt(socket, level, IPV6_MULTICAST_IF, &index, sizeof index) != 0)
                    return false;
            } else {
                // IPv6 takes a bare index, IPv4 this structure; with only imr_ifindex filled in,
                // the interface is chosen by number, not by address.
                ip_mreqn request{};
                request.imr_ifindex = static_cast<int>(interfaceIndex);
                if (setsockopt(socket, level, IP_MULTICAST_IF, &request, sizeof request) != 0)
                    return false;
            }
        }
    } else if (settings.ttl >= 0) {
        const int ttl = settings.ttl;
        if (setsockopt(socket, level, v6 ? IPV6_UNICAST_HOPS : IP_TTL, &ttl, sizeof ttl) != 0)
            return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<Sender> Sender::Open(const Destination& destination, const SenderSettings& settings,
                                     std::string& error) {
    unsigned interfaceIndex = 0;
    if (!settings.interfaceName.empty()) {
        interfaceIndex = if_nametoindex(settings.interfaceName.c_str());
        // if_nametoindex returns 0 for an unknown name, which is why 0 can stand for "none chosen"
        // in Configure. A wrong name fails even when the destination is a single host.
        if (interfaceIndex == 0) {
            error = "interface réseau inconnue « " + settings.interfaceName + " »";
            return nullptr;
        }
    }

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    // The port is already a number, and so is an address in brackets: the flags make getaddrinfo
    // parse them without a lookup.
    hints.ai_flags = AI_NUMERICSERV | (destination.ipv6Literal ? AI_NUMERICHOST : 0);
    addrinfo* found = nullptr;
    const std::string port = std::to_string(destination.port);
    const int code = getaddrinfo(destination.host.c_str(), port.c_str(), &hints, &found);
    if (code != 0) {
        error = "hôte introuvable « " + destination.host + " » (" + NameServiceReason(code) + ")";
        return nullptr;
    }

    // IPv4 addresses of a name first: most OSC receivers listen on IPv4 only (IPv6 is
    // asked for with an address in brackets). Then the resolver's order.
    int lastErrno = EAFNOSUPPORT;
    for (const int pass : {AF_INET, AF_INET6}) {
        for (const addrinfo* candidate = found; candidate; candidate = candidate->ai_next) {
            if (candidate->ai_family != pass) continue;
            const int made = socket(candidate->ai_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                    IPPROTO_UDP);
            if (made < 0) {
                lastErrno = errno;
                continue;
            }
            const bool multicast = IsMulticast(candidate->ai_addr);
            if (!Configure(made, candidate->ai_family, multicast, settings, interfaceIndex)) {
                // Read before close, which may change errno.
                lastErrno = errno;
                close(made);
                continue;
            }
            auto peer = std::make_unique<Peer>();
            // Copied, because freeaddrinfo releases the list that the candidate belongs to; the
            // text is made before that call for the same reason.
            std::memcpy(&peer->address, candidate->ai_addr, candidate->ai_addrlen);
            peer->length = candidate->ai_addrlen;
            std::string text = NumericText(candidate->ai_addr, candidate->ai_addrlen);
            freeaddrinfo(found);
            // The constructor is private, so std::make_unique could not call it.
            return std::unique_ptr<Sender>(new Sender(made, std::move(peer), multicast, text));
        }
    }
    freeaddrinfo(found);
    error = "prise réseau impossible vers « " + DestinationText(destination) + " » (" +
            std::strerror(lastErrno) + ")";
    return nullptr;
}

// Takes over the open socket; from here on the destructor closes it.
Sender::Sender(int socket, std::unique_ptr<Peer> peer, bool multicast, std::string addressText)
    : socket_(socket),
      peer_(std::move(peer)),
      multicast_(multicast),
      addressText_(std::move(addressText)) {}

Sender::~Sender() {
    close(socket_);
}

bool Sender::Send(const uint8_t* data, size_t size) {
    // Unconnected: a port nobody listens on sends back nothing that a later call would see.
    const ssize_t written =
        sendto(socket_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL,
               reinterpret_cast<const sockaddr*>(&peer_->address), peer_->length);
    if (written == static_cast<ssize_t>(size)) {
        ++sent_;
        return true;
    }
    // A short count sets no errno, so EMSGSIZE is recorded for it. The value stays after later
    // successes, as the last failure and not the present state.
    lastError_ = written < 0 ? errno : EMSGSIZE;
    ++failed_;
    return false;
}

}  // namespace osc
