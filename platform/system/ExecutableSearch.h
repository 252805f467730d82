#pragma once
// A program found the way a shell finds it: a name looked up in the folders of PATH.
#include <string>
#include <string_view>

// The first executable file of that name in PATH's folders, or "" when there is none. A name
// with a '/' is taken as a path: itself when executable.
std::string findExecutable(std::string_view name);
