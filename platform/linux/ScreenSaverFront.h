#pragma once
// The desktop's processes with the screen saver's engine in front while the screen saver runs, as
// the agent expects of a desktop: a process named "ScreenSaverEngine" comes to the front when it
// starts and leaves when it stops, and the front goes back to the desktop's own. Everything else is
// the desktop's (the wrapped CarbonBackend). The engine has a pid no Linux process can have. The
// screen saver's changes and the handler come on the main thread; the queries may come from any.
#include "platform/carbon/CarbonBackend.h"

#include <atomic>

class ScreenSaverFront final : public CarbonBackend {
public:
    static constexpr const char* kEngineName = "ScreenSaverEngine";
    // Above PID_MAX_LIMIT (2^22), the largest pid the kernel hands out.
    static constexpr int32_t kEnginePid = (1 << 22) + 1;

    explicit ScreenSaverFront(CarbonBackend& desktop) : desktop_(desktop) {}

    // The screen saver started or stopped; the front switch reaches the handler on the next turn of
    // the main run loop. Repeating the present state changes nothing.
    void screenSaverStarted();
    void screenSaverStopped();
    bool engineInFront() const { return engineInFront_; }

    std::vector<ProcessDescription> processes() override;
    std::optional<ProcessDescription> process(int32_t pid) override;
    std::optional<ProcessDescription> frontProcess() override;
    void setFrontSwitchedHandler(FrontSwitched handler) override;
    bool registerHotKey(uint16_t keyCode, uint32_t flags) override;
    void unregisterHotKey(uint16_t keyCode, uint32_t flags) override;
    void setHotKeyHandler(HotKeyEvent handler) override;

private:
    ProcessDescription engine() const;
    void reportSwitch(int32_t pid);

    CarbonBackend& desktop_;
    FrontSwitched handler_;
    std::atomic<bool> running_{false};        // the screen saver runs
    std::atomic<bool> engineInFront_{false};  // until the desktop reports a switch of its own
};
