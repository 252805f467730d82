#pragma once
// xcb's keyboard-extension requests. The C header names a structure field `explicit`, which is a
// keyword in C++, so it is read with that one word renamed.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
