#include "platform/linux/TabletDriverPrograms.h"

#include "platform/corefoundation/CFPreferences.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr const char* kTableKey = "TabletDriverPrograms";
constexpr const char* kDomain = "com.quorva.quorprefs";

std::optional<TabletDriverPrograms::Helper> helperFrom(const Value& value) {
    TabletDriverPrograms::Helper helper;
    if (const std::string* text = value.asString()) {
        if (text->ends_with(".service") && text->find('/') == std::string::npos)
            helper.unit = *text;
        else
            helper.command = {*text};
    } else if (const Value::Array* array = value.asArray()) {
        for (const Value& part : *array) {
            const std::string* text = part.asString();
            if (!text) return std::nullopt;
            helper.command.push_back(*text);
        }
    }
    if (helper.unit.empty() && (helper.command.empty() || !helper.command[0].starts_with("/"))) return std::nullopt;
    return helper;
}

// The unit a process runs in, as its cgroup (v2) names it: ".../app.slice/name.service".
std::string unitOf(int32_t pid, const std::string& proc) {
    std::ifstream in(proc + "/" + std::to_string(pid) + "/cgroup");
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with("0::")) return fs::path(line.substr(3)).filename().string();
    return {};
}

}  // namespace

std::map<std::string, TabletDriverPrograms::Helper> TabletDriverPrograms::table() {
    std::map<std::string, Helper> out;
    auto value = CFPreferencesCopyAppValue(kTableKey, kDomain);
    const Value::Dictionary* entries = value ? value->asDictionary() : nullptr;
    if (!entries) return out;
    for (const auto& [driver, entry] : *entries)
        if (auto helper = helperFrom(entry)) out.emplace(driver, std::move(*helper));
    return out;
}

std::optional<TabletDriverPrograms::Helper> TabletDriverPrograms::helperOfApplication(const std::string& path) {
    fs::path application(path);
    if (application.extension() != ".app") return std::nullopt;
    auto all = table();
    auto it = all.find(application.stem().string());
    if (it == all.end()) return std::nullopt;
    return it->second;
}

void TabletDriverPrograms::showHelpersAsDrivers(std::vector<ProcessDescription>& processes, const std::string& proc) {
    auto all = table();
    if (all.empty()) return;
    for (auto& p : processes) {
        std::string unit;
        for (const auto& [driver, helper] : all) {
            bool stands = false;
            if (!helper.command.empty()) {
                stands = p.path == helper.command[0];
            } else {
                if (unit.empty()) unit = unitOf(p.pid, proc);
                stands = unit == helper.unit;
            }
            if (!stands) continue;
            p.name = driver;
            p.path = (fs::path(p.path).parent_path() / driver).string();
            break;
        }
    }
}
