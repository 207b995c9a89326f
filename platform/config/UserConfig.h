// The user's configuration file, read (never written) from
// $XDG_CONFIG_HOME/chirolab/chirolab.conf, or ~/.config/chirolab/chirolab.conf when the
// variable is unset, empty or not an absolute path.
#pragma once

#include <cstddef>
#include <string>

#include "IniText.h"

namespace platform {

// Files larger than this are not read: a settings file of a few lines never gets near it.
inline constexpr size_t kUserConfigMaxBytes = 64 * 1024;

struct UserConfig {
    std::string path;      // the file looked for; empty when no home folder is known
    IniDocument settings;  // empty when the file is absent or cannot be used
    // French, naming the file (and the line when the text is malformed), for a message
    // box: set when the file exists but cannot be used, so that the defaults apply.
    // Empty when the file was read, or when there is none (no file, no folder).
    std::string problem;
};

// Where the file is looked for, from XDG_CONFIG_HOME and HOME; empty when neither
// gives an absolute folder.
std::string UserConfigPath();

// Reads the file at UserConfigPath(). Only a regular file of at most kUserConfigMaxBytes
// is read; anything else there is a problem and yields the defaults.
UserConfig ReadUserConfig();

// The same for the file at path (the entry point above, and tests).
UserConfig ReadConfigFile(const std::string& path);

// "Le fichier de configuration <path> ... Les réglages par défaut sont utilisés." for a
// problem at line (0: the file as a whole) with a French reason.
std::string ConfigProblemText(const std::string& path, int line, const std::string& reason);

}  // namespace platform
