#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Files.h"

namespace platform {

namespace {

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

}  // namespace

ExclusiveFile::~ExclusiveFile() {
    Close();
}

FileStatus ExclusiveFile::Open(const std::string& path, OpenMode mode) {
    Close();
    int flags = O_RDWR | O_CLOEXEC | O_NOCTTY;
    if (mode == OpenMode::kCreateIfMissing) flags |= O_CREAT;
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        const int error = errno;
        return FileStatus::Failure(error, "ouverture de", path);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return FileStatus::Failure(error, "ouverture de", path);
    }
    // Root passes the kernel's permission check; a file that grants writing to nobody
    // is read-only for everyone here.
    if (S_ISREG(info.st_mode) && (info.st_mode & kAnyWrite) == 0) {
        ::close(fd);
        return FileStatus::Failure(EACCES, "ouverture de", path);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return FileStatus::Failure(error, "ouverture de", path);
    }
    m_fd = fd;
    m_path = path;
    return FileStatus::Success();
}

FileStatus ExclusiveFile::ReadAll(std::string& contents) {
    contents.clear();
    if (m_fd < 0) return FileStatus::Failure(EBADF, "lecture de", m_path);
    if (::lseek(m_fd, 0, SEEK_SET) < 0) return FileStatus::Failure(errno, "lecture de", m_path);
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(m_fd, buffer, sizeof buffer);
        if (count == 0) return FileStatus::Success();
        if (count < 0) {
            if (errno == EINTR) continue;
            return FileStatus::Failure(errno, "lecture de", m_path);
        }
        contents.append(buffer, static_cast<size_t>(count));
    }
}

void ExclusiveFile::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);  // also releases the lock
        m_fd = -1;
    }
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace platform
