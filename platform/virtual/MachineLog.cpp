/*
 * Builds one prefixed line and hands the same text to standard error and, at warning level, the
 * system log.
 */
#include "platform/virtual/MachineLog.h"

#include "platform/system/SystemLog.h"
#include "platform/system/asl.h"

#include <cstdio>
#include <string>

void machineLog(std::string_view text) {
    std::string line = "virtual machine: " + std::string(text);
    std::fprintf(stderr, "%s\n", line.c_str());
    platform::systemLog(ASL_LEVEL_WARNING, line);
}
