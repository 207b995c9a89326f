// The program's OSC output: what one tick and one second become on the wire, sent to a
// real receiver, and the failures told once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "OscDecode.h"
#include "OscOutput.h"
#include "UdpReceiver.h"

namespace {

using std::chrono::system_clock;

// A fixed tick with a different value in almost every place, so that a swapped or shifted channel
// or angle shows: channel k holds 40k + 1 (1, 41, 81, ...) and angle k holds -90 + 7.25k.
TickRecord SampleTick() {
    TickRecord tick{};
    // A quarter of a second has an exact binary fraction, so the expected time tag needs no
    // rounding.
    tick.time =
        system_clock::time_point(std::chrono::seconds(1700000000) + std::chrono::milliseconds(250));
    for (int k = 0; k < kDisplayChannelCount; ++k) tick.channels[k] = uint32_t(k * 40 + 1);
    tick.channels[3] = 0;  // a box never filled
    tick.channels[23] = 1022;
    for (int k = 0; k < kJointCount; ++k) tick.angles[k] = -90.0f + 7.25f * float(k);
    tick.angles[14] = 20.0f;
    return tick;
}

// Decodes the datagram and compares it with the tick, whose time must be the one from SampleTick
// since the time tag is checked against constants. A failed ASSERT leaves only this helper; the
// calling test goes on.
void ExpectTickBundle(const std::vector<uint8_t>& bytes, const TickRecord& tick) {
    osctest::Packet packet;
    std::string error;
    ASSERT_TRUE(osctest::Decode(bytes, packet, error)) << error;
    ASSERT_TRUE(packet.bundle);
    // Seconds from 1900 to 1970 added to the Unix time: 3908988800, which still fits in 32
    // unsigned bits.
    EXPECT_EQ(packet.seconds, 1700000000u + 2208988800u);
    // 0.25 × 2^32.
    EXPECT_EQ(packet.fraction, 0x40000000u);
    ASSERT_EQ(packet.messages.size(), 2u);
    const osctest::Message& channels = packet.messages[0];
    EXPECT_EQ(channels.address, "/chirolab/channels");
    // Also guards the loop below: Decode adds one argument for each type, so 24 types mean 24
    // arguments to index.
    ASSERT_EQ(channels.types, std::string(24, 'i'));
    for (int k = 0; k < 24; ++k) EXPECT_EQ(channels.arguments[k].i, int32_t(tick.channels[k])) << k;
    const osctest::Message& angles = packet.messages[1];
    EXPECT_EQ(angles.address, "/chirolab/angles");
    ASSERT_EQ(angles.types, std::string(15, 'f'));
    // Compared as bits, so the floats must cross the wire without any rounding.
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(std::memcmp(&angles.arguments[k].f, &tick.angles[k], sizeof(float)), 0) << k;
}

TEST(OscOutput, ATickIsOneBundleOfTheChannelsThenTheAnglesUnderTheTicksTime) {
    OscFormat format;
    const TickRecord tick = SampleTick();
    // The same format object serves both ticks, so values left from the first would show in the
    // second.
    std::vector<uint8_t> bytes = format.TickBundle(tick);
    ExpectTickBundle(bytes, tick);
    // The next tick's bundle carries only its own values.
    TickRecord next = tick;
    next.channels[0] = 999;
    next.time += std::chrono::milliseconds(10);
    bytes = format.TickBundle(next);
    osctest::Packet packet;
    std::string error;
    ASSERT_TRUE(osctest::Decode(bytes, packet, error)) << error;
    EXPECT_EQ(packet.messages[0].arguments.size(), 24u);
    EXPECT_EQ(packet.messages[0].arguments[0].i, 999);
    // 250 ms plus 10 ms: the fraction must move on from the first tick's.
    EXPECT_EQ(packet.fraction, osc::ToTimeTag(next.time).fraction);
}

TEST(OscOutput, ASecondIsOneStatusMessageOfThreeInt32) {
    OscFormat format;
    // The time in the record is not expected on the wire: a lone message has no time tag, and only
    // the three counts follow.
    const std::vector<uint8_t> bytes = format.StatusMessage({system_clock::now(), 92160, 100, 79});
    osctest::Packet packet;
    std::string error;
    ASSERT_TRUE(osctest::Decode(bytes, packet, error)) << error;
    EXPECT_FALSE(packet.bundle);
    ASSERT_EQ(packet.messages.size(), 1u);
    EXPECT_EQ(packet.messages[0].address, "/chirolab/status");
    ASSERT_EQ(packet.messages[0].types, "iii");
    EXPECT_EQ(packet.messages[0].arguments[0].i, 92160);
    EXPECT_EQ(packet.messages[0].arguments[1].i, 100);
    EXPECT_EQ(packet.messages[0].arguments[2].i, 79);
}

// A text that does not parse is recorded as a failure, but the settings are returned all the same.
OscSettings SettingsTo(const std::string& text) {
    OscSettings settings;
    std::string error;
    EXPECT_TRUE(osc::ParseDestination(text, settings.destination, error)) << error;
    return settings;
}

TEST(OscOutput, TicksAndSecondsReachAReceiverInTheirOrder) {
    // Opened before the output, because its port becomes part of the destination.
    osctest::UdpReceiver receiver = osctest::UdpReceiver::OnHost("127.0.0.1");
    ASSERT_TRUE(receiver.Ok());
    std::string error;
    auto output =
        OscOutput::Open(SettingsTo("127.0.0.1:" + std::to_string(receiver.Port())), error);
    ASSERT_TRUE(output) << error;
    const TickRecord tick = SampleTick();
    output->Tick(tick);
    output->Second({system_clock::now(), 8, 1, 0});
    output->Tick(tick);
    // The wait ends as soon as a datagram is there; 5000 ms only bounds a run in which one is
    // lost.
    const auto first = receiver.Receive(5000);
    const auto second = receiver.Receive(5000);
    const auto third = receiver.Receive(5000);
    ASSERT_TRUE(first && second && third);
    ExpectTickBundle(first->bytes, tick);
    osctest::Packet status;
    ASSERT_TRUE(osctest::Decode(second->bytes, status, error)) << error;
    EXPECT_EQ(status.messages.at(0).address, "/chirolab/status");
    ExpectTickBundle(third->bytes, tick);
    EXPECT_EQ(output->Sender().SentCount(), 3u);
}

TEST(OscOutput, ADestinationThatCannotBeReachedIsToldForTheMessageBox) {
    std::string error;
    // The .invalid domain is reserved and never resolves, so the case does not depend on the
    // network.
    EXPECT_EQ(OscOutput::Open(SettingsTo("nom-inconnu.invalid:9000"), error), nullptr);
    EXPECT_EQ(error,
              "Impossible d'envoyer les données en OSC vers « nom-inconnu.invalid:9000 » : "
              "hôte introuvable « nom-inconnu.invalid » (nom d'hôte inconnu).\n"
              "Chirolab continue sans OSC.");
}

TEST(OscOutput, SendsThatFailAreToldOnceAndGoOnBeingTried) {
    // Broadcast without leave to broadcast: every send is refused here, nothing goes out.
    std::string error;
    // Opening has to succeed: the refusal is expected at each send, not here.
    auto output = OscOutput::Open(SettingsTo("255.255.255.255:9"), error);
    ASSERT_TRUE(output) << error;
    // Capturing starts after Open, so the text compared below comes from the sends alone.
    testing::internal::CaptureStderr();
    for (int k = 0; k < 20; ++k) output->Tick(SampleTick());
    output->Second({system_clock::now(), 0, 20, 0});
    const std::string told = testing::internal::GetCapturedStderr();
    // 20 ticks and 1 second, each tried and counted, against the single line on stderr.
    EXPECT_EQ(output->Sender().FailedCount(), 21u);
    EXPECT_EQ(told, "Chirolab : envoi OSC vers « 255.255.255.255:9 » impossible (" +
                        std::string(std::strerror(EACCES)) +
                        ") ; les envois continuent sans autre message.\n");
}

}  // namespace
