#pragma once
// A connection to the HID system, opened as the keyboard's poster opens it: IO_OBJECT_NULL when
// there is none to open.
#include "platform/iokit/IOKitLib.h"

io_connect_t openHIDSystemConnection();
