// The remote procedure server as the host opens it: on a serial port the
// host provides, served on the event thread (the thread of the menus that
// its methods operate).
#pragma once

#include <cstdint>

#include "kernel/error.h"

// Opens the server on the serial port with the methods Allowed
// (RPC_ALLOW_*), and hangs its service on the event thread: the receive
// drain whenever bytes wait, the periodic call every 20 ms. A port without a
// transmit ring gets the server's own. Refused (-1012) on a port of the
// device bus, (-1020) outside the serial ports, (-1015) a second time.
Zvm_Error Controller_OpenRemoteServer(int32_t Uart, uint32_t Allowed);
// A byte received on a serial port: the server's port feeds the server only;
// the others feed the device bus (and port 0 the server's forwarding too).
void Controller_RouteUartByte(int32_t Port, uint8_t Byte);
