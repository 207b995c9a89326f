#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Files.h"

namespace platform {
namespace {

// info keeps what the path names; errno says it is no regular file.
int NotRegular(const struct stat& info) {
    errno = S_ISDIR(info.st_mode) ? EISDIR : ENXIO;
    return -1;
}

}  // namespace

int OpenRegular(const std::string& path, int flags, struct stat& info) {
    info = {};
    // What the path names is looked at before it is opened: opening a named pipe would
    // wait for a writer, and opening a device may already act on it.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return NotRegular(info);
    info = {};
    // Without waiting, in case the name now leads to a named pipe; checked again once open.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) return -1;
    int error = 0;
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (!S_ISREG(info.st_mode)) {
        // The name was given to something else between the look and the open.
        ::close(fd);
        return NotRegular(info);
    } else {
        const int status = ::fcntl(fd, F_GETFL);
        if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) error = errno;
    }
    if (error == 0) return fd;
    ::close(fd);
    info = {};
    errno = error;
    return -1;
}

}  // namespace platform
