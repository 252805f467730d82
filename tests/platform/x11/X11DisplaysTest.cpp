// Displays from RandR: against a fake at the xcb seam (no headless server rotates) for the
// rotation that takes, the reconfigurations and the pen's matrix; on Xvfb for the list and the
// rotation it refuses.
#include "platform/x11/X11Displays.h"

#include "platform/appkit/NSWindow.h"
#include "platform/appkit/WindowServer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/iokit/IOGraphics.h"
#include "platform/x11/XcbRandR.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>

namespace {

// Drives X11Displays from both ends: rotation requests go in through requestProbe, and the
// server's news comes in when a test calls fake.changed(). The fake turns its output as soon as it
// accepts a rotation but sends no notification by itself, so a test can look at the state in
// between. Its changed handler is empty until an X11Displays has set it, so it is called only
// after one exists. Pen matrices are kept per device and can be read back, which is how one that
// did not take shows. The last test puts the same class on a real connection to Xvfb.
class FakeRandR : public RandRServer {
public:
    std::vector<RandROutput> now;
    bool refuses = false;
    std::vector<std::pair<uint32_t, uint16_t>> rotations;  // output, rotation asked
    std::vector<PenDevice> pens{{11, "Tablet Pen stylus"}, {12, "Tablet Pen eraser"}};
    std::map<int, TransformationMatrix> matrices;
    std::set<int> ignoring;  // devices whose matrix does not take

    std::function<void()> changed;  // the server's screen-change notification

    std::vector<RandROutput> outputs() override { return now; }
    void setScreenChangedHandler(std::function<void()> handler) override { changed = std::move(handler); }
    bool setRotation(const RandROutput& output, uint16_t rotation) override {
        // Recorded before the refusal is looked at, so the list tells what reached the server, not
        // what it did.
        rotations.emplace_back(output.output, rotation);
        if (refuses) return false;
        // Only the rotation changes. Width and height stay those of the unturned picture, and
        // neighbours keep their places unless the test moves them.
        for (auto& o : now)
            if (o.output == output.output) o.rotation = rotation;
        return true;
    }
    std::vector<PenDevice> penDevices() override { return pens; }
    bool setTransformationMatrix(int device, const TransformationMatrix& matrix) override {
        // A device in ignoring still reports success, so the failure shows only to a caller that
        // reads the matrix back.
        if (!ignoring.count(device)) matrices[device] = matrix;
        return true;
    }
    std::optional<TransformationMatrix> transformationMatrix(int device) override {
        auto it = matrices.find(device);
        // A device that was never set has the identity matrix, which leaves the pen's coordinates
        // as they are.
        if (it == matrices.end()) return TransformationMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
        return it->second;
    }
};

// An external monitor listed first, the notebook's panel second, as servers often list them.
const RandROutput kHDMI{0x4a, "HDMI-1", 0x40, 1280, 0, 1920, 1080, 60, kRandRRotate0};
// Ends at x = 1280, where the monitor begins. Turned on its side it is 800 wide, which is why the
// rotation test then moves the monitor to x = 800.
const RandROutput kPanel{0x48, "eDP-1", 0x3f, 0, 0, 1280, 800, 60, kRandRRotate0};

// Gives an empty record when no display has the id.
IOServiceRecord framebufferOf(X11Displays& displays, CGDirectDisplayID id) {
    for (const auto& d : displays.displays())
        if (d.id == id) return framebufferService(d);
    return {};
}

// The desktop's main screen is the main display's bounds (AppKit's origin at the bottom left).
class ScreenOfDisplays : public WindowServer {
public:
    explicit ScreenOfDisplays(X11Displays& displays) : displays_(displays) {}
    void windowDidChange(const WindowSnapshot&, WindowChange) override {}
    void windowNeedsDisplay(long) override {}
    NSPoint mouseLocation() const override { return {}; }
    NSRect mainScreenFrame() const override {
        // Takes the first display as the main one, an order the first test below checks. With no
        // display the screen is empty.
        auto all = displays_.displays();
        return all.empty() ? NSRect{} : NSMakeRect(0, 0, all[0].bounds.size.width, all[0].bounds.size.height);
    }

private:
    X11Displays& displays_;
};

class RandRDisplays : public testing::Test {
protected:
    // The tests change these copies, and the constants keep the starting values to compare with.
    RandRDisplays() { fake.now = {kHDMI, kPanel}; }
    FakeRandR fake;
};

}  // namespace

