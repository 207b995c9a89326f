// Opening the viewer's data files (the model and its texture images) for reading.
#pragma once

#include <cstdio>

namespace platform {

// Opens path for reading ("rb") only when it names a regular file, links followed: a FIFO
// would block the reader until some writer came, a device such as /dev/zero would be read
// without end, a folder holds no data. Anything else, or a file that cannot be opened,
// gives nullptr (errno tells why) and is never opened: opening a device can already act
// on it. The caller closes the stream.
std::FILE* OpenRegularFile(const char* path);

}  // namespace platform
