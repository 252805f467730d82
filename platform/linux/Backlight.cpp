#include "platform/linux/Backlight.h"

#include "platform/linux/LogindBrightness.h"
#include "platform/system/SystemPath.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <tuple>

namespace fs = std::filesystem;

namespace {

const char* const kBacklights = "/sys/class/backlight";

std::string firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

std::optional<long> number(const fs::path& file) {
    std::string text = firstLine(file);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// Lower serves first: the built-in panel's connector, then the kinds of control the kernel names.
int rank(const fs::path& device) {
    std::error_code error;
    std::string parent = fs::read_symlink(device / "device", error).filename().string();
    for (const char* connector : {"-eDP-", "-LVDS-", "-DSI-"})
        if (parent.find(connector) != std::string::npos) return 0;
    std::string type = firstLine(device / "type");
    if (type == "firmware") return 1;
    if (type == "platform") return 2;
    if (type == "raw") return 3;
    return 4;
}

std::optional<fs::path> servingDevice() {
    std::error_code error;
    std::optional<std::tuple<int, std::string, fs::path>> best;
    for (const auto& entry : fs::directory_iterator(systemPath(kBacklights), error)) {
        std::tuple candidate{rank(entry.path()), entry.path().filename().string(), entry.path()};
        if (!best || candidate < *best) best = candidate;
    }
    if (!best) return std::nullopt;
    return std::get<2>(*best);
}

}  // namespace

std::optional<std::string> Backlight::device() {
    auto device = servingDevice();
    if (!device) return std::nullopt;
    return device->filename().string();
}

IOReturn Backlight::brightness(float* fraction) {
    auto device = servingDevice();
    if (!device) return kIOReturnUnsupported;
    auto max = number(*device / "max_brightness");
    auto now = number(*device / "brightness");
    if (!max || !now || *max == 0) return kIOReturnError;
    *fraction = float(std::min(1.0, double(*now) / double(*max)));
    return kIOReturnSuccess;
}

IOReturn Backlight::setBrightness(float fraction) {
    if (!std::isfinite(fraction)) return kIOReturnBadArgument;
    auto device = servingDevice();
    if (!device) return kIOReturnUnsupported;
    auto max = number(*device / "max_brightness");
    if (!max || *max == 0) return kIOReturnError;
    auto value = uint32_t(std::lround(std::clamp(double(fraction), 0.0, 1.0) * double(*max)));
    std::string reason;
    if (setBrightnessThroughLogind("backlight", device->filename().string(), value, &reason)) return kIOReturnSuccess;

    int fd = open((*device / "brightness").c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return errno == EACCES || errno == EPERM ? kIOReturnNotPrivileged : kIOReturnError;
    std::string text = std::to_string(value) + "\n";
    bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    return written ? kIOReturnSuccess : kIOReturnError;
}