TEST_F(RandRDisplays, TheBuiltInPanelIsTheMainDisplayAndTheOthersFollowInTheirPlaces) {
    X11Displays displays(fake, 1);
    auto all = displays.displays();
    ASSERT_EQ(all.size(), 2u);
    // The panel is second in the fake's list, yet comes first and is the main display.
    EXPECT_EQ(all[0].id, kPanel.output);
    EXPECT_TRUE(all[0].main);
    EXPECT_EQ(all[0].bounds, CGRectMake(0, 0, 1280, 800));
    EXPECT_EQ(all[0].mode.width, 1280u);
    EXPECT_EQ(all[1].id, kHDMI.output);
    EXPECT_FALSE(all[1].main);
    EXPECT_EQ(all[1].bounds, CGRectMake(1280, 0, 1920, 1080));
    EXPECT_NE(all[0].framebufferID, all[1].framebufferID);
}

TEST_F(RandRDisplays, ARotationThatTakesIsReportedBeforeAndAfterAndThePenAndWindowsFollow) {
    X11Displays displays(fake, 1);
    std::vector<std::pair<CGDirectDisplayID, CGDisplayChangeSummaryFlags>> calls;
    std::vector<double> rotationsSeen;
    displays.setReconfigurationHandler([&](CGDirectDisplayID id, CGDisplayChangeSummaryFlags flags) {
        calls.emplace_back(id, flags);
        // Reads the list from inside the handler, to show which state a listener finds there: the
        // old rotation in the calls that begin, the new one in those that end.
        rotationsSeen.push_back(displays.displays()[0].rotation);
    });
    WindowServer::install(std::make_shared<ScreenOfDisplays>(displays));
    auto panel = std::make_shared<NSWindow>(NSMakeRect(140, 20, 1000, 390), NSBorderlessWindowMask,
                                            NSBackingStoreBuffered, false);

    // 90° clockwise is RandR's 270 (it counts the other way).
    EXPECT_EQ(displays.requestProbe(framebufferOf(displays, kPanel.output), 0x00300400), kIOReturnSuccess);
    EXPECT_EQ(fake.rotations, (std::vector<std::pair<uint32_t, uint16_t>>{{kPanel.output, kRandRRotate270}}));
    // The fake has already turned its output, but the displays keep their list until the
    // notification comes.
    EXPECT_EQ(displays.displays()[0].rotation, 0) << "nothing changes before the server says so";
    fake.now[0].x = 800;  // the server moved the monitor along
    fake.changed();

    using Call = std::pair<CGDirectDisplayID, CGDisplayChangeSummaryFlags>;
    const CGDisplayChangeSummaryFlags changed = kCGDisplaySetModeFlag | kCGDisplayDesktopShapeChangedFlag;
    // Both displays hear of the beginning before either hears of the end, and the monitor is
    // reported as well although it did not turn.
    EXPECT_EQ(calls, (std::vector<Call>{{kPanel.output, kCGDisplayBeginConfigurationFlag},
                                        {kHDMI.output, kCGDisplayBeginConfigurationFlag},
                                        {kPanel.output, changed},
                                        {kHDMI.output, changed}}));
    EXPECT_EQ(rotationsSeen, (std::vector<double>{0, 0, 90, 90}));
    EXPECT_EQ(displays.displays()[0].bounds, CGRectMake(0, 0, 800, 1280));

    // The panel's picture is 800 of the screen's 2720 wide and 1280 of its 1280 high.
    TransformationMatrix expected = X11Displays::penMatrix(90, CGRectMake(0, 0, 800, 1280), 2720, 1280);
    // The matrix is stored row by row and works on positions from 0 to 1. Here x becomes y times
    // 800/2720, about 0.29, plus an offset, and y becomes 1 - x: a pen at x = 0 lands at the
    // bottom of the picture, one at x = 1 at the top.
    EXPECT_FLOAT_EQ(expected[0], 0);
    EXPECT_FLOAT_EQ(expected[1], 800.0f / 2720);
    EXPECT_FLOAT_EQ(expected[3], -1);
    EXPECT_FLOAT_EQ(expected[5], 1);
    for (int pen : {11, 12}) EXPECT_EQ(fake.matrices.at(pen), expected) << pen;

    // The window is moved from the run loop and not within changed(), so the test waits for the
    // new width, at most 2 seconds.
    RunLoop::main().runUntil([&] { return panel->frame().size.width < 1000; }, 2);
    // 1000 points do not fit into 800, so the frame is scaled by 0.8: 390 becomes 312. At full
    // width x can only be 0, while y stays at 20.
    EXPECT_EQ(panel->frame(), NSMakeRect(0, 20, 800, 312)) << "shrunk with its aspect ratio into the turned screen";
    // The installed server holds a reference to the local displays, so it is taken out before they
    // go.
    WindowServer::install(nullptr);

    // A change the server reports that changes nothing reaches nobody.
    calls.clear();
    fake.changed();
    EXPECT_TRUE(calls.empty());
}

