#include "SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

struct SerialPort {
    int fd;
    std::string path;
    bool gone = false;  // sticky: a device once gone is reached again only by a new open
};

namespace {

// The errors with which a removed or hung-up device answers.
bool MeansGone(int error) {
    return error == EIO || error == ENXIO || error == ENODEV;
}

// Raw 8-bit line at 115200 baud, 8N1: no echo, no line editing, no signals, no
// translation of CR/LF, no software flow control eating 0x11/0x13 (both are
// channel numbers of the glove), no stripping of the eighth bit. Hardware flow
// control, modem lines and timeouts stay as the port had them; reads never wait
// because the port is open non-blocking.
void ConfigureLine(int fd) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) return;
    cfmakeraw(&settings);
    settings.c_iflag &= ~static_cast<tcflag_t>(INPCK | IUCLC | IXANY);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    cfsetispeed(&settings, B115200);
    cfsetospeed(&settings, B115200);
    // A setting the driver refuses leaves the port as it was, like the rest of the
    // line's settings: the open itself has succeeded.
    (void)tcsetattr(fd, TCSANOW, &settings);
}

}  // namespace

SerialPort* OpenSerialPort(const std::string& name) {
    const std::string path = ResolvePortName(name);
    if (path.empty() || path[0] != '/') return nullptr;

    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;

    // Only a terminal is a serial port. The lock is what makes a second open fail
    // for root as well: TIOCEXCL alone lets a privileged opener through.
    termios probe{};
    if (tcgetattr(fd, &probe) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    (void)ioctl(fd, TIOCEXCL);
    ConfigureLine(fd);
    return new SerialPort{fd, path};
}

long SerialQueuedBytes(SerialPort* port) {
    if (port == nullptr) return -1;
    int queued = 0;
    if (ioctl(port->fd, FIONREAD, &queued) != 0) {
        if (MeansGone(errno)) port->gone = true;
        return -1;
    }
    return queued;
}

long ReadSerial(SerialPort* port, uint8_t* buffer, size_t maxBytes) {
    if (port == nullptr) return -1;
    if (maxBytes == 0) return 0;
    ssize_t got;
    do {
        got = ::read(port->fd, buffer, maxBytes);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        if (MeansGone(errno)) port->gone = true;
        return -1;
    }
    return static_cast<long>(got);
}

bool SerialDeviceGone(SerialPort* port) {
    if (port == nullptr) return false;
    if (port->gone) return true;
    // A hung-up terminal reports POLLHUP (with POLLERR) for good; a silent one reports
    // nothing. A zero timeout: the question never waits.
    pollfd watch{port->fd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&watch, 1, 0);
    } while (ready < 0 && errno == EINTR);
    if (ready > 0 && (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) port->gone = true;
    return port->gone;
}

std::string SerialPortPath(const SerialPort* port) {
    return port != nullptr ? port->path : std::string();
}

void CloseSerialPort(SerialPort* port) {
    if (port == nullptr) return;
    (void)ioctl(port->fd, TIOCNXCL);
    ::close(port->fd);
    delete port;
}

}  // namespace platform
