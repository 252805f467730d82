// The registry that chooses the backend once per process.
#include "platform/appkit/WindowServer.h"
#include "platform/backend/BackendRegistry.h"
#include "platform/iokit/IOKitBackend.h"

#include <gtest/gtest.h>

namespace {

TEST(BackendRegistry, TheEnvironmentChoosesOneNameWithoutFallingBack) {
    const std::vector<std::string> virtualOnly{"virtual"}, both{"virtual", "x11"};
    struct Case {
        const char* backend;
        const char* display;
        const std::vector<std::string>& built;
        const char* chosen;
    } cases[] = {
        {nullptr, nullptr, both, "virtual"},
        {"", ":0", virtualOnly, "virtual"},
        {nullptr, ":0", both, "x11"},
        {nullptr, "", both, "virtual"},
        {"virtual", ":0", both, "virtual"},
        {"x11", nullptr, virtualOnly, "x11"},  // asked for by name: refused at start, not replaced
        {"nonsense", ":0", both, "nonsense"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BackendRegistry::requestedName(c.backend, c.display, c.built), c.chosen)
            << (c.backend ? c.backend : "(unset)") << " with display " << (c.display ? c.display : "(unset)");
}

TEST(BackendRegistry, UnknownNamesAreRefusedWithTheBackendsBuilt) {
    auto built = BackendRegistry::builtNames();
    ASSERT_FALSE(built.empty());
    EXPECT_EQ(built.front(), "virtual");
    std::string error;
    EXPECT_FALSE(BackendRegistry::start("nonsense", &error));
    EXPECT_NE(error.find("\"nonsense\""), std::string::npos) << error;
    EXPECT_NE(error.find("backends built: virtual"), std::string::npos) << error;
}

TEST(BackendRegistry, OneBackendServesTheWholeProcess) {
    std::string error;
    ASSERT_TRUE(BackendRegistry::start("virtual", &error)) << error;
    EXPECT_TRUE(BackendRegistry::start("virtual", &error));
    EXPECT_STREQ(BackendRegistry::current().name(), "virtual");
    // Every front reaches the same backend's facilities.
    EXPECT_EQ(&IOKitBackend::current(), &BackendRegistry::current().iokit());
    EXPECT_EQ(&WindowServer::shared(), &BackendRegistry::current().windowServer());
    if (BackendRegistry::builtNames().size() > 1) {
        EXPECT_FALSE(BackendRegistry::start(BackendRegistry::builtNames()[1], &error));
        EXPECT_NE(error.find("runs already"), std::string::npos) << error;
    }
}

}  // namespace
