#pragma once
// The processes of the machine as /proc shows them: pid, name, executable and owner. A name is the
// kernel's (comm), or the executable's file name when the kernel cut it short. Thread-safe.
#include "platform/carbon/CarbonBackend.h"

#include <optional>
#include <string>
#include <vector>

namespace ProcFS {

// nullopt when there is no such process (or it is gone).
std::optional<ProcessDescription> process(int32_t pid, const std::string& proc = "/proc");
// Every process that can be read, in pid order.
std::vector<ProcessDescription> processes(const std::string& proc = "/proc");

}  // namespace ProcFS
