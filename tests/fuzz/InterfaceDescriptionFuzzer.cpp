// Interface descriptions from outside: any bytes load, or fail with "<file>: <object>: <problem>"
// and nothing else thrown, never a crash.
#include "platform/appkit/AppKitClasses.h"
#include "platform/appkit/NSViewController.h"
#include "platform/appkit/NibReader.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    registerAppKitClasses();
    auto root = nlohmann::json::parse(bytesOf(data, size), nullptr, false);
    if (root.is_discarded()) return 0;
    // The loader's own steps, without keeping what it made for the life of the process.
    NibReader reader("Fuzzed.json", nullptr, std::make_shared<NSViewController>());
    try {
        LoadedInterface loaded = reader.load(root);
        require(loaded.objects.size() >= loaded.topLevelObjects.size(), "every top-level object is an object");
    } catch (const NibLoadFailure& failure) {
        require(!failure.message.empty(), "a failure says what failed");
    }
    return 0;
}
