// Inside the file layer: what a path is when it is not a regular file, in French.
#pragma once

#include <sys/stat.h>

#include <string>

#include "Files.h"

namespace platform {

// The refusal of something that is not a regular file: a folder keeps EISDIR and its
// usual reason; a named pipe, a device or a socket says what it is.
FileStatus NotARegularFile(mode_t mode, const std::string& action, const std::string& path);

}  // namespace platform
