// The hidden-at-start marker's content as the command runner hands it over: hidden only for a "1"
// with nothing but white space around it; anything else, invalid UTF-8 included, is shown.
#include "shared/settings/HiddenAtStartMarker.h"
#include "shared/settings/Utf8Text.h"
#include "tests/fuzz/FuzzCheck.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string content(bytesOf(data, size));
    std::optional<std::string> output;
    if (quorprefs::isValidUtf8(content)) output = content;
    bool hidden = quorprefs::markerSaysHidden(output);
    if (!hidden) return 0;
    require(output.has_value(), "text that is not UTF-8 is never hidden");
    require(std::count(content.begin(), content.end(), '1') == 1, "hidden means one \"1\"", content);
    require(quorprefs::trimWhitespaceAndNewlines(content) == "1", "and white space around it only", content);
    return 0;
}
