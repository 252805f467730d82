#pragma once
// One line about the virtual machine itself (a refused state file, a refused control request): to
// standard error and the system log, with the text passed as data, never as a format.
#include <string_view>

void machineLog(std::string_view text);
