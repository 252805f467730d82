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
#include "platform/linux/BlockDevices.h"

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

Value diskEntry(const BlockDevice& disk) {
    return Value::Dictionary{
        {"_name", Value(disk.model.empty() ? disk.name : disk.model)},
        {"bsd_name", Value(disk.name)},
        {"size", Value(std::to_string(disk.sizeBytes) + " bytes")},
        {"spsata_medium_type", Value(disk.solidState ? "Solid State" : "Rotational")},
        {"spsata_trim_support", Value(disk.discard ? "Yes" : "No")},
    };
}

Value machineReport() {
    Value::Array nvme, other;
    for (const auto& disk : blockDevices("/sys/block")) (disk.nvme ? nvme : other).push_back(diskEntry(disk));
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
