#include "GlovePort.h"

#include "Message.h"
#include "SerialPort.h"
#include "Tactilink.h"

void ClosePort(void* port) {
    platform::CloseSerialPort(static_cast<platform::SerialPort*>(port));
}

int32_t CGlovePort::Read(void*& port, Clock::time_point now) {
    if (port != nullptr) {
        m_searching = false;  // "&Connect" put a port in place: nothing to look for
    } else if (m_searching && now >= m_nextTry) {
        port = platform::OpenSerialPort(m_path);
        m_nextTry = now + kRetryPeriod;
        m_searching = port == nullptr;
    }

    auto* serial = static_cast<platform::SerialPort*>(port);
    // Asked before the read, so that the link always reads the gone device once, which
    // ends its stream, before the handle is released: the first bytes of the device that
    // comes back never complete a frame of the one that went.
    const bool gone = platform::SerialDeviceGone(serial);
    const int32_t bytes = ReadTactilink(port);
    if (gone) {
        m_path = platform::SerialPortPath(serial);
        ClosePort(port);
        port = nullptr;
        m_searching = !m_path.empty();
        m_nextTry = now + kRetryPeriod;
    }
    return bytes;
}

void ReportPortConfiguration() {
    const platform::PortSettings settings = platform::ReadPortSettings(platform::ReadUserConfig());
    if (!settings.problem.empty()) platform::ShowMessage(settings.problem);
}
