#pragma once
// Tests on a private X server (PrivateXServer, with a window manager) with the recording application
// holding the focus, and, for LiveBackendTest, the live X11 backend chosen in this process. Both
// skip when no X server can run here.
#include "tests/support/PrivateXServer.h"

#include <gtest/gtest.h>

#include <memory>

class X11Backend;

class LiveDesktopTest : public testing::Test {
protected:
    void SetUp() override;

    PrivateXServer x;
    std::unique_ptr<RecordingClient> recorder;
};

class LiveBackendTest : public LiveDesktopTest {
protected:
    void SetUp() override;

    X11Backend* backend = nullptr;
};
