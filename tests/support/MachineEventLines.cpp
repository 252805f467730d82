/*
 * Filters a log by event kind; a file that cannot be opened gives an empty list.
 */
#include "tests/support/MachineEventLines.h"

#include <fstream>

std::vector<nlohmann::json> machineEventLines(const std::string& machineDirectory, const std::string& kind) {
    std::vector<nlohmann::json> out;
    std::ifstream in(machineDirectory + "/events.jsonl");
    for (std::string line; std::getline(in, line);) {
        // With exceptions off, a malformed line becomes a discarded value, which is_object()
        // rejects.
        auto event = nlohmann::json::parse(line, nullptr, false);
        if (event.is_object() && event.value("kind", "") == kind) out.push_back(std::move(event));
    }
    return out;
}
