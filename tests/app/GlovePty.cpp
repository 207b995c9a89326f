#include "GlovePty.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "UiTestSupport.h"

namespace uitest {

GlovePty::GlovePty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    path_ = ptsname(master_);
    // Raw on the master side too, so that no byte is translated on its way.
    termios t{};
    if (tcgetattr(master_, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(master_, TCSANOW, &t);
    }
}

GlovePty::~GlovePty() {
    if (master_ >= 0) close(master_);
}

bool GlovePty::Send(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += size_t(n);
    }
    // The bytes reach the device side asynchronously; wait until the master has sent them.
    return WaitFor([this] {
        int pending = 0;
        return ioctl(master_, TIOCOUTQ, &pending) == 0 && pending == 0;
    });
}

std::vector<uint8_t> Frame(uint8_t channel, uint32_t value) {
    const uint8_t high = uint8_t(value >> 8), low = uint8_t(value & 0xFF);
    const uint8_t check = uint8_t((channel + value) % 255);
    // Bytes the decoder would read as structure (0 ends a frame, ',' follows a channel)
    // must not appear inside the value or as the check byte.
    EXPECT_TRUE(high != 0 && low != 0 && check != 0 && high != ',' && low != ',')
        << int(channel) << " " << value;
    return {channel, ',', high, low, check, 0};
}

std::vector<uint8_t> Frames(const std::vector<std::pair<uint8_t, uint32_t>>& frames) {
    std::vector<uint8_t> bytes;
    for (const auto& [channel, value] : frames) {
        const std::vector<uint8_t> f = Frame(channel, value);
        bytes.insert(bytes.end(), f.begin(), f.end());
    }
    return bytes;
}

}  // namespace uitest
