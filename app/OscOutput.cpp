#include "OscOutput.h"

#include <cstdio>
#include <cstring>

bool OscFormat::TickBundle(const TickRecord& tick, std::vector<uint8_t>& out) {
    channels_.Clear();
    for (uint32_t value : tick.channels) channels_.AddInt32(static_cast<int32_t>(value));
    angles_.Clear();
    for (float angle : tick.angles) angles_.AddFloat(angle);
    return osc::WriteBundle(osc::ToTimeTag(tick.time), {&channels_, &angles_}, out);
}

bool OscFormat::StatusMessage(const SecondRecord& second, std::vector<uint8_t>& out) {
    status_.Clear();
    status_.AddInt32(static_cast<int32_t>(second.bitsPerSecond));
    status_.AddInt32(second.ticks);
    status_.AddInt32(static_cast<int32_t>(second.refreshes));
    return osc::WriteMessage(status_, out);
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
    return std::unique_ptr<OscOutput>(new OscOutput(std::move(sender), destination));
}

OscOutput::OscOutput(std::unique_ptr<osc::Sender> sender, std::string destination)
    : sender_(std::move(sender)), destination_(std::move(destination)) {
    packet_.reserve(512);
}

void OscOutput::Tick(const TickRecord& tick) {
    if (format_.TickBundle(tick, packet_)) Send();
}

void OscOutput::Second(const SecondRecord& second) {
    if (format_.StatusMessage(second, packet_)) Send();
}

void OscOutput::Send() {
    if (sender_->Send(packet_.data(), packet_.size()) || failureTold_) return;
    // Told once: a network that stays down must not fill the terminal, and the ticks go
    // on trying.
    failureTold_ = true;
    std::fprintf(stderr,
                 "Chirolab : envoi OSC vers « %s » impossible (%s) ; les envois continuent "
                 "sans autre message.\n",
                 destination_.c_str(), std::strerror(sender_->LastError()));
}
