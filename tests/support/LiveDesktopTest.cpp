/*
 * Sets the fixtures up in layers: server and recording client first, then the backend.
 */
#include "tests/support/LiveDesktopTest.h"

#include "platform/backend/BackendRegistry.h"
#include "platform/x11/X11Backend.h"

void LiveDesktopTest::SetUp() {
    if (!x.ok()) GTEST_SKIP() << "no private X server here: " << x.error();
    recorder = std::make_unique<RecordingClient>();
    ASSERT_TRUE(recorder->ready());
}

void LiveBackendTest::SetUp() {
    LiveDesktopTest::SetUp();
    // A skip or failed assertion leaves just the base SetUp, so its outcome is checked here.
    if (IsSkipped() || HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(BackendRegistry::start("x11", &error)) << error;
    backend = static_cast<X11Backend*>(&BackendRegistry::current());
}
