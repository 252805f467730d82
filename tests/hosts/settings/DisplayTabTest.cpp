// The Display tab on a machine shared with other processes: it asks for rotations and follows every
// one, also those made from outside (quorva-vm rotate).
#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSMatrix.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/virtual/VirtualMachine.h"
#include "tests/hosts/settings/PaneHostFixture.h"

namespace {

constexpr const char* kPicture0 = "QVP_PREFPANE_Landscape-Standard";
constexpr const char* kPicture90 = "QVP_PREFPANE_Portrait-OpticalDriveDown";
constexpr const char* kPicture180 = "QVP_PREFPANE_Landscape-FansDown";
constexpr const char* kPicture270 = "QVP_PREFPANE_Portrait-PortsDown";

class DisplayTab : public PaneHost {
protected:
    // Set before anything in this process touches the machine.
    ScopedEnv machine{"QUORVA_VM_DIR", dir.file("vm")};

    void SetUp() override {
        ASSERT_NE(showQuorvaPane(), nullptr);
        clickTab(kDisplayTab);
    }
    NSMatrix* cells() { return inTab<NSMatrix>(kDisplayTab); }
    bool shows(const char* picture) { return samePicture(inTab<NSImageView>(kDisplayTab)->image().get(), picture); }
    // Both must hold in the same check, because after a quarter turn the picture changes ahead of
    // the selected cell.
    bool follows(long orientation, const char* picture) {
        return RunLoop::main().runUntil([&] { return cells()->selectedTag() == orientation && shows(picture); });
    }
    void rotateFromOutside(int degrees) {
        // A separate process makes the turn, so the tab can learn of it only through the shared
        // machine.
        ProgramResult rotate = runProgram({programPath("quorva-vm"), "rotate", std::to_string(degrees)});
        ASSERT_EQ(rotate.status, 0) << rotate.err;
    }
    // The framebuffer options this process's rotation requests sent, once they have run.
    std::vector<uint32_t> probesSent() {
        EXPECT_TRUE(platform::waitForGlobalQueueIdle());
        std::vector<uint32_t> options;
        // The list grows over the whole test: after two turns it holds both requests, the older
        // one first.
        for (const auto& probe : VirtualMachine::shared().displays().probeRequests()) options.push_back(probe.options);
        return options;
    }
};

TEST_F(DisplayTab, FollowsARotationMadeInAnotherProcessAlsoWhileAnotherTabShows) {
    EXPECT_EQ(cells()->selectedTag(), 0);
    EXPECT_TRUE(shows(kPicture0));

    rotateFromOutside(90);
    EXPECT_TRUE(follows(90, kPicture90));

    // The Display tab is now hidden, yet its cells and picture must still move from 90 to 180.
    clickTab(kKeyboardTab);
    rotateFromOutside(180);
    EXPECT_TRUE(follows(180, kPicture180));
}

TEST_F(DisplayTab, QuarterTurnsAskForTheNextOrientationAndShowItsPictureAtOnce) {
    ASSERT_EQ(UIAutomation::click(titled("Rotate Right")), "");  // clockwise: 0 becomes 270
    EXPECT_TRUE(shows(kPicture270));
    EXPECT_EQ(cells()->selectedTag(), 0);  // the cells wait for the display
    // One click must send exactly one request, so the whole list is compared.
    EXPECT_EQ(probesSent(), std::vector<uint32_t>{0x00500400});
    EXPECT_TRUE(follows(270, kPicture270));

    ASSERT_EQ(UIAutomation::click(titled("Rotate Left")), "");  // counter-clockwise: 270 becomes 0
    EXPECT_TRUE(shows(kPicture0));
    // The picture is already right here; what this waits for is the selected cell going from 270
    // to 0.
    EXPECT_TRUE(follows(0, kPicture0));
    EXPECT_EQ(probesSent(), (std::vector<uint32_t>{0x00500400, 0x00000400}));
}

TEST_F(DisplayTab, ACellAsksForItsOrientationAndShowsItsPictureBeforeTheDisplayTurns) {
    ASSERT_EQ(UIAutomation::click(titled("180\u00b0, fans down")), "");
    EXPECT_TRUE(shows(kPicture180));
    // Unlike with a quarter turn, the click itself selects the cell, so the tag is 180 before the
    // display has turned.
    EXPECT_EQ(cells()->selectedTag(), 180);
    EXPECT_EQ(probesSent(), std::vector<uint32_t>{0x00600400});
    // Cell and picture already say 180, so follows() alone would pass without any rotation.
    // Waiting for the machine's own state proves the request arrived; the check after it shows the
    // tab still agrees once the display has turned.
    EXPECT_TRUE(RunLoop::main().runUntil([] { return VirtualMachine::shared().state().mainDisplay()->rotation == 180; }));
    EXPECT_TRUE(follows(180, kPicture180));
}

}  // namespace
