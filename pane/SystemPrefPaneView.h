#pragma once
// The System tab: whether the built-in SSD is there, whether this system version allows TRIM
// support, whether TRIM is on, and the button that opens the installer package switching it on or
// off; below it the brightness-floor check box. On a system that does not allow TRIM support the
// TRIM part is hidden and the brightness part moves to the tab's vertical middle. Main thread only.
#include "platform/appkit/NSBox.h"
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSProgressIndicator.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSView.h"

#include <cstdint>
#include <memory>
#include <string_view>

class NSNotification;

class SystemPrefPaneView : public NSView {
public:
    using NSView::NSView;

    static void registerClass();

    // While the TRIM state is unknown every refresh would start a probe, and every finished probe
    // refreshes: the tab waits for a running probe instead of replacing it, and stops asking once
    // this many probes have finished without an answer (each takes seconds, so a user sees the
    // line stay as it is, never a busy machine).
    static constexpr int kUnansweredProbeLimit = 3;
    static constexpr const char* kTrimStatusUnavailable = "TRIM Status Unavailable";

    std::shared_ptr<NSView> trimContrinerView;
    std::shared_ptr<NSView> brightnessContainerView;
    std::shared_ptr<NSBox> hr;
    std::shared_ptr<NSImageView> imageView;
    std::shared_ptr<NSButton> trimEnabledButton;
    std::shared_ptr<NSButton> brightnessOverrideButton;
    std::shared_ptr<NSButton> cancelButton;
    std::shared_ptr<NSProgressIndicator> progress;
    std::shared_ptr<NSTextField> trimSSDStatus;
    std::shared_ptr<NSTextField> trimSystemStatus;
    std::shared_ptr<NSTextField> trimHardwareStatus;

    bool isInstalling() const { return installing_; }
    void setInstalling(bool installing) { installing_ = installing; }

    // Registers for "SystemProfileCompleted" for the life of the view.
    void awakeFromNib() override;
    // The tab's refresh: the TRIM part, then the check box from the setting.
    void display() override;
    void updateSystemStatus();
    void systemProfileFinished(NSNotification* notification);
    bool systemVersionSupportsTrim();

    void trimEnabledButtonPressed(NSObject* sender);
    void brightnessOverrideValueChanged(NSObject* sender);
    void cancelInstall(NSObject* sender);

    uint32_t getUnsignedIntFromKey(std::string_view key, std::string_view appID, int32_t fallback);

    // A version component's integer value: digits after optional white space and sign, read from
    // its start and clamped to 32 bits; 0 when it does not start with a number.
    static int32_t componentIntValue(std::string_view component);

private:
    void moveBrightnessToMiddle();
    void updateTrimButton(bool ssdPresent, int64_t trimState);

    bool installing_ = false;
};
