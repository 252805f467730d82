#pragma once
// The user's runtime folder for sockets and locks of this session: $XDG_RUNTIME_DIR, else a folder
// of the user's own under the temporary directory ($TMPDIR or /tmp), made on first use.
#include <string>

std::string userRuntimeDirectory();
