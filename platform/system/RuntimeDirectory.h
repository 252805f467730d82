#pragma once
// The user's runtime folder for sockets and locks of this session: $XDG_RUNTIME_DIR, else a folder
// of the user's own under the temporary directory ($TMPDIR or /tmp), made 0700 on first use. A
// folder that is not a directory of this user's that only the user may enter (a symbolic link, a
// folder another user made first, one others may write to) is refused: another user could then
// plant links or sockets in it.
#include <optional>
#include <string>

// nullopt, with the reason, when no safe folder can be had.
std::optional<std::string> userRuntimeDirectory(std::string* error = nullptr);

// Whether the path is a directory (not a link to one) owned by this user, with no access for group
// or others; the reason when not.
bool isPrivateDirectory(const std::string& path, std::string* error = nullptr);
