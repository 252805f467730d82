#pragma once
// One line about the live desktop's session services (no watcher for the status item, no system
// bus): to standard error and the system log, "<part>: <text>", the text passed as data.
#include <string_view>

void desktopLog(std::string_view part, std::string_view text);
