// The built-in panel's backlight: which device serves, its reading as a fraction, and setting it
// through logind (a fake on a private system bus) or, failing that, the brightness file.
#include "platform/linux/Backlight.h"

#include "tests/platform/linux/FakeBrightnessLogind.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TempDir.h"
#include "tests/support/UdevTestbed.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Device {
    std::string name;
    std::string type;
    std::string brightness;
    std::string maxBrightness;
    std::string connector = "";  // the parent device the `device` link names; empty: none
};

// A stand-in system root with backlights under sys/class/backlight.
class StandInBacklights : public testing::Test {
protected:
    void add(const Device& d) {
        fs::path dir = fs::path(root_.path()) / "sys/class/backlight" / d.name;
        fs::create_directories(dir);
        writeFile(dir / "type", d.type + "\n");
        writeFile(dir / "brightness", d.brightness + "\n");
        writeFile(dir / "max_brightness", d.maxBrightness + "\n");
        if (!d.connector.empty()) fs::create_directory_symlink("../../" + d.connector, dir / "device");
    }
    std::string brightnessFile(const std::string& name) const {
        return root_.path() + "/sys/class/backlight/" + name + "/brightness";
    }

    TempDir root_;
    ScopedEnv systemRoot_{"QUORVA_SYSTEM_ROOT", root_.path()};
};

}  // namespace

TEST_F(StandInBacklights, TheBuiltInPanelsDeviceServesFirstThenFirmwarePlatformAndRaw) {
    struct Case {
        const char* what;
        std::vector<Device> devices;
        std::optional<std::string> serving;
    };
    const Case cases[] = {
        {"none", {}, std::nullopt},
        {"one raw", {{"panel0", "raw", "5", "1000"}}, "panel0"},
        {"firmware over raw", {{"a_raw", "raw", "1", "10"}, {"acpi_video0", "firmware", "1", "10"}}, "acpi_video0"},
        {"platform over raw", {{"a_raw", "raw", "1", "10"}, {"b_platform", "platform", "1", "10"}}, "b_platform"},
        {"the eDP panel's raw over firmware",
         {{"acpi_video0", "firmware", "1", "10"}, {"intel_backlight", "raw", "1", "10", "card0-eDP-1"}},
         "intel_backlight"},
        {"an external connector counts as nothing",
         {{"ddcci0", "raw", "1", "10", "card0-DP-2"}, {"dsi_panel", "raw", "1", "10", "card0-DSI-1"}}, "dsi_panel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(fs::path(root_.path()) / "sys");
        for (const auto& d : c.devices) add(d);
        EXPECT_EQ(Backlight::device(), c.serving);
    }
}

TEST_F(StandInBacklights, BrightnessReadsAsAFractionAndBadFilesAsAnError) {
    struct Case {
        const char* brightness;
        const char* maxBrightness;
        IOReturn status;
        float fraction;
    };
    const Case cases[] = {
        {"5", "1000", kIOReturnSuccess, 0.005f}, {"500", "1000", kIOReturnSuccess, 0.5f},
        {"1200", "1000", kIOReturnSuccess, 1.0f}, {"0", "7", kIOReturnSuccess, 0.0f},
        {"", "1000", kIOReturnError, -1},         {"bright", "1000", kIOReturnError, -1},
        {"-3", "1000", kIOReturnError, -1},       {"5", "0", kIOReturnError, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.brightness) + " of " + c.maxBrightness);
        fs::remove_all(fs::path(root_.path()) / "sys");
        add({"panel0", "raw", c.brightness, c.maxBrightness});
        float fraction = -1;
        EXPECT_EQ(Backlight::brightness(&fraction), c.status);
        EXPECT_FLOAT_EQ(fraction, c.fraction);
    }
    fs::remove_all(fs::path(root_.path()) / "sys");
    float untouched = -1;
    EXPECT_EQ(Backlight::brightness(&untouched), kIOReturnUnsupported);
    EXPECT_EQ(untouched, -1);
}

TEST_F(StandInBacklights, SettingGoesThroughLogindElseTheBrightnessFile) {
    add({"intel_backlight", "raw", "5", "1000", "card0-eDP-1"});
    PrivateBus bus(PrivateBus::System);
    {
        FakeBrightnessLogind logind(bus.address());
        EXPECT_EQ(Backlight::setBrightness(0.3f), kIOReturnSuccess);
        EXPECT_EQ(Backlight::setBrightness(7.0f), kIOReturnSuccess);  // clamped
        EXPECT_EQ(logind.calls(), (std::vector<FakeBrightnessLogind::BrightnessCall>{{"backlight", "intel_backlight", 300},
                                                                           {"backlight", "intel_backlight", 1000}}));
        EXPECT_EQ(readFile(brightnessFile("intel_backlight")), "5\n") << "logind set it, not the file";

        logind.refuse();
        EXPECT_EQ(Backlight::setBrightness(0.25f), kIOReturnSuccess);
        EXPECT_EQ(logind.calls().size(), 3u);
        EXPECT_EQ(readFile(brightnessFile("intel_backlight")), "250\n");
    }
    // No logind on the bus at all.
    EXPECT_EQ(Backlight::setBrightness(0.5f), kIOReturnSuccess);
    EXPECT_EQ(readFile(brightnessFile("intel_backlight")), "500\n");
    EXPECT_EQ(Backlight::setBrightness(std::numeric_limits<float>::quiet_NaN()), kIOReturnBadArgument);
    EXPECT_EQ(readFile(brightnessFile("intel_backlight")), "500\n");
}

// The same device as recorded from a machine, in a udev test bed: read where the kernel has it.
TEST(RecordedBacklight, IsReadFromSysfs) {
    UdevTestbed bed;
    std::string panel = bed.add(UdevTestbed::recorded("backlight"));
    EXPECT_EQ(Backlight::device(), "intel_backlight");
    float fraction = -1;
    EXPECT_EQ(Backlight::brightness(&fraction), kIOReturnSuccess);
    EXPECT_FLOAT_EQ(fraction, 0.005f);
    bed.setAttribute(panel, "brightness", "500");
    EXPECT_EQ(Backlight::brightness(&fraction), kIOReturnSuccess);
    EXPECT_FLOAT_EQ(fraction, 0.5f);
}
