#include "tests/support/UdevTestbed.h"

#include "tests/support/TempDir.h"

#include <umockdev.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

UdevTestbed::UdevTestbed() : testbed_(umockdev_testbed_new()) {}

UdevTestbed::~UdevTestbed() { g_object_unref(testbed_); }

std::string UdevTestbed::recorded(const std::string& name) {
    return readFile(std::string(QUORVA_SOURCE_DIR) + "/tests/support/devices/" + name + ".umockdev");
}

std::string UdevTestbed::add(const std::string& description) {
    // One block per device, separated by empty lines: the device first, then its parents.
    std::vector<std::string> blocks;
    std::istringstream lines(description);
    std::string line, block;
    while (std::getline(lines, line)) {
        if (line.empty()) {
            if (!block.empty()) blocks.push_back(std::exchange(block, ""));
            continue;
        }
        block += line + "\n";
    }
    if (!block.empty()) blocks.push_back(block);
    if (blocks.empty() || !blocks[0].starts_with("P: ")) throw std::runtime_error("no device in the description");

    // Parents first; those already in the test bed stay as they are.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
        std::string path = "/sys" + it->substr(3, it->find('\n') - 3);
        if (std::filesystem::exists(root() + path + "/uevent")) continue;
        GError* error = nullptr;
        if (!umockdev_testbed_add_from_string(testbed_, it->c_str(), &error)) {
            std::string message = error ? error->message : "unknown error";
            g_clear_error(&error);
            throw std::runtime_error("the test bed refused " + path + ": " + message);
        }
    }
    return "/sys" + blocks[0].substr(3, blocks[0].find('\n') - 3);
}

void UdevTestbed::remove(const std::string& syspath) {
    umockdev_testbed_uevent(testbed_, syspath.c_str(), "remove");
    umockdev_testbed_remove_device(testbed_, syspath.c_str());
}

void UdevTestbed::setAttribute(const std::string& syspath, const std::string& name, const std::string& value) {
    umockdev_testbed_set_attribute(testbed_, syspath.c_str(), name.c_str(), value.c_str());
}

std::string UdevTestbed::root() const { return umockdev_testbed_get_root_dir(testbed_); }
