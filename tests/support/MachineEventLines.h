#pragma once
// The lines of a shared machine's events.jsonl as JSON objects, for tests that watch the machine
// from outside; lines that are no JSON object are left out.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// Every event of that kind in <machineDirectory>/events.jsonl, in order.
std::vector<nlohmann::json> machineEventLines(const std::string& machineDirectory, const std::string& kind);
