/*
 * Turns tick and second records into OSC packets and sends them over UDP. OscFormat lays out both
 * packets once, in its constructor, and then overwrites their values; OscOutput passes the
 * resulting bytes to the sender it owns. Open is the only way to get an OscOutput, so an existing
 * one holds a sender that opened successfully.
 */
#include "OscOutput.h"

#include <cstdio>
#include <cstring>

// The order of the messages fixes the indices used in TickBundle: 0 for the channels, 1 for the
// angles. The type strings hold one letter per value, so they follow the two count constants.
OscFormat::OscFormat()
    : tick_(osc::FixedPacket::Bundle({{kOscChannelsAddress, std::string(kDisplayChannelCount, 'i')},
                                      {kOscAnglesAddress, std::string(kJointCount, 'f')}})),
      status_(osc::FixedPacket::Single({kOscStatusAddress, "iii"})) {}

const std::vector<uint8_t>& OscFormat::TickBundle(const TickRecord& tick) {
    tick_.SetTime(osc::ToTimeTag(tick.time));
    for (int k = 0; k < kDisplayChannelCount; ++k)
        tick_.SetInt32(0, size_t(k), static_cast<int32_t>(tick.channels[k]));
    for (int k = 0; k < kJointCount; ++k) tick_.SetFloat(1, size_t(k), tick.angles[k]);
    return tick_.Bytes();
}

const std::vector<uint8_t>& OscFormat::StatusMessage(const SecondRecord& second) {
    status_.SetInt32(0, 0, static_cast<int32_t>(second.bitsPerSecond));
    status_.SetInt32(0, 1, second.ticks);
    status_.SetInt32(0, 2, static_cast<int32_t>(second.refreshes));
    return status_.Bytes();
}

std::unique_ptr<OscOutput> OscOutput::Open(const OscSettings& settings, std::string& error) {
    const std::string destination = osc::DestinationText(settings.destination);
    std::string reason;
    std::unique_ptr<osc::Sender> sender =
        osc::Sender::Open(settings.destination, settings.sender, reason);
    if (!sender) {
        error = "Impossible d'envoyer les données en OSC vers « " + destination + " » : " + reason +
                ".\nChirolab continue sans OSC.";
        return nullptr;
    }
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<OscOutput>(new OscOutput(std::move(sender), destination));
}

OscOutput::OscOutput(std::unique_ptr<osc::Sender> sender, std::string destination)
    : sender_(std::move(sender)), destination_(std::move(destination)) {}

void OscOutput::Tick(const TickRecord& tick) {
    Send(format_.TickBundle(tick));
}

void OscOutput::Second(const SecondRecord& second) {
    Send(format_.StatusMessage(second));
}

void OscOutput::Send(const std::vector<uint8_t>& packet) {
    // A packet that could not be laid out is dropped without counting as a network failure.
    if (packet.empty()) return;
    // The send stands first in the condition, so it is still attempted once the failure has been
    // told.
    if (sender_->Send(packet.data(), packet.size()) || failureTold_) return;
    // Told once: a network that stays down must not fill the terminal, and the ticks go
    // on trying.
    failureTold_ = true;
    std::fprintf(stderr,
                 "Chirolab : envoi OSC vers « %s » impossible (%s) ; les envois continuent "
                 "sans autre message.\n",
                 destination_.c_str(), std::strerror(sender_->LastError()));
}
