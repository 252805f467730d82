#include "platform/linux/UinputInjector.h"

#include <set>

std::vector<uint16_t> UinputInjector::declaredKeys() {
    std::set<uint16_t> codes;
    for (const KeyPosition& position : KeyPositions::all()) codes.insert(position.evdevCode);
    for (const ModifierKeys& modifier : KeyPositions::modifiers()) {
        codes.insert(modifier.left.evdevCode);
        codes.insert(modifier.right.evdevCode);
    }
    for (const SpecialKey& special : KeyPositions::allSpecialKeys()) codes.insert(special.evdevCode);
    return {codes.begin(), codes.end()};
}

std::unique_ptr<UinputInjector> UinputInjector::open(UinputCalls& calls, std::string* error) {
    auto device = UinputDevice::create(calls, declaredKeys(), error);
    if (!device) return nullptr;
    return std::unique_ptr<UinputInjector>(new UinputInjector(std::move(device)));
}

KeyInjector::Key UinputInjector::specialKey(uint8_t keyType) {
    auto special = KeyPositions::ofSpecialKey(keyType);
    return special ? special->evdevCode : 0;
}
