#pragma once
// This build's install rules run from a test, as `make install` runs them, and what they leave.
#include "tests/support/ChildProcess.h"

#include <set>
#include <string>

// `cmake --install` of the build: the component for the prefix, under DESTDIR when one is given.
ProgramResult installBuild(const std::string& prefix, const std::string& destdir, const std::string& component = "quorva");

// The files and links below the folder (folders left out), as paths relative to it.
std::set<std::string> filesUnder(const std::string& root);
