/*
 * Holds one regular file open under a flock lock and reads it whole within a size limit. Open
 * settles the kind of file, the write permission and the lock before it stores the descriptor, so
 * an object owns either a locked file or none. ReadAll works on that descriptor, and Close, also
 * run by Open and the destructor, gives up file and lock together. Refusals come back as a
 * FileStatus with a French reason.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "FileKind.h"
#include "Files.h"

namespace platform {

namespace {

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

std::string TooLarge(uint64_t size, uint64_t maxBytes) {
    return "fichier trop grand (" + std::to_string(size) + " octets ; " + std::to_string(maxBytes) +
           " au plus)";
}

}  // namespace

FileStatus NotARegularFile(mode_t mode, const std::string& action, const std::string& path) {
    if (S_ISDIR(mode)) return FileStatus::Failure(EISDIR, action, path);
    std::string what = "un objet du système";
    if (S_ISFIFO(mode)) what = "un tube nommé (FIFO)";
    if (S_ISCHR(mode)) what = "un périphérique (caractères)";
    if (S_ISBLK(mode)) what = "un périphérique (blocs)";
    if (S_ISSOCK(mode)) what = "une prise de communication (socket)";
    return FileStatus::Failure(EINVAL, action, path,
                               "c'est " + what + ", pas un fichier ordinaire");
}

ExclusiveFile::~ExclusiveFile() {
    Close();
}

FileStatus ExclusiveFile::Open(const std::string& path, OpenMode mode) {
    Close();
    constexpr const char* kAction = "ouverture de";
    int flags = mode == OpenMode::kReadOnly ? O_RDONLY : O_RDWR;
    if (mode == OpenMode::kCreateIfMissing) flags |= O_CREAT;
    struct stat info {};
    const int fd = OpenRegular(path, flags, info);
    if (fd < 0) {
        // A mode that is no longer 0 means something was found at path that is not a regular file;
        // otherwise errno holds the reason.
        if (info.st_mode != 0) return NotARegularFile(info.st_mode, kAction, path);
        return FileStatus::Failure(errno, kAction, path);
    }
    auto refuse = [fd](FileStatus status) {
        ::close(fd);
        return status;
    };
    // Root passes the kernel's permission check; a file that grants writing to nobody
    // is read-only for everyone here.
    if (mode != OpenMode::kReadOnly && (info.st_mode & kAnyWrite) == 0) {
        return refuse(FileStatus::Failure(EACCES, kAction, path));
    }
    // Readers share the lock, a writer needs it alone. LOCK_NB makes a conflict fail at once with
    // EWOULDBLOCK, and errno goes into the status before refuse closes the descriptor, which could
    // change it.
    const int lock = mode == OpenMode::kReadOnly ? LOCK_SH : LOCK_EX;
    if (::flock(fd, lock | LOCK_NB) != 0) return refuse(FileStatus::Failure(errno, kAction, path));
    m_fd = fd;
    m_path = path;
    return FileStatus::Success();
}

FileStatus ExclusiveFile::ReadAll(std::string& contents, uint64_t maxBytes) {
    constexpr const char* kAction = "lecture de";
    contents.clear();
    if (m_fd < 0) return FileStatus::Failure(EBADF, kAction, m_path);
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) return FileStatus::Failure(errno, kAction, m_path);
    const uint64_t size = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
    if (size > maxBytes)
        return FileStatus::Failure(EFBIG, kAction, m_path, TooLarge(size, maxBytes));
    // The offset stays where the last read left it, so without this rewind a second ReadAll would
    // start at the end.
    if (::lseek(m_fd, 0, SEEK_SET) < 0) return FileStatus::Failure(errno, kAction, m_path);
    try {
        contents.reserve(static_cast<size_t>(size));
        char buffer[65536];
        for (;;) {
            // One byte past the limit tells a file that grew beyond it (contents never
            // holds more than maxBytes here).
            size_t want = sizeof buffer;
            if (maxBytes != kNoSizeLimit) {
                // With maxBytes 100 and 100 bytes held, want is 1: one more byte makes 101 and the
                // file is refused, while end of file means success.
                want =
                    static_cast<size_t>(std::min<uint64_t>(want, maxBytes - contents.size() + 1));
            }
            const ssize_t count = ::read(m_fd, buffer, want);
            if (count == 0) return FileStatus::Success();
            if (count < 0) {
                if (errno == EINTR) continue;
                return FileStatus::Failure(errno, kAction, m_path);
            }
            contents.append(buffer, static_cast<size_t>(count));
            if (contents.size() > maxBytes) {
                const uint64_t seen = contents.size();
                // The swap frees the memory, which clear() need not do.
                std::string().swap(contents);
                return FileStatus::Failure(EFBIG, kAction, m_path, TooLarge(seen, maxBytes));
            }
        }
    } catch (const std::bad_alloc&) {
        std::string().swap(contents);
        return FileStatus::Failure(ENOMEM, kAction, m_path);
    }
}

void ExclusiveFile::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);  // also releases the lock
        // With -1 stored, a second Close does nothing instead of closing a number the system may
        // have reused.
        m_fd = -1;
    }
}

// lstat does not follow a final link, so a dangling symbolic link counts as existing; any lstat
// failure gives false.
bool FileExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace platform
