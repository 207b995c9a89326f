#include "GlovePort.h"

#include "SerialPort.h"

void ClosePort(void* port) {
    platform::CloseSerialPort(static_cast<platform::SerialPort*>(port));
}
