// The destination of the OSC output as the user writes it: HOST:PORT, where HOST is a
// name, an IPv4 address, or an IPv6 address in brackets ([::1]:9000, [ff02::1%lo]:9000).
// Syntax only: whether a name exists is known when the sender resolves it.
#pragma once

#include <cstdint>
#include <string>

namespace osc {

struct Destination {
    std::string host;  // without the brackets of an IPv6 address
    uint16_t port = 0;
    bool ipv6Literal = false;
};

// Parses HOST:PORT. On failure returns false and error says why, in French.
bool ParseDestination(const std::string& text, Destination& destination, std::string& error);

// HOST:PORT again, with the brackets of an IPv6 address.
std::string DestinationText(const Destination& destination);

}  // namespace osc
