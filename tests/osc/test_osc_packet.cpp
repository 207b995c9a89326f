// Messages and bundles as bytes: the time tag of a wall-clock instant, the layout of a
// bundle read back by an independent reader, and one message compared byte for byte.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>

#include "OscDecode.h"
#include "OscFixedPacket.h"
#include "OscPacket.h"

namespace {

using std::chrono::system_clock;

system_clock::time_point At(int64_t unixSeconds, int64_t nanoseconds) {
    return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(
        std::chrono::seconds(unixSeconds) + std::chrono::nanoseconds(nanoseconds)));
}

TEST(OscPacket, TimeTagCountsFrom1900InUnitsOfTwoToTheMinus32) {
    struct Case {
        int64_t seconds, nanos;
        uint32_t tagSeconds, fraction;
    } cases[] = {
        {0, 0, 2208988800u, 0},                    // 1970 in the OSC epoch
        {0, 500000000, 2208988800u, 0x80000000u},  // half a second
        {0, 250000000, 2208988800u, 0x40000000u},
        {1700000000, 0, 3908988800u, 0},
        {1700000000, 999999999, 3908988800u, 4294967291u},  // just under the next second
        {-1, 500000000, 2208988799u, 0x80000000u},          // before 1970: floor, not truncate
    };
    for (const Case& c : cases) {
        const osc::TimeTag tag = osc::ToTimeTag(At(c.seconds, c.nanos));
        EXPECT_EQ(tag.seconds, c.tagSeconds) << c.seconds << "." << c.nanos;
        EXPECT_EQ(tag.fraction, c.fraction) << c.seconds << "." << c.nanos;
    }
}

TEST(OscPacket, OneMessageIsByteForByteTheProtocolsLayout) {
    osc::Message message("/ab");
    message.AddInt32(-2);
    message.AddFloat(1.5f);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(osc::WriteMessage(message, bytes));
    const std::vector<uint8_t> expected = {
        '/',  'a',  'b',  0,     // address, padded to 4
        ',',  'i',  'f',  0,     // type tags
        0xFF, 0xFF, 0xFF, 0xFE,  // int32 -2, big-endian
        0x3F, 0xC0, 0x00, 0x00,  // float 1.5
    };
    EXPECT_EQ(bytes, expected);
}

TEST(OscPacket, ABundleHoldsItsMessagesInOrderUnderItsTimeTag) {
    osc::Message ints("/chirolab/channels");
    for (int32_t k = 0; k < 24; ++k) ints.AddInt32(k * 41 - 3);
    osc::Message floats("/chirolab/angles");
    const float values[] = {-90.0f, 22.5f, 0.0f, -0.0f, 1e-7f, 3.4e38f};
    for (float v : values) floats.AddFloat(v);

    std::vector<uint8_t> bytes(3, 0xAA);  // content replaced
    ASSERT_TRUE(osc::WriteBundle({3908988800u, 0x12345678u}, {&ints, &floats}, bytes));
    osctest::Packet packet;
    std::string error;
    ASSERT_TRUE(osctest::Decode(bytes, packet, error)) << error;
    EXPECT_TRUE(packet.bundle);
    EXPECT_EQ(packet.seconds, 3908988800u);
    EXPECT_EQ(packet.fraction, 0x12345678u);
    ASSERT_EQ(packet.messages.size(), 2u);
    EXPECT_EQ(packet.messages[0].address, "/chirolab/channels");
    EXPECT_EQ(packet.messages[0].types, std::string(24, 'i'));
    for (int k = 0; k < 24; ++k) EXPECT_EQ(packet.messages[0].arguments[k].i, k * 41 - 3);
    EXPECT_EQ(packet.messages[1].address, "/chirolab/angles");
    EXPECT_EQ(packet.messages[1].types, "ffffff");
    for (size_t k = 0; k < std::size(values); ++k) {
        // Bit for bit: the sign of -0 and the smallest values survive.
        EXPECT_EQ(std::memcmp(&packet.messages[1].arguments[k].f, &values[k], sizeof(float)), 0)
            << k;
    }
    // 8 + 8, then each element: its size, address, tags and arguments.
    EXPECT_EQ(bytes.size(), 16u + (4 + 20 + 28 + 96) + (4 + 20 + 8 + 24));
}

