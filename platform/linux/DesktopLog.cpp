/*
 * Builds the line once, so standard error and the system log get the same text at warning level.
 */
#include "platform/linux/DesktopLog.h"

#include "platform/system/SystemLog.h"
#include "platform/system/asl.h"

#include <cstdio>
#include <string>

void desktopLog(std::string_view part, std::string_view text) {
    std::string line = std::string(part) + ": " + std::string(text);
    std::fprintf(stderr, "%s\n", line.c_str());
    platform::systemLog(ASL_LEVEL_WARNING, line);
}
