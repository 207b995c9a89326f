#include "Pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace glovesim {

bool Pty::Open(std::string& error) {
    Close();
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        error = std::string("posix_openpt: ") + std::strerror(errno);
        if (master >= 0) ::close(master);
        return false;
    }
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0) {
        error = std::string("ptsname: ") + std::strerror(errno);
        ::close(master);
        return false;
    }
    // The line starts raw, like a serial port, so nothing is echoed or edited even
    // before the reader sets it up. Opening and closing the other side once also
    // makes the terminal report "no reader" until a reader opens it.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0) {
        error = std::string(name) + ": " + std::strerror(errno);
        ::close(master);
        return false;
    }
    termios settings{};
    if (tcgetattr(slave, &settings) == 0) {
        cfmakeraw(&settings);
        cfsetispeed(&settings, B115200);
        cfsetospeed(&settings, B115200);
        tcsetattr(slave, TCSANOW, &settings);
    }
    tcflush(slave, TCIOFLUSH);
    ::close(slave);
    master_ = master;
    path_ = name;
    return true;
}

void Pty::Close() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

bool Pty::ReaderPresent() {
    if (master_ < 0) return false;
    unsigned char sink[256];
    for (;;) {
        const ssize_t got = ::read(master_, sink, sizeof sink);
        if (got > 0) continue;
        if (got < 0 && errno == EINTR) continue;
        // EIO: no process holds the terminal's side open.
        return !(got < 0 && errno == EIO);
    }
}

size_t Pty::Write(const unsigned char* data, size_t size) {
    if (master_ < 0 || size == 0) return 0;
    for (;;) {
        const ssize_t put = ::write(master_, data, size);
        if (put >= 0) return static_cast<size_t>(put);
        if (errno != EINTR) return 0;
    }
}

bool PointLink(const std::string& linkPath, const std::string& target, std::string& error) {
    struct stat existing {};
    if (lstat(linkPath.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
        error = linkPath + " existe et n'est pas un lien symbolique";
        return false;
    }
    // Through a temporary name and a rename, so the link never dangles.
    const std::string temporary = linkPath + ".glovesim." + std::to_string(getpid());
    ::unlink(temporary.c_str());
    if (symlink(target.c_str(), temporary.c_str()) != 0) {
        error = linkPath + ": " + std::strerror(errno);
        return false;
    }
    if (rename(temporary.c_str(), linkPath.c_str()) != 0) {
        error = linkPath + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

void RemoveLink(const std::string& linkPath, const std::string& target) {
    char pointed[4096];
    const ssize_t n = readlink(linkPath.c_str(), pointed, sizeof pointed - 1);
    if (n < 0) return;
    pointed[n] = '\0';
    if (target == pointed) ::unlink(linkPath.c_str());
}

}  // namespace glovesim
