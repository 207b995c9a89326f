// Serial port over termios: the Linux counterpart of the COM port functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "PortNames.h"

namespace platform {

struct SerialPort;  // opaque; owned by whoever opened it until CloseSerialPort

// Opens the port exclusively (a second open of the same device fails, from this
// process too, root included), raw, 115200 baud, 8N1, reads never waiting.
// The name is resolved by ResolvePortName. Only a terminal device can be opened.
// Null on failure.
SerialPort* OpenSerialPort(const std::string& name);

// Bytes waiting in the input queue; -1 when the status cannot be had.
long SerialQueuedBytes(SerialPort* port);

// Reads at most maxBytes already queued bytes without waiting; -1 on error.
long ReadSerial(SerialPort* port, uint8_t* buffer, size_t maxBytes);

// True once the device behind the port is gone (unplugged, its board reset, the other
// side of a pseudo-terminal closed): a read or status call reported EIO, ENXIO or
// ENODEV, or the line reports a hang-up. It stays gone; only a new open reaches the
// device again. A device that is merely silent is not gone. Never waits; null: false.
bool SerialDeviceGone(SerialPort* port);

// The device path the port was opened on: the resolved name, a link left unresolved, so
// that the same name can be opened again once the device is back.
std::string SerialPortPath(const SerialPort* port);

// Closes and frees the port; null is ignored.
void CloseSerialPort(SerialPort* port);

}  // namespace platform
