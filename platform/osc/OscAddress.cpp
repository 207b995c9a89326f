/*
 * Splits a HOST:PORT text and checks both halves by syntax, without touching the network.
 * ParseDestination first refuses characters no address holds, then takes a leading '[' as the IPv6
 * form and the rest as an IPv4 address or a name. Both forms leave a port text, which ParsePort
 * checks last. The result is built in a local Destination and copied out only on success, so a
 * failed parse leaves the caller's one as it was.
 */
#include "OscAddress.h"

#include <arpa/inet.h>

#include <cctype>

namespace osc {

namespace {

bool AllDigits(const std::string& text) {
    // The loop finds nothing wrong in an empty text, so it is refused here.
    if (text.empty()) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Writes port only on success. Leading zeros pass: "00080" gives 80, while "0", "65536" and "+80"
// are refused. The digits test has to come before std::stoul, which throws on a text without a
// number.
bool ParsePort(const std::string& text, uint16_t& port, std::string& error) {
    if (text.empty()) {
        error = "port manquant (HÔTE:PORT)";
        return false;
    }
    // At most five digits: a longer run of digits would overflow before the range check.
    if (!AllDigits(text) || text.size() > 5 || std::stoul(text) < 1 || std::stoul(text) > 65535) {
        error = "port incorrect « " + text + " » (un nombre de 1 à 65535)";
        return false;
    }
    port = static_cast<uint16_t>(std::stoul(text));
    return true;
}

// A zone names an interface or its number: fe80::1%eth0, ff02::1%2.
bool ValidZone(const std::string& zone) {
    if (zone.empty() || zone.size() > 15) return false;
    for (char c : zone) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '-' && c != '_' && c != '.') return false;
    }
    return true;
}

bool ValidIpv6(const std::string& host) {
    const size_t percent = host.find('%');
    // inet_pton takes no zone, so it is cut off first: "fe80::1%eth0" is checked as "fe80::1" and
    // "eth0". Without a '%', percent is npos and substr keeps the whole host.
    const std::string address = host.substr(0, percent);
    in6_addr parsed{};
    if (inet_pton(AF_INET6, address.c_str(), &parsed) != 1) return false;
    return percent == std::string::npos || ValidZone(host.substr(percent + 1));
}

// Also true for an empty text, which ParseDestination refuses before it asks. "1.2.3" counts as
// numeric, so it fails as an IPv4 address instead of passing as a name.
bool LooksNumeric(const std::string& host) {
    for (char c : host)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') return false;
    return true;
}

// Host names: dot-separated labels of letters, digits, '-' and '_' (seen on real
// networks), none empty or longer than 63, none starting or ending with '-'; one
// final dot allowed (a fully qualified name).
bool ValidName(std::string host) {
    // Only one final dot goes: "a.." becomes "a.", whose empty last label is refused below.
    if (!host.empty() && host.back() == '.') host.pop_back();
    if (host.empty() || host.size() > 253) return false;
    size_t start = 0;
    // The "<=" gives the empty label after a trailing dot its turn: for "a.", start reaches 2,
    // equal to the size, and the label is empty. For "a", start is 2 against a size of 1 and the
    // loop ends.
    while (start <= host.size()) {
        size_t end = host.find('.', start);
        if (end == std::string::npos) end = host.size();
        const std::string label = host.substr(start, end - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        for (char c : label) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (!std::isalnum(u) && c != '-' && c != '_') return false;
        }
        start = end + 1;
    }
    return true;
}

}  // namespace

bool ParseDestination(const std::string& text, Destination& destination, std::string& error) {
    Destination parsed;
    std::string portText;
    if (text.empty()) {
        error = "adresse vide (HÔTE:PORT attendu)";
        return false;
    }
    // A byte of a UTF-8 accent is caught whether char is signed (negative, so below 0x21) or
    // unsigned (above 0x7E).
    for (char c : text) {
        // Blanks, control characters (a NUL would cut the text short for the system)
        // and anything beyond ASCII belong to no address.
        if (c < 0x21 || c > 0x7E) {
            error = "caractère inattendu dans l'adresse (HÔTE:PORT attendu)";
            return false;
        }
    }
    if (text.find("://") != std::string::npos) {
        // A liblo-style URL (osc.udp://host:port/).
        error = "écrire seulement HÔTE:PORT, sans « osc.udp:// »";
        return false;
    }
    if (text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos) {
            error = "« ] » manquant après l'adresse IPv6";
            return false;
        }
        // For "[::1]:9000", close is 4: the host is the 3 characters from 1, the ':' is at 5 and
        // the port starts at 6.
        parsed.host = text.substr(1, close - 1);
        parsed.ipv6Literal = true;
        if (!ValidIpv6(parsed.host)) {
            error = "adresse IPv6 incorrecte « " + parsed.host + " »";
            return false;
        }
        // The size test guards the index when the text ends at the bracket. "[::1]:" gets through
        // with an empty port text, which ParsePort refuses.
        if (close + 1 >= text.size() || text[close + 1] != ':') {
            error = "port manquant après l'adresse IPv6 ([ADRESSE]:PORT)";
            return false;
        }
        portText = text.substr(close + 2);
    } else {
        // The last colon separates the port, so "::1:9000" gives the host "::1", whose remaining
        // colons lead to the advice about brackets.
        const size_t colon = text.rfind(':');
        if (colon == std::string::npos) {
            error = "port manquant (HÔTE:PORT)";
            return false;
        }
        parsed.host = text.substr(0, colon);
        portText = text.substr(colon + 1);
        if (parsed.host.find(':') != std::string::npos) {
            error = "une adresse IPv6 s'écrit entre crochets, par exemple [::1]:9000";
            return false;
        }
        if (parsed.host.empty()) {
            error = "hôte manquant (HÔTE:PORT)";
            return false;
        }
        if (LooksNumeric(parsed.host)) {
            // Digits and dots only: an IPv4 address, never a name.
            in_addr address{};
            if (inet_pton(AF_INET, parsed.host.c_str(), &address) != 1) {
                error = "adresse IPv4 incorrecte « " + parsed.host + " »";
                return false;
            }
        } else if (!ValidName(parsed.host)) {
            error = "nom d'hôte incorrect « " + parsed.host + " »";
            return false;
        }
    }
    if (!ParsePort(portText, parsed.port, error)) return false;
    destination = parsed;
    return true;
}

std::string DestinationText(const Destination& destination) {
    const std::string host =
        destination.ipv6Literal ? "[" + destination.host + "]" : destination.host;
    return host + ":" + std::to_string(destination.port);
}

}  // namespace osc
