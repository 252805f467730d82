#pragma once
// A stand-in system root for one test (QUORVA_SYSTEM_ROOT): the built authorising opener at
// usr/libexec/authopen and an empty Library/Preferences, where the hidden-at-start marker lives.
#include <string>

// Makes the root at `path` (a folder of the test's own) and returns the path.
std::string makeStandInSystemRoot(const std::string& path);

// Where the marker is under that root.
std::string hiddenAtStartMarkerUnder(const std::string& root);
