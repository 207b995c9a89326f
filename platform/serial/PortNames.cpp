/*
 * Settles which device path a port name stands for, trying the environment, then the
 * configuration, then a fixed default. ReadPortSettings checks the configured paths, and
 * ResolvePortName chooses among the sources without opening anything. The one-argument form loads
 * the configuration itself and drops its problem text.
 */
#include "PortNames.h"

#include <cstdlib>

namespace platform {
namespace {

constexpr const char* kSection = "ports";

// Unset and empty variables both give "", so callers need only test empty().
std::string Environment(const char* variable) {
    const char* named = std::getenv(variable);
    return named != nullptr ? std::string(named) : std::string();
}

// The value of key in [ports], or "" with problem set when it is not a device path.
std::string DeviceSetting(const UserConfig& config, const char* key, std::string& problem) {
    const IniEntry* entry = config.settings.Find(kSection, key);
    if (entry == nullptr || entry->value.empty()) return {};
    // The first problem is kept: if both keys are wrong, COM1's message stands.
    if (entry->value.front() != '/' && problem.empty())
        problem = ConfigProblemText(config.path, entry->line,
                                    std::string(key) +
                                        " doit être le chemin absolu d'un périphérique "
                                        "(commençant par « / »)");
    return entry->value;
}

}  // namespace

PortSettings ReadPortSettings(const UserConfig& config) {
    PortSettings settings;
    settings.problem = config.problem;
    if (!settings.problem.empty()) return settings;
    settings.com1 = DeviceSetting(config, "COM1", settings.problem);
    settings.com2 = DeviceSetting(config, "COM2", settings.problem);
    // One bad key discards both: COM1=/dev/ttyUSB0 with COM2=ttyS1 leaves both empty.
    if (!settings.problem.empty()) {
        settings.com1.clear();
        settings.com2.clear();
    }
    return settings;
}

std::string ResolvePortName(const std::string& name, const PortSettings& configured) {
    const bool com1 = name == "COM1";
    // The match is exact, so "com1" passes through unchanged.
    if (!com1 && name != "COM2") return name;
    const std::string named = Environment(com1 ? "TACTILINK_COM1" : "TACTILINK_COM2");
    if (!named.empty()) return named;
    const std::string& device = com1 ? configured.com1 : configured.com2;
    if (!device.empty()) return device;
    return com1 ? "/dev/ttyS0" : "/dev/ttyS1";
}

std::string ResolvePortName(const std::string& name) {
    // Names other than COM1 and COM2 count as decided too, so opening a plain path never reads the
    // file.
    const bool decided = (name != "COM1" && name != "COM2") ||
                         !Environment(name == "COM1" ? "TACTILINK_COM1" : "TACTILINK_COM2").empty();
    // The file is read only when no variable decides.
    return ResolvePortName(name, decided ? PortSettings{} : ReadPortSettings(ReadUserConfig()));
}

}  // namespace platform
