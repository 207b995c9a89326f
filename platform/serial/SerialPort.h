// Serial port over termios: the Linux counterpart of the COM port functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

struct SerialPort;  // opaque; owned by whoever opened it until CloseSerialPort

// "COM1" and "COM2" name /dev/ttyS0 and /dev/ttyS1 unless TACTILINK_COM1 or
// TACTILINK_COM2 names another device; a name that begins with '/' is a path.
// Any other name is returned unchanged (and will fail to open).
std::string ResolvePortName(const std::string& name);

// Opens the port exclusively (a second open of the same device fails, from this
// process too, root included), raw, 115200 baud, 8N1, reads never waiting.
// Only a terminal device can be opened. Null on failure.
SerialPort* OpenSerialPort(const std::string& name);

// Bytes waiting in the input queue; -1 when the status cannot be had.
long SerialQueuedBytes(SerialPort* port);

// Reads at most maxBytes already queued bytes without waiting; -1 on error.
long ReadSerial(SerialPort* port, uint8_t* buffer, size_t maxBytes);

// Closes and frees the port; null is ignored.
void CloseSerialPort(SerialPort* port);

}  // namespace platform
