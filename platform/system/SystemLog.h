#pragma once
// Where the system log's lines land: syslog, and with QUORVA_LOG=<file> one line per message
// appended to that file, "<level digit> <text>\n". The file is opened with O_APPEND and each line
// is one write, so several processes can share it. Inside the text a line feed, carriage return
// or tab is written as \n, \r or \t and any other control character as \xHH, so one message stays
// one line; everything else is written exactly as logged.
#include <string>
#include <string_view>

namespace platform {

void systemLog(int level, std::string_view text);
// The text as it appears in the QUORVA_LOG file.
std::string escapeLogText(std::string_view text);

}  // namespace platform
