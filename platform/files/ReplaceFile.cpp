/*
 * Replaces or copies a file by writing the whole new contents to a temporary file beside the
 * target and renaming it over the target at the end. ReplaceFile and CopyFile both go through
 * ReplaceWithMode, which follows links, holds an existing target, then writes, flushes, sets owner
 * and mode, closes and renames, in that order. CopyFile first reads its source entirely into
 * memory and hands over the source's status, whose mode serves when the target is new. Until the
 * rename succeeds the target keeps its former contents, and each failure after the temporary is
 * created removes it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <new>

#include "FileKind.h"
#include "Files.h"

namespace platform {

namespace {

// "a.cal" gives ".", "/a.cal" gives "/" and "/d/a.cal" gives "/d", so the result can always be
// opened as a folder or have "/" and a name added.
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

// As the kernel does, a chain of more links than this is a loop.
constexpr int kMaxLinkHops = 40;

// The target of path's links, or ELOOP in error when they never end.
std::string FollowLinks(const std::string& path, int& error) {
    std::string current = path;
    for (int hop = 0;; ++hop) {
        struct stat info {};
        // A name that is missing ends the chain just as a file that is no link does: a link to a
        // missing file thus yields the name to create.
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        if (hop == kMaxLinkHops) {
            error = ELOOP;
            return current;
        }
        // For a link, st_size is the length of its text. The extra byte shows truncation: a result
        // that fills the buffer means the link changed since lstat. PATH_MAX serves where the size
        // is given as 0.
        std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1,
                           '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<size_t>(length) >= target.size()) return current;
        target.resize(static_cast<size_t>(length));
        // A relative link counts from the link's own folder: "/d/l" holding "x/a" leads to
        // "/d/x/a".
        current = target.front() == '/' ? target : FolderOf(current) + "/" + target;
    }
}

// The longest name the folder takes.
size_t NameLimit(const std::string& folder) {
    // pathconf gives -1 both on failure and where there is no limit; NAME_MAX is used for either.
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<size_t>(limit) : NAME_MAX;
}

// The temporary's name: ".<name>.tmp-<digits>", the name shortened (never inside a UTF-8
// character) so that the whole fits the folder's limit.
std::string TemporaryName(const std::string& name, size_t limit, unsigned long tag) {
    const std::string suffix = ".tmp-" + std::to_string(tag % 100000000ul);
    // One byte goes to the leading dot. With a limit of 255 and eight digits, the suffix takes 13
    // bytes and 241 remain for the name.
    const size_t room = limit > suffix.size() + 1 ? limit - suffix.size() - 1 : 0;
    size_t keep = std::min(name.size(), room);
    // name[keep] is the first byte cut off; while it is a UTF-8 continuation byte, the cut falls
    // inside a character and moves back. A name kept whole skips the loop.
    while (keep > 0 && keep < name.size() &&
           (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) {
        --keep;
    }
    return "." + name.substr(0, keep) + suffix;
}

// Creates a new, hidden file next to target; the kernel applies the umask to 0666.
int CreateTemporary(const std::string& target, std::string& temporary, int& error) {
    // Shared by all threads, so that two calls at the same clock reading still get different tags.
    static std::atomic<unsigned> counter{0};
    const std::string folder = FolderOf(target);
    const size_t limit = NameLimit(folder);
    const auto clock =
        static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const unsigned long tag =
            (clock ^ (static_cast<unsigned long>(::getpid()) << 20)) + counter.fetch_add(1) * 7919u;
        temporary = folder + "/" + TemporaryName(NameOf(target), limit, tag);
        // O_EXCL makes the open fail on a name already taken, even by a dangling link, so nothing
        // existing is overwritten. Only that case is tried again with another tag.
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

// write may take only part of the data, so the loop goes on from what was done. Empty contents
// succeed without a write.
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

// Makes the rename itself last through a crash. Failures are ignored, since the new file is
// already in place by then.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// modeSource gives the mode of a file that did not exist before; when null, such a file keeps the
// mode it was created with.
FileStatus ReplaceWithMode(const std::string& path, const std::string& contents,
                           const struct stat* modeSource) {
    int error = 0;
    const std::string target = FollowLinks(path, error);
    if (error != 0) return FileStatus::Failure(error, "écriture de", path);

    // An existing target is held for the whole write, so nobody else rewrites it meanwhile,
    // and it must be writable, as an in-place rewrite would require.
    ExclusiveFile held;
    struct stat targetInfo {};
    bool targetExists = false;
    if (::stat(target.c_str(), &targetInfo) == 0) {
        targetExists = true;
        if (!S_ISREG(targetInfo.st_mode))
            return NotARegularFile(targetInfo.st_mode, "écriture de", path);
        FileStatus opened = held.Open(target, OpenMode::kExisting);
        // The status is built again so that it names the path the caller gave, not the link's
        // target.
        if (!opened.ok())
            return FileStatus::Failure(opened.error, "écriture de", path, opened.reason);
    } else if (errno != ENOENT) {
        // Only a missing target may be created; any other failure of stat ends here.
        return FileStatus::Failure(errno, "écriture de", path);
    }

    std::string temporary;
    const int fd = CreateTemporary(target, temporary, error);
    if (fd < 0) return FileStatus::Failure(error, "écriture de", path);

    // Takes the errno value as an argument, so it is read before close and unlink can change it.
    auto fail = [&](int failure) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return FileStatus::Failure(failure, "écriture de", path);
    };
    if (!WriteAll(fd, contents, error)) return fail(error);
    // The data must reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    if (::fsync(fd) != 0) return fail(errno);

    const struct stat* keep = targetExists ? &targetInfo : modeSource;
    if (keep != nullptr) {
        if (targetExists && (keep->st_uid != ::geteuid() || keep->st_gid != ::getegid())) {
            // Only root may give the file back to its owner; others keep theirs.
            const int chowned = ::fchown(fd, keep->st_uid, keep->st_gid);
            (void)chowned;
        }
        // Comes after fchown, which may clear the set-user-ID and set-group-ID bits.
        if (::fchmod(fd, keep->st_mode & 07777) != 0) return fail(errno);
    }
    // A delayed write error may show only here. The lambda above is not used from here on, as it
    // would close the descriptor a second time.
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

std::string LinkTarget(const std::string& path) {
    int error = 0;
    return FollowLinks(path, error);
}

FileStatus CopyFile(const std::string& from, const std::string& to) {
    constexpr const char* kAction = "copie de";
    struct stat info {};
    const int fd = OpenRegular(from, O_RDONLY, info);
    if (fd < 0) {
        if (info.st_mode != 0) return NotARegularFile(info.st_mode, kAction, from);
        return FileStatus::Failure(errno, kAction, from);
    }
    auto fail = [fd](FileStatus status) {
        ::close(fd);
        return status;
    };
    std::string contents;
    try {
        char buffer[65536];
        for (;;) {
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count == 0) break;
            if (count < 0) {
                if (errno == EINTR) continue;
                return fail(FileStatus::Failure(errno, kAction, from));
            }
            contents.append(buffer, static_cast<size_t>(count));
        }
    } catch (const std::bad_alloc&) {
        return fail(FileStatus::Failure(ENOMEM, kAction, from));
    }
    ::close(fd);
    // The source's descriptor is closed by now and its contents are in memory, so info alone
    // carries its mode over.
    FileStatus written = ReplaceWithMode(to, contents, &info);
    // Words the failure as one of copying to the destination, keeping the errno value and the
    // reason.
    if (!written.ok()) return FileStatus::Failure(written.error, "copie vers", to, written.reason);
    return written;
}

}  // namespace platform
