// The program's command line and environment, read once at start before any window:
// --osc HOST:PORT (or CHIROLAB_OSC), --osc-ttl N, --osc-iface NAME, -h/--help,
// -v/--version.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OscAddress.h"
#include "OscSender.h"

// Exit status of a command line that cannot be used.
inline constexpr int kUsageErrorStatus = 2;

struct OscSettings {
    osc::Destination destination;
    osc::SenderSettings sender;
};

struct StartOptions {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    // For Help and Version the text for standard output, for Error the one for standard
    // error; each line ends with a newline.
    std::string text;
    std::optional<OscSettings> osc;  // OSC output asked for
};

// arguments: the whole argv, the program's name first. oscVariable: the value of
// CHIROLAB_OSC, null when unset (an empty one counts as unset).
StartOptions ParseStartOptions(const std::vector<std::string>& arguments, const char* oscVariable);

// The text of --help.
std::string HelpText();
