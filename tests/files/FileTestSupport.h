// Helpers of the file tests: a private temporary folder, whole-file bytes, file times,
// and scenarios run in a child process (unprivileged, or under a file size limit) so
// that permission checks hold when the tests run as root and limits never reach the
// test program itself.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace filetest {

inline constexpr uid_t kNobody = 65534;

class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        // mkdtemp replaces the six trailing letters.
        std::string pattern =
            std::string(base && *base ? base : "/tmp") + "/chirolab-files-" + std::string(6, 'X');
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_path = buffer.data();
        // The unprivileged child must be able to work in it.
        ::chmod(m_path.c_str(), 0777);
    }
    ~TempDir() {
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_path, error)) {
            if (entry.is_directory(error)) ::chmod(entry.path().c_str(), 0777);
        }
        ::chmod(m_path.c_str(), 0777);
        std::filesystem::remove_all(m_path, error);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

    // The names of the folder's entries, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string m_path;
};

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path);
}

struct FileTimes {
    timespec modified{};
    ino_t inode = 0;
    bool operator==(const FileTimes& o) const {
        return modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               inode == o.inode;
    }
};

inline FileTimes TimesOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + path);
    return {info.st_mtim, info.st_ino};
}

// Puts the modification time an hour back, so that a rewrite shows even on a file
// system with coarse timestamps.
inline void AgeFile(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    timespec times[2] = {info.st_atim, info.st_mtim};
    times[0].tv_sec -= 3600;
    times[1].tv_sec -= 3600;
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

inline mode_t ModeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// Hands a file or folder made by the test to the user the unprivileged child runs as.
inline void GiveToChild(const std::string& path) {
    if (::geteuid() == 0) {
        const int changed = ::chown(path.c_str(), kNobody, kNobody);
        (void)changed;
    }
}

struct ChildOptions {
    bool unprivileged = false;     // drop to the user nobody when running as root
    long long fileSizeLimit = -1;  // RLIMIT_FSIZE in bytes, SIGXFSZ ignored
    unsigned alarmSeconds = 0;     // a child still running then is killed (it "died")
    long long memoryRoom = -1;     // RLIMIT_AS: the child's size at the start plus this
};

// True in a build under AddressSanitizer, whose shadow memory no address-space limit
// leaves room for.
inline constexpr bool kAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

// The size of this process's address space, in bytes (VmSize).
inline long long AddressSpaceSize() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0) return std::atoll(line.c_str() + 7) * 1024;
    }
    return 0;
}

// Runs scenario in a forked child and returns the text it produced; a child that
// crashed or could not set itself up gives a text that starts with "child:".
inline std::string RunInChild(const ChildOptions& options,
                              const std::function<std::string()>& scenario) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "child: pipe failed";
    const pid_t pid = ::fork();
    if (pid < 0) return "child: fork failed";
    if (pid == 0) {
        ::close(pipeFds[0]);
        std::string result;
        bool ready = true;
        if (options.unprivileged && ::geteuid() == 0) {
            ready =
                ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
            if (!ready) result = "child: cannot drop privileges";
        }
        if (ready && options.fileSizeLimit >= 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                               static_cast<rlim_t>(options.fileSizeLimit)};
            ready = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
            if (!ready) result = "child: cannot limit the file size";
        }
        if (ready && options.memoryRoom >= 0) {
            const rlim_t size = static_cast<rlim_t>(AddressSpaceSize() + options.memoryRoom);
            const rlimit limit{size, size};
            ready = ::setrlimit(RLIMIT_AS, &limit) == 0;
            if (!ready) result = "child: cannot limit the memory";
        }
        if (options.alarmSeconds > 0) ::alarm(options.alarmSeconds);
        if (ready) result = scenario();
        size_t done = 0;
        while (done < result.size()) {
            const ssize_t n = ::write(pipeFds[1], result.data() + done, result.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string result;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) result.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child: died";
    return result;
}

}  // namespace filetest
