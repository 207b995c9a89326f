// The port handle returned by OpenTactilink is the platform's serial port.
#pragma once

// Closes a port opened by OpenTactilink; null is ignored.
void ClosePort(void* port);
