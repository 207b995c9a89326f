// The OSC output: every acquisition tick becomes one bundle stamped with the tick's wall
// clock, holding /chirolab/channels (24 int32) and /chirolab/angles (15 float32); every
// statistics tick becomes one /chirolab/status message (3 int32: bits per second, ticks,
// refreshes). Sent over UDP without ever waiting.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OscFixedPacket.h"
#include "OscSender.h"
#include "StartOptions.h"
#include "TickOutput.h"

inline constexpr const char* kOscChannelsAddress = "/chirolab/channels";
inline constexpr const char* kOscAnglesAddress = "/chirolab/angles";
inline constexpr const char* kOscStatusAddress = "/chirolab/status";

// The bytes of the packets, apart from any socket. Both packets keep their layout from
// one use to the next; only the values are written again.
class OscFormat {
public:
    OscFormat();
    // The bundle of one tick (empty if it could not be laid out).
    const std::vector<uint8_t>& TickBundle(const TickRecord& tick);
    // The status message of one second.
    const std::vector<uint8_t>& StatusMessage(const SecondRecord& second);

private:
    osc::FixedPacket tick_;
    osc::FixedPacket status_;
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
    void Send(const std::vector<uint8_t>& packet);

    std::unique_ptr<osc::Sender> sender_;
    std::string destination_;  // as the user wrote it
    OscFormat format_;
    bool failureTold_ = false;
};
