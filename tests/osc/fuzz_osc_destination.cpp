// Fuzz target of the destination parser (HOST:PORT from the command line or the
// environment). Whatever the bytes, the parser either refuses them with a reason or
// gives a destination that writes back to a text it reads again as the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "OscAddress.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    osc::Destination destination;
    std::string error;
    if (!osc::ParseDestination(text, destination, error)) {
        Require(!error.empty());
        return 0;
    }
    Require(error.empty());
    Require(!destination.host.empty() && destination.port >= 1);
    Require(destination.host.find_first_of(" \t\r\n/") == std::string::npos);
    Require(destination.ipv6Literal == (text[0] == '['));
    osc::Destination again;
    Require(osc::ParseDestination(osc::DestinationText(destination), again, error));
    Require(again.host == destination.host && again.port == destination.port &&
            again.ipv6Literal == destination.ipv6Literal);
    return 0;
}
