/*
 * Turns the descriptor that OpenRegular grants into a stdio stream, which then owns it; failures
 * return null with errno set.
 */
#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Files.h"

namespace platform {

std::FILE* OpenRegularFile(const char* path) {
    if (path == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    struct stat info {};
    const int fd = OpenRegular(path, O_RDONLY, info);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        // close can change errno, so the reason fdopen gave is kept aside.
        const int error = errno;
        close(fd);
        errno = error;
    }
    return file;
}

}  // namespace platform