TEST(OscPacket, AMessageRebuiltAfterClearCarriesOnlyItsNewArguments) {
    osc::Message message("/x");
    message.AddInt32(1);
    message.AddInt32(2);
    message.Clear();
    message.AddInt32(3);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(osc::WriteMessage(message, bytes));
    osctest::Packet packet;
    std::string error;
    ASSERT_TRUE(osctest::Decode(bytes, packet, error)) << error;
    ASSERT_EQ(packet.messages.size(), 1u);
    EXPECT_FALSE(packet.bundle);
    EXPECT_EQ(packet.messages[0].types, "i");
    EXPECT_EQ(packet.messages[0].arguments[0].i, 3);
}

// The packet written in place must be, byte for byte, what liblo writes from scratch.
TEST(OscFixedPacket, WritingValuesInPlaceGivesWhatLibloWritesAfresh) {
    osc::FixedPacket bundle =
        osc::FixedPacket::Bundle({{"/chirolab/channels", "iiii"}, {"/mixed", "fif"}});
    osc::FixedPacket single = osc::FixedPacket::Single({"/chirolab/status", "iii"});
    ASSERT_TRUE(bundle.Ok() && single.Ok());
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 200; ++round) {
        const osc::TimeTag time{next(), next()};
        int32_t ints[4];
        for (int32_t& v : ints) v = int32_t(next());
        float floats[2];
        for (float& f : floats) {
            const uint32_t bits = next();
            std::memcpy(&f, &bits, sizeof f);  // any bit pattern, NaNs included
        }
        const int32_t middle = int32_t(next());
        bundle.SetTime(time);
        for (size_t k = 0; k < 4; ++k) bundle.SetInt32(0, k, ints[k]);
        bundle.SetFloat(1, 0, floats[0]);
        bundle.SetInt32(1, 1, middle);
        bundle.SetFloat(1, 2, floats[1]);

        osc::Message first("/chirolab/channels");
        for (int32_t v : ints) first.AddInt32(v);
        osc::Message second("/mixed");
        second.AddFloat(floats[0]);
        second.AddInt32(middle);
        second.AddFloat(floats[1]);
        std::vector<uint8_t> fresh;
        ASSERT_TRUE(osc::WriteBundle(time, {&first, &second}, fresh));
        ASSERT_EQ(bundle.Bytes(), fresh) << "round " << round;

        osc::Message status("/chirolab/status");
        for (size_t k = 0; k < 3; ++k) {
            single.SetInt32(0, k, ints[k]);
            status.AddInt32(ints[k]);
        }
        ASSERT_TRUE(osc::WriteMessage(status, fresh));
        ASSERT_EQ(single.Bytes(), fresh) << "round " << round;
    }
}

TEST(OscFixedPacket, WritesOutsideTheLayoutAreIgnored) {
    osc::FixedPacket packet = osc::FixedPacket::Single({"/a", "if"});
    ASSERT_TRUE(packet.Ok());
    const std::vector<uint8_t> before = packet.Bytes();
    packet.SetInt32(0, 2, 7);     // no third argument
    packet.SetInt32(1, 0, 7);     // no second message
    packet.SetInt32(0, 1, 7);     // the second argument is a float
    packet.SetFloat(0, 0, 1.0f);  // the first is an int
    packet.SetTime({1, 2});       // a lone message has no time tag
    EXPECT_EQ(packet.Bytes(), before);
    EXPECT_FALSE(osc::FixedPacket::Single({"/a", "is"}).Ok()) << "only int32 and float32";
    EXPECT_FALSE(osc::FixedPacket::Bundle({}).Ok());
}

}  // namespace
