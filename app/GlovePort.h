// The program's hold on the glove's port. The handle returned by OpenTactilink is the
// platform's serial port.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// Closes a port opened by OpenTactilink; null is ignored.
void ClosePort(void* port);

// Keeps the connection to the glove through an unplug. A device that is gone (unplugged,
// its board reset) is released at once, its descriptor closed and the device free
// again; then the same device path is opened again about every 500 ms, with the
// exclusive access and line settings of "&Connect" and without a message, until the
// device is back. Meanwhile the reads read nothing, as from a silent glove. A handle put
// in place by "&Connect" ends the search. Nothing here waits: an open of a device node
// returns at once.
class CGlovePort {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kRetryPeriod{500};

    // The acquisition tick's read of port (g_port) with ReadTactilink: a device that is
    // gone leaves port null, a device that is back fills it again. Returns the bytes read.
    int32_t Read(void*& port, Clock::time_point now);

    // True while a device that went away is being looked for.
    bool Searching() const { return m_searching; }
    // The device path looked for (the one the port was opened on).
    const std::string& DevicePath() const { return m_path; }

private:
    std::string m_path;
    bool m_searching = false;
    Clock::time_point m_nextTry{};
};

// Once at start: a configuration file that cannot be used is reported in a message box
// (the file and the line); the built-in ports apply then.
void ReportPortConfiguration();
