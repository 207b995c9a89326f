// The destination as the user writes it: names, IPv4, IPv6 in brackets, ports.
#include <gtest/gtest.h>

#include "OscAddress.h"

namespace {

// One accepted text and the fields it must give. The host is expected without its brackets, and
// ipv6 tells that they were there.
struct Good {
    const char* text;
    const char* host;
    uint16_t port;
    bool ipv6;
};

TEST(OscAddress, GoodDestinations) {
    // Holds both ends of the port range, 1 and 65535. A zone such as %lo and the final dot of a
    // full name stay in the host, while "09000" is read as the number 9000.
    const Good cases[] = {
        {"127.0.0.1:9000", "127.0.0.1", 9000, false},
        {"localhost:57120", "localhost", 57120, false},
        {"studio-2.lab.example.org:1", "studio-2.lab.example.org", 1, false},
        {"host_with_underscore:65535", "host_with_underscore", 65535, false},
        {"fqdn.example.:9000", "fqdn.example.", 9000, false},
        {"239.255.0.1:7000", "239.255.0.1", 7000, false},
        {"[::1]:9000", "::1", 9000, true},
        {"[ff02::1%lo]:9000", "ff02::1%lo", 9000, true},
        {"[2001:db8::7]:09000", "2001:db8::7", 9000, true},  // leading zero in the port
        {"[::ffff:127.0.0.1]:80", "::ffff:127.0.0.1", 80, true},
        {"a:2", "a", 2, false},
    };
    for (const Good& c : cases) {
        osc::Destination destination;
        std::string error;
        // ASSERT rather than EXPECT: after a refusal the fields compared below would mean nothing.
        ASSERT_TRUE(osc::ParseDestination(c.text, destination, error)) << c.text << ": " << error;
        EXPECT_EQ(destination.host, c.host) << c.text;
        EXPECT_EQ(destination.port, c.port) << c.text;
        EXPECT_EQ(destination.ipv6Literal, c.ipv6) << c.text;
    }
}

TEST(OscAddress, MalformedDestinationsSayWhyInFrench) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "adresse vide"},
        {"127.0.0.1", "port manquant"},
        {"127.0.0.1:", "port manquant"},
        {":9000", "hôte manquant"},
        {"127.0.0.1:0", "port incorrect"},
        {"127.0.0.1:65536", "port incorrect"},
        {"127.0.0.1:123456", "port incorrect"},
        {"127.0.0.1:99999999999999999999", "port incorrect"},
        {"127.0.0.1:9o00", "port incorrect"},
        {"127.0.0.1:-1", "port incorrect"},
        {"127.0.0.1: 9000", "caractère inattendu"},
        {"127.0.0.1:90\t00", "caractère inattendu"},
        {"[::1\n]:9000", "caractère inattendu"},
        {"::1:9000", "entre crochets"},
        {"fe80::1", "entre crochets"},
        {"[::1:9000", "« ] » manquant"},
        {"[::1]9000", "port manquant après l'adresse IPv6"},
        {"[::1]", "port manquant après l'adresse IPv6"},
        {"[]:9000", "adresse IPv6 incorrecte"},
        {"[127.0.0.1]:9000", "adresse IPv6 incorrecte"},
        {"[::g]:9000", "adresse IPv6 incorrecte"},
        {"[ff02::1%]:9000", "adresse IPv6 incorrecte"},
        {"[ff02::1%a b]:9000", "caractère inattendu"},
        {"[ff02::1%a*b]:9000", "adresse IPv6 incorrecte"},
        {"256.0.0.1:9000", "adresse IPv4 incorrecte"},
        {"10.0.1:9000", "adresse IPv4 incorrecte"},
        {"1.2.3.4.5:9000", "adresse IPv4 incorrecte"},
        {"host name:9000", "caractère inattendu"},
        {"-host:9000", "nom d'hôte incorrect"},
        {"host-:9000", "nom d'hôte incorrect"},
        {"a..b:9000", "nom d'hôte incorrect"},
        {".:9000", "incorrecte"},
        {"h\xc3\xb4te:9000", "caractère inattendu"},
        {"host/x:9000", "nom d'hôte incorrect"},
        {"osc.udp://host:9000", "sans « osc.udp:// »"},
    };
    for (const auto& [text, reason] : cases) {
        osc::Destination destination;
        // A marker that no case contains, to show that a refusal does not write to the host.
        destination.host = "unchanged";
        std::string error;
        EXPECT_FALSE(osc::ParseDestination(text, destination, error)) << text;
        EXPECT_NE(error.find(reason), std::string::npos) << text << " gave: " << error;
        EXPECT_EQ(destination.host, "unchanged") << "a failed parse leaves the destination";
    }
}

TEST(OscAddress, ANulByteIsRefusedNotCutShort) {
    osc::Destination destination;
    std::string error;
    // The length is passed because a string made from the literal alone would end at the first
    // zero byte, and the parser would never see the rest.
    EXPECT_FALSE(osc::ParseDestination(std::string("[::\0\n]:900", 11), destination, error));
    EXPECT_FALSE(osc::ParseDestination(std::string("localhost\0x:9", 13), destination, error));
}

TEST(OscAddress, LongestNameAndLabelPass) {
    osc::Destination destination;
    std::string error;
    // 63 characters is the longest label DNS allows. The first text below is at that limit, and
    // the second adds one "x" to make 64.
    const std::string label(63, 'x');
    EXPECT_TRUE(osc::ParseDestination(label + ".org:9", destination, error)) << error;
    EXPECT_FALSE(osc::ParseDestination(label + "x.org:9", destination, error));
    // 4 labels of 63 plus 3 dots: 255 characters, over the 253 of a name.
    const std::string tooLong = label + "." + label + "." + label + "." + label;
    // Every label is within its own limit here, so only the total length can cause the refusal.
    EXPECT_FALSE(osc::ParseDestination(tooLong + ":9", destination, error));
}

TEST(OscAddress, TextGivesTheBracketsBack) {
    // The texts are already in the form that is written back. One with port "09000" would not do,
    // since the port is kept as a number and its leading zero is lost.
    for (const char* text : {"[::1]:9000", "127.0.0.1:1", "host.example:65535"}) {
        osc::Destination destination;
        std::string error;
        ASSERT_TRUE(osc::ParseDestination(text, destination, error));
        EXPECT_EQ(osc::DestinationText(destination), text);
    }
}

}  // namespace
