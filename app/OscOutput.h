// The OSC output: every acquisition tick becomes one bundle stamped with the tick's wall
// clock, holding /chirolab/channels (24 int32) and /chirolab/angles (15 float32); every
// statistics tick becomes one /chirolab/status message (3 int32: bits per second, ticks,
// refreshes). Sent over UDP without ever waiting.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OscPacket.h"
#include "OscSender.h"
#include "StartOptions.h"
#include "TickOutput.h"

inline constexpr const char* kOscChannelsAddress = "/chirolab/channels";
inline constexpr const char* kOscAnglesAddress = "/chirolab/angles";
inline constexpr const char* kOscStatusAddress = "/chirolab/status";

// The bytes of the packets, apart from any socket.
class OscFormat {
public:
    // The bundle of one tick into out; false when it could not be built.
    bool TickBundle(const TickRecord& tick, std::vector<uint8_t>& out);
    // The status message of one second into out.
    bool StatusMessage(const SecondRecord& second, std::vector<uint8_t>& out);

private:
    osc::Message channels_{kOscChannelsAddress};
    osc::Message angles_{kOscAnglesAddress};
    osc::Message status_{kOscStatusAddress};
};

class OscOutput final : public TickOutput {
public:
    // Resolves the destination and makes the socket. Null on failure, with the text of
    // the message box to show in error.
    static std::unique_ptr<OscOutput> Open(const OscSettings& settings, std::string& error);

    void Tick(const TickRecord& tick) override;
    void Second(const SecondRecord& second) override;

    const osc::Sender& Sender() const { return *sender_; }

private:
    OscOutput(std::unique_ptr<osc::Sender> sender, std::string destination);
    void Send();

    std::unique_ptr<osc::Sender> sender_;
    std::string destination_;  // as the user wrote it
    OscFormat format_;
    std::vector<uint8_t> packet_;
    bool failureTold_ = false;
};
