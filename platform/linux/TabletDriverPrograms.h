#pragma once
// The tablet driver on Linux is whatever helper programs the user runs for the pen. The table
// TabletDriverPrograms in the settings domain com.quorva.quorprefs says which helper stands for
// each of the driver's processes and applications, by the driver's name (the executable name the
// watchdog stops, the application name it launches): a program (a string, or an array of the
// program and its arguments; an absolute path) or a user systemd unit (a string ending in
// ".service"). Without the table, or without an entry, a driver program is simply not there: not
// found running, and its application not found to launch. Read afresh at each call. Thread-safe.
//
//   <key>TabletDriverPrograms</key>
//   <dict>
//     <key>PenTabletDriver</key> <array><string>/usr/local/bin/pen-helper</string><string>--daemon</string></array>
//     <key>WacomTabletDriver</key> <string>tablet-helper.service</string>
//   </dict>
#include "platform/carbon/CarbonBackend.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

class TabletDriverPrograms {
public:
    struct Helper {
        std::vector<std::string> command;  // the program and its arguments; empty for a unit
        std::string unit;                  // a user systemd unit
    };

    // The table as the user has it now; entries of any other shape are left out.
    static std::map<std::string, Helper> table();
    // The helper of a driver application (".../PenTabletDriver.app"), or nullopt.
    static std::optional<Helper> helperOfApplication(const std::string& applicationPath);
    // Shows each running helper as the driver it stands for: the driver's name, and the driver's
    // name as its executable's file name (in the helper's own folder), so the driver's processes
    // are found by name. A helper is its program's process, or any process of its unit.
    static void showHelpersAsDrivers(std::vector<ProcessDescription>& processes, const std::string& proc = "/proc");
};
