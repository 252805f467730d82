// Property-list bytes, XML or binary, into a Value and back: nothing crashes, and whatever is read
// is written again in each format that can hold it, and read back to the same bytes.
#include "platform/foundation/PropertyList.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto value = PropertyList::parse(bytesOf(data, size), &error);
    require(value.has_value() || !error.empty(), "a refusal gives a reason");
    if (!value) return 0;
    for (auto format : {PropertyList::Format::XML, PropertyList::Format::Binary}) {
        auto bytes = PropertyList::serialize(*value, format, &error);
        require(bytes.has_value() || format == PropertyList::Format::XML || !error.empty(),
                "binary holds what was read", error);
        if (!bytes) continue;
        auto again = PropertyList::parse(*bytes, &error);
        require(again.has_value(), "what we write reads back", error + "\n" + *bytes);
        // Compared as written bytes: NaN is unequal to itself as a value.
        require(PropertyList::serialize(*again, format) == bytes, "a round trip changes nothing", *bytes);
    }
    return 0;
}
