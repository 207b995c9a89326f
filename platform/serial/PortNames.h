// The devices behind the names "COM1" and "COM2": the Linux counterpart of assigning a
// COM number to a device.
#pragma once

#include <string>

#include "UserConfig.h"

namespace platform {

// The devices the user's configuration names in section [ports], keys COM1 and COM2;
// empty where it names none (no key, or an empty value).
struct PortSettings {
    std::string com1;
    std::string com2;
    // French, naming the file and the line, when the file cannot be used or a device it
    // names is not an absolute path; both devices are then empty (the defaults).
    std::string problem;
};

PortSettings ReadPortSettings(const UserConfig& config);

// "COM1" and "COM2" name, in this order of precedence: the device that TACTILINK_COM1 or
// TACTILINK_COM2 names (when set and not empty), the one the configuration names, then
// /dev/ttyS0 and /dev/ttyS1. Any other name is returned unchanged: a name that begins with
// '/' is opened as that path, any other fails to open.
std::string ResolvePortName(const std::string& name, const PortSettings& configured);
// The same with the settings of the user's configuration file as it is now (read only
// when no environment variable decides).
std::string ResolvePortName(const std::string& name);

}  // namespace platform
