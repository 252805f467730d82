// Stand-in for the system's hardware report tool, with the one form the system runs:
//     system_profiler -detailLevel mini -xml
// prints the report as an XML property list: a top-level array of report sections, the storage
// section's controllers under "_items" and their disks under the controllers' "_items", each disk
// with its TRIM entry "spsata_trim_support". The disks are this machine's (/sys/block: discard
// support says TRIM, the rotational flag says solid state or not). With
// QUORVA_SYSTEM_PROFILER_FIXTURE set, the named file's bytes are printed instead, as they are; with
// QUORVA_SYSTEM_PROFILER_GATE also set, only the first half comes at once and the rest once the
// gate file exists (GATE.reached appears once the first half is out), so that a probe can be
// caught while it runs. Anything else: the usage line and
// exit status 1.
#include "platform/foundation/PropertyList.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string firstLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\n')) line.pop_back();
    return line;
}

long long number(const fs::path& path) {
    std::string text = firstLine(path);
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    return end == text.c_str() ? 0 : value;
}

// Whole disks only: no loop, RAM, mapper, optical or network block devices.
bool isDisk(const std::string& name) {
    for (const char* prefix : {"loop", "ram", "zram", "dm-", "sr", "fd", "nbd", "md"})
        if (name.rfind(prefix, 0) == 0) return false;
    return true;
}

Value diskEntry(const fs::path& block) {
    std::string name = block.filename().string();
    std::string model = firstLine(block / "device" / "model");
    bool solidState = number(block / "queue" / "rotational") == 0;
    bool trim = number(block / "queue" / "discard_max_bytes") > 0;
    return Value::Dictionary{
        {"_name", Value(model.empty() ? name : model)},
        {"bsd_name", Value(name)},
        {"size", Value(std::to_string(number(block / "size") * 512) + " bytes")},
        {"spsata_medium_type", Value(solidState ? "Solid State" : "Rotational")},
        {"spsata_trim_support", Value(trim ? "Yes" : "No")},
    };
}

Value machineReport() {
    Value::Array nvme, other;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/sys/block", error)) {
        if (!isDisk(entry.path().filename().string())) continue;
        (entry.path().filename().string().rfind("nvme", 0) == 0 ? nvme : other).push_back(diskEntry(entry.path()));
    }
    Value::Array controllers;
    if (!other.empty())
        controllers.push_back(Value::Dictionary{{"_name", Value("Storage Controller")}, {"_items", Value(other)}});
    if (!nvme.empty())
        controllers.push_back(Value::Dictionary{{"_name", Value("NVM Express Controller")}, {"_items", Value(nvme)}});
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return Value::Array{
        Value::Dictionary{{"_dataType", Value("SPHardwareDataType")},
                          {"_items", Value(Value::Array{Value::Dictionary{{"_name", Value("hardware_overview")},
                                                                          {"machine_name", Value(host)}}})}},
        Value::Dictionary{{"_dataType", Value("SPSerialATADataType")}, {"_items", Value(controllers)}},
    };
}

bool writeAll(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

int printFixture(const char* fixture) {
    std::ifstream in(fixture, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "system_profiler: cannot read %s\n", fixture);
        return 1;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string report = bytes.str();
    const char* gate = std::getenv("QUORVA_SYSTEM_PROFILER_GATE");
    if (!gate || !*gate) return writeAll(report) ? 0 : 1;
    if (!writeAll(report.substr(0, report.size() / 2))) return 1;
    std::ofstream(std::string(gate) + ".reached");  // says the first half is out
    while (!fs::exists(gate)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return writeAll(report.substr(report.size() / 2)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments != std::vector<std::string>{"-detailLevel", "mini", "-xml"}) {
        std::fprintf(stderr, "usage: system_profiler -detailLevel mini -xml\n");
        return 1;
    }
    if (const char* fixture = std::getenv("QUORVA_SYSTEM_PROFILER_FIXTURE"); fixture && *fixture)
        return printFixture(fixture);
    auto report = PropertyList::serialize(machineReport());
    return report && writeAll(*report) ? 0 : 1;
}
