// Figures for the calibration commands on files that are no calibration: a 20 GB sparse
// file, a symbolic link to /dev/zero, a named pipe with nobody writing and a folder. Each
// open and save runs in a child process of its own, under a 3 GB address-space limit and
// a 30 s alarm, so that a reading that never ends cannot take the machine with it; the
// tool prints, for each, how it ended, how long it took and the child's peak resident set
// (ru_maxrss). It passes or fails on nothing.
//   measure_hostile_files [folder]   (default: $TMPDIR or /tmp)
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "CalibrationFile.h"

namespace {

constexpr long long kSparseBytes = 20LL * 1024 * 1024 * 1024;
constexpr rlim_t kAddressSpaceLimit = 3ULL * 1024 * 1024 * 1024;
constexpr unsigned kAlarmSeconds = 30;

bool UnderAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

struct Outcome {
    std::string how;
    double seconds = 0;
    long peakKiB = 0;
};

Outcome Measure(const std::string& path, bool save) {
    int fds[2];
    if (::pipe(fds) != 0) return {"pipe impossible"};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // ASan reserves terabytes of shadow memory: no address-space limit there.
        if (!UnderAddressSanitizer()) {
            const rlimit limit{kAddressSpaceLimit, kAddressSpaceLimit};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        ::alarm(kAlarmSeconds);
        JointCalibration table[kJointCount];
        const CalibrationFileResult result =
            save ? SaveCalibration(path, table) : LoadCalibration(path, table);
        std::string text = result.ok ? "réussi" : "refusé : " + result.message;
        for (char& c : text) {
            if (c == '\n') c = ' ';
        }
        const ssize_t written = ::write(fds[1], text.data(), text.size());
        (void)written;
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[1024];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    Outcome outcome;
    outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.peakKiB = usage.ru_maxrss;
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        outcome.how = sig == SIGALRM
                          ? "toujours bloqué après " + std::to_string(kAlarmSeconds) + " s (arrêté)"
                          : "processus tué par le signal " + std::to_string(sig) +
                                (sig == SIGABRT ? " (std::bad_alloc)" : "");
    } else {
        outcome.how = text;
    }
    return outcome;
}

}  // namespace

int main(int argc, char** argv) {
    const char* base = argc > 1 ? argv[1] : std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/chirolab-hostile-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = pattern;
    const std::string sparse = dir + "/sparse-20G.cal";
    const std::string zero = dir + "/zero.cal";
    const std::string fifo = dir + "/fifo.cal";
    const std::string folder = dir + "/dossier.cal";
    const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::ftruncate(fd, kSparseBytes) != 0) {
        std::perror("sparse file");
        return 1;
    }
    ::close(fd);
    if (::symlink("/dev/zero", zero.c_str()) != 0 || ::mkfifo(fifo.c_str(), 0644) != 0 ||
        ::mkdir(folder.c_str(), 0755) != 0) {
        std::perror("fixtures");
        return 1;
    }

    std::printf("%-28s %-8s %10s %14s  %s\n", "fichier", "commande", "durée (s)", "pic RSS (Mio)",
                "issue");
    const struct {
        const char* what;
        std::string path;
    } files[] = {{"creux de 20 Go", sparse},
                 {"lien vers /dev/zero", zero},
                 {"tube nommé sans écrivain", fifo},
                 {"dossier", folder}};
    for (const auto& file : files) {
        for (const bool save : {false, true}) {
            const Outcome o = Measure(file.path, save);
            std::printf("%-28s %-8s %10.2f %14.1f  %s\n", file.what, save ? "save" : "open",
                        o.seconds, o.peakKiB / 1024.0, o.how.c_str());
            std::fflush(stdout);
        }
    }
    std::error_code error;
    std::filesystem::remove_all(dir, error);
    return 0;
}
