// The UDP sender against real receivers on the loopback interface: one host over IPv4
// and IPv6, a multicast group on lo with two receivers, the time to live, and the
// failures that must not stop anything.
#include <gtest/gtest.h>
#include <netdb.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "OscSender.h"
#include "UdpReceiver.h"

namespace {

using osctest::UdpReceiver;

// The longest wait for a datagram expected to arrive. Receive returns as soon as it does, so a
// passing run does not spend this time.
constexpr int kWaitMs = 5000;
const char kGroup[] = "239.255.42.99";

// Fills the destination directly, so these tests do not depend on the text parser.
osc::Destination To(const std::string& host, uint16_t port, bool ipv6 = false) {
    osc::Destination destination;
    destination.host = host;
    destination.port = port;
    destination.ipv6Literal = ipv6;
    return destination;
}

// Opens a sender that is expected to work. A failure is recorded with its reason but null still
// comes back, so callers check the pointer before they use it.
std::unique_ptr<osc::Sender> Open(const osc::Destination& destination,
                                  const osc::SenderSettings& settings = {}) {
    std::string error;
    auto sender = osc::Sender::Open(destination, settings, error);
    EXPECT_TRUE(sender) << error;
    return sender;
}

// A brand-new minimal system may have no /etc/hosts, and then no "localhost" either.
bool NameResolves(const char* name) {
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, nullptr, &found) != 0) return false;
    freeaddrinfo(found);
    return true;
}

// The characters alone, without a closing zero.
std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(OscSender, DeliversToOneHostOverIpv4AndIpv6) {
    struct Case {
        const char* bound;
        // A function and not a ready destination, because the port is known only once the receiver
        // is bound. The lambdas capture nothing, which lets them convert to plain function
        // pointers.
        osc::Destination (*to)(uint16_t);
        const char* shown;
        const char* name;  // a host name the system must resolve, else null
    } cases[] = {
        {"127.0.0.1", [](uint16_t p) { return To("127.0.0.1", p); }, "127.0.0.1:", nullptr},
        {"::1", [](uint16_t p) { return To("::1", p, true); }, "[::1]:", nullptr},
        // A name with both kinds of address: IPv4 first.
        {"127.0.0.1", [](uint16_t p) { return To("localhost", p); }, "127.0.0.1:", "localhost"},
    };
    for (const Case& c : cases) {
        // Passes over the name case on a system that cannot resolve it, instead of failing for a
        // reason outside the sender.
        if (c.name != nullptr && !NameResolves(c.name)) {
            std::printf("« %s » ne se résout pas ici : le cas d'un nom est passé\n", c.name);
            continue;
        }
        UdpReceiver receiver = UdpReceiver::OnHost(c.bound);
        ASSERT_TRUE(receiver.Ok()) << c.bound;
        auto sender = Open(c.to(receiver.Port()));
        ASSERT_TRUE(sender);
        EXPECT_FALSE(sender->Multicast());
        // For "localhost" the text expected is the numeric address it resolved to, not the name.
        EXPECT_EQ(sender->AddressText(), c.shown + std::to_string(receiver.Port()));
        for (const char* text : {"one", "two!", "three"}) {
            const auto bytes = Bytes(text);
            EXPECT_TRUE(sender->Send(bytes.data(), bytes.size()));
        }
        // Texts of 3, 4 and 5 bytes: each must come back as a datagram of its own, in order,
        // neither joined nor cut.
        for (const char* text : {"one", "two!", "three"}) {
            const auto got = receiver.Receive(kWaitMs);
            ASSERT_TRUE(got) << c.bound << " " << text;
            EXPECT_EQ(got->bytes, Bytes(text));
        }
        EXPECT_EQ(sender->SentCount(), 3u);
        EXPECT_EQ(sender->FailedCount(), 0u);
    }
}

TEST(OscSender, AGroupOnLoReachesEveryReceiverWithATimeToLiveOfOneUnlessToldOtherwise) {
    // Port 0 lets the system choose; the second receiver then joins on the port the first one got.
    UdpReceiver first = UdpReceiver::OnGroup(kGroup, 0);
    ASSERT_TRUE(first.Ok());
    UdpReceiver second = UdpReceiver::OnGroup(kGroup, first.Port());
    ASSERT_TRUE(second.Ok());
    // -1 leaves the time to live unset and must arrive as 1, the multicast default. 0 keeps a
    // datagram on this machine, which is enough for receivers on lo, and must not be mistaken for
    // unset.
    for (const int ttl : {-1, 0, 4}) {
        osc::SenderSettings settings;
        settings.ttl = ttl;
        settings.interfaceName = "lo";
        auto sender = Open(To(kGroup, first.Port()), settings);
        ASSERT_TRUE(sender);
        EXPECT_TRUE(sender->Multicast());
        const auto bytes = Bytes("group " + std::to_string(ttl));
        EXPECT_TRUE(sender->Send(bytes.data(), bytes.size()));
        // Every member of the group gets its own copy, so both queues are emptied before the next
        // round.
        for (UdpReceiver* receiver : {&first, &second}) {
            const auto got = receiver->Receive(kWaitMs);
            ASSERT_TRUE(got) << "ttl " << ttl;
            EXPECT_EQ(got->bytes, bytes);
            EXPECT_EQ(got->ttl, ttl < 0 ? 1 : ttl);
        }
    }
}