TEST_F(RandRDisplays, APenMatrixThatDoesNotTakeIsLoggedOnce) {
    TempDir dir;
    ScopedEnv log("QUORVA_LOG", dir.file("log"));
    fake.ignoring = {12};
    X11Displays displays(fake, 1);
    displays.requestProbe(framebufferOf(displays, kPanel.output), 0x00600400);
    fake.changed();
    std::string lines = readFile(dir.file("log"));
    // Compared with the whole log, so the stylus, whose matrix did take, must have added no line.
    EXPECT_EQ(lines, "4 the pen's transformation did not take on \"Tablet Pen eraser\"; it may not follow the rotated screen\n");
}

TEST_F(RandRDisplays, ARefusedOrUnknownRequestChangesNothing) {
    fake.refuses = true;
    X11Displays displays(fake, 1);
    IOServiceRecord panel = framebufferOf(displays, kPanel.output);
    EXPECT_EQ(displays.requestProbe(panel, 0x00300400), kIOReturnUnsupported);
    EXPECT_EQ(displays.requestProbe(panel, 0x00700400), kIOReturnUnsupported) << "no rotation of the four";
    EXPECT_EQ(displays.requestProbe(panel, 0), kIOReturnUnsupported) << "no transform request";
    EXPECT_EQ(displays.requestProbe({42, kIOFramebufferClassName, {}}, 0x400), kIOReturnNoDevice);
    // Only the first request got as far as the server, which refused it. The other three were
    // turned down before that.
    EXPECT_EQ(fake.rotations.size(), 1u);
    // Without a rotation the pens' matrices are not touched either.
    EXPECT_TRUE(fake.matrices.empty());
}

// A real X server: Xvfb has one output that cannot turn.
TEST(XvfbDisplays, AreListedWithTheirSizeAndARotationIsRefusedWithoutAChange) {
    // With -displayfd 1 Xvfb picks a free display number itself and writes it to its standard
    // output, once it is ready for clients.
    ChildProcess server({"Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    auto number = server.readLine(20);
    ASSERT_TRUE(number) << "Xvfb did not start";
    std::string error;
    auto connection = X11Connection::open((":" + *number).c_str(), &error);
    ASSERT_TRUE(connection) << error;
    XcbRandR randr(*connection);
    ASSERT_TRUE(randr.hasRandR());
    // At twice the scale, the display's points are half its pixels.
    X11Displays displays(randr, 2);

    auto all = displays.displays();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_TRUE(all[0].main);
    // Bounds are in points, 1280 / 2 by 800 / 2, while the mode below keeps the pixels.
    EXPECT_EQ(all[0].bounds, CGRectMake(0, 0, 640, 400));
    EXPECT_EQ(all[0].mode.width, 1280u);
    EXPECT_EQ(all[0].rotation, 0);
    for (const auto& pen : randr.penDevices()) ADD_FAILURE() << "no pen on Xvfb, yet " << pen.name;

    int reconfigurations = 0;
    displays.setReconfigurationHandler([&](CGDirectDisplayID, CGDisplayChangeSummaryFlags) { ++reconfigurations; });
    EXPECT_EQ(displays.requestProbe(framebufferService(all[0]), 0x00300400), kIOReturnUnsupported);
    connection->flush();
    // Leaves time for a notification to arrive; without it, a count of zero right after the
    // request would prove little.
    RunLoop::main().runUntil([] { return false; }, 0.3);
    // Asks the server itself, and the next check the displays' own list: neither may have changed.
    EXPECT_EQ(randr.outputs()[0].rotation, kRandRRotate0);
    EXPECT_EQ(displays.displays()[0].rotation, 0);
    EXPECT_EQ(reconfigurations, 0);
}
