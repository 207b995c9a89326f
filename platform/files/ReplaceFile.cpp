#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>

#include "Files.h"

namespace platform {

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path designates: a symbolic link to an existing file is replaced by the
// file it names, so the link survives the rename.
std::string ResolveTarget(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
    }
    return path;
}

// Creates a new, hidden file next to target; the kernel applies the umask to 0666.
int CreateTemporary(const std::string& target, std::string& temporary, int& error) {
    static std::atomic<unsigned> counter{0};
    const std::string stem = FolderOf(target) + "/." + NameOf(target) + ".tmp-";
    const auto clock =
        static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const unsigned long tag =
            (clock ^ (static_cast<unsigned long>(::getpid()) << 20)) + counter.fetch_add(1) * 7919u;
        temporary = stem + std::to_string(tag % 100000000ul);
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) {
            error = errno;
            return -1;
        }
    }
    error = EEXIST;
    return -1;
}

bool WriteAll(int fd, const std::string& contents, int& error) {
    size_t done = 0;
    while (done < contents.size()) {
        const ssize_t count = ::write(fd, contents.data() + done, contents.size() - done);
        if (count < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        done += static_cast<size_t>(count);
    }
    return true;
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

FileStatus ReplaceWithMode(const std::string& path, const std::string& contents,
                           const struct stat* modeSource) {
    const std::string target = ResolveTarget(path);

    // An existing target is held for the whole write, so nobody else rewrites it meanwhile,
    // and it must be writable, as an in-place rewrite would require.
    ExclusiveFile held;
    struct stat targetInfo {};
    bool targetExists = false;
    if (::stat(target.c_str(), &targetInfo) == 0) {
        targetExists = true;
        if (!S_ISREG(targetInfo.st_mode)) return FileStatus::Failure(EISDIR, "écriture de", path);
        FileStatus opened = held.Open(target, OpenMode::kExisting);
        if (!opened.ok()) return FileStatus::Failure(opened.error, "écriture de", path);
    } else if (errno != ENOENT) {
        return FileStatus::Failure(errno, "écriture de", path);
    }

    std::string temporary;
    int error = 0;
    const int fd = CreateTemporary(target, temporary, error);
    if (fd < 0) return FileStatus::Failure(error, "écriture de", path);

    auto fail = [&](int failure) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return FileStatus::Failure(failure, "écriture de", path);
    };
    if (!WriteAll(fd, contents, error)) return fail(error);
    if (::fsync(fd) != 0) return fail(errno);

    const struct stat* keep = targetExists ? &targetInfo : modeSource;
    if (keep != nullptr) {
        if (targetExists && (keep->st_uid != ::geteuid() || keep->st_gid != ::getegid())) {
            // Only root may give the file back to its owner; others keep theirs.
            const int chowned = ::fchown(fd, keep->st_uid, keep->st_gid);
            (void)chowned;
        }
        if (::fchmod(fd, keep->st_mode & 07777) != 0) return fail(errno);
    }
    if (::close(fd) != 0) {
        error = errno;
        ::unlink(temporary.c_str());
        return FileStatus::Failure(error, "écriture de", path);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
        ::unlink(temporary.c_str());
        return FileStatus::Failure(error, "écriture de", path);
    }
    SyncFolder(FolderOf(target));
    return FileStatus::Success();
}

}  // namespace

FileStatus ReplaceFile(const std::string& path, const std::string& contents) {
    return ReplaceWithMode(path, contents, nullptr);
}

FileStatus CopyFile(const std::string& from, const std::string& to) {
    const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return FileStatus::Failure(errno, "copie de", from);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISREG(info.st_mode) ? errno : EISDIR;
        ::close(fd);
        return FileStatus::Failure(error, "copie de", from);
    }
    std::string contents;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0) break;
        if (count < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return FileStatus::Failure(error, "copie de", from);
        }
        contents.append(buffer, static_cast<size_t>(count));
    }
    ::close(fd);
    FileStatus written = ReplaceWithMode(to, contents, &info);
    if (!written.ok()) return FileStatus::Failure(written.error, "copie vers", to);
    return written;
}

}  // namespace platform
