#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

int NotRegularError(mode_t mode) {
    return S_ISDIR(mode) ? EISDIR : ENXIO;
}

}  // namespace

std::FILE* OpenRegularFile(const char* path) {
    if (path == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    struct stat named {};
    if (stat(path, &named) != 0) return nullptr;
    if (!S_ISREG(named.st_mode)) {
        errno = NotRegularError(named.st_mode);
        return nullptr;
    }
    // Without waiting, in case the name now leads to a FIFO; checked again once open.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat opened {};
    const bool known = fstat(fd, &opened) == 0;
    if (!known || !S_ISREG(opened.st_mode)) {
        const int error = known ? NotRegularError(opened.st_mode) : errno;
        close(fd);
        errno = error;
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return file;
}

}  // namespace platform