TEST(OscSender, AnExplicitTimeToLiveAlsoHoldsForOneHost) {
    for (const char* bound : {"127.0.0.1", "::1"}) {
        UdpReceiver receiver = UdpReceiver::OnHost(bound);
        ASSERT_TRUE(receiver.Ok());
        const bool v6 = std::string(bound) == "::1";
        osc::SenderSettings settings;
        // Opened while settings.ttl still has its default; the 7 set afterwards is for the other
        // sender only.
        auto plain = Open(To(bound, receiver.Port(), v6), settings);
        settings.ttl = 7;
        auto seven = Open(To(bound, receiver.Port(), v6), settings);
        ASSERT_TRUE(plain && seven);
        const auto bytes = Bytes("ttl");
        plain->Send(bytes.data(), bytes.size());
        // Received before the second send, so that each datagram is known to come from its own
        // sender.
        const auto first = receiver.Receive(kWaitMs);
        seven->Send(bytes.data(), bytes.size());
        const auto second = receiver.Receive(kWaitMs);
        ASSERT_TRUE(first && second);
        // The default belongs to the system, so the test asks only that it is positive and not 7.
        EXPECT_NE(first->ttl, 7) << bound << ": the system's default stays";
        EXPECT_GT(first->ttl, 0) << bound;
        EXPECT_EQ(second->ttl, 7) << bound;
    }
}

TEST(OscSender, NobodyListeningIsNoFailure) {
    // A port that was just free: nobody listens there now.
    uint16_t port;
    {
        // Lives only to the end of this block. Its destructor closes the socket, which leaves the
        // port without a listener.
        UdpReceiver probe = UdpReceiver::OnHost("127.0.0.1");
        port = probe.Port();
    }
    auto sender = Open(To("127.0.0.1", port));
    ASSERT_TRUE(sender);
    const auto bytes = Bytes("anyone?");
    // An ICMP "port unreachable" can come back after a send and be reported on a later one, so a
    // single send could pass without showing it.
    for (int k = 0; k < 200; ++k) EXPECT_TRUE(sender->Send(bytes.data(), bytes.size())) << k;
    EXPECT_EQ(sender->FailedCount(), 0u);
}

TEST(OscSender, AFailedSendIsCountedAndTheNextOneStillGoes) {
    UdpReceiver receiver = UdpReceiver::OnHost("127.0.0.1");
    auto sender = Open(To("127.0.0.1", receiver.Port()));
    ASSERT_TRUE(sender);
    // An IPv4 datagram holds at most 65507 bytes of payload, so the kernel refuses this with
    // EMSGSIZE.
    const std::vector<uint8_t> huge(70000, 1);  // more than one UDP datagram can hold
    EXPECT_FALSE(sender->Send(huge.data(), huge.size()));
    EXPECT_EQ(sender->LastError(), EMSGSIZE);
    const auto bytes = Bytes("after");
    EXPECT_TRUE(sender->Send(bytes.data(), bytes.size()));
    // The first datagram to arrive is the small one: nothing of the huge one went out.
    const auto got = receiver.Receive(kWaitMs);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->bytes, bytes);
    EXPECT_EQ(sender->SentCount(), 1u);
    EXPECT_EQ(sender->FailedCount(), 1u);

    // The broadcast address without leave to broadcast: refused on this machine, nothing
    // goes out.
    auto refused = Open(To("255.255.255.255", 9));
    ASSERT_TRUE(refused);
    // Each refusal must be returned and counted, not just the first.
    for (int k = 0; k < 3; ++k) EXPECT_FALSE(refused->Send(bytes.data(), bytes.size()));
    EXPECT_EQ(refused->LastError(), EACCES);
    EXPECT_EQ(refused->FailedCount(), 3u);
}

// Open must give null and a reason that names the culprit. The first case asks for no interface,
// so only its host can fail; the second has a valid group, so only its interface can.
TEST(OscSender, WhatCannotBeOpenedSaysWhyInFrench) {
    struct Case {
        osc::Destination destination;
        const char* interfaceName;
        const char* reason;
    } cases[] = {
        {To("nom-inconnu.invalid", 9000), "", "hôte introuvable « nom-inconnu.invalid »"},
        {To(kGroup, 9000), "pas-une-interface", "interface réseau inconnue « pas-une-interface »"},
    };
    for (const Case& c : cases) {
        osc::SenderSettings settings;
        settings.interfaceName = c.interfaceName;
        std::string error;
        EXPECT_EQ(osc::Sender::Open(c.destination, settings, error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(OscSender, ASocketThatCannotBeMadeSaysWhyInFrench) {
    // No descriptor left to the process: the socket cannot be made.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit none = before;
    // Only the soft limit drops, so the process may raise it again without privileges. Descriptors
    // already open keep working, but no new one can be made.
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    std::string error;
    // A numeric address needs no name lookup, so the socket is what fails.
    auto sender = osc::Sender::Open(To("::1", 9000, true), {}, error);
    // Restored before the checks, so that a failure can be reported and later tests can open
    // sockets again.
    setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_EQ(sender, nullptr);
    // rfind with position 0 tests for a prefix. The system's own reason follows the parenthesis
    // and is left open.
    EXPECT_EQ(error.rfind("prise réseau impossible vers « [::1]:9000 » (", 0), 0u) << error;
}

}  // namespace
