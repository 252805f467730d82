/*
 * Chooses the binary or the XML codec and brings their results into one form. Both parse functions
 * meet in parseAs, which looks at the first bytes, while serialize goes by the format it is given.
 * The codecs put their reason in a local string, which reaches the caller only on failure and only
 * when asked for.
 */
#include "platform/foundation/PropertyList.h"

#include "platform/foundation/BinaryPropertyList.h"
#include "platform/foundation/FileContents.h"
#include "platform/foundation/XMLPropertyList.h"

namespace PropertyList {

namespace {

std::optional<Value> parseAs(std::string_view bytes, const KeptKeys* kept, std::string* error, Format* format) {
    std::string reason;
    std::optional<Value> value;
    if (bytes.empty()) {
        reason = "empty property list";
    } else if (bytes.substr(0, 6) == "bplist") {
        // Set before the bytes are parsed, so the caller learns the format even when parsing
        // fails; empty input leaves it untouched.
        if (format) *format = Format::Binary;
        value = BinaryPropertyList::parse(bytes, reason);
    } else {
        if (format) *format = Format::XML;
        value = XMLPropertyList::parse(bytes, reason, kept);
    }
    if (!value && error) *error = std::move(reason);
    return value;
}

}  // namespace

std::optional<Value> parse(std::string_view bytes, std::string* error, Format* format) {
    return parseAs(bytes, nullptr, error, format);
}

std::optional<Value> parseKeeping(std::string_view bytes, const KeptKeys& kept, std::string* error) {
    return parseAs(bytes, &kept, error, nullptr);
}

std::optional<std::string> serialize(const Value& value, Format format, std::string* error) {
    std::string reason;
    auto bytes = format == Format::Binary ? BinaryPropertyList::serialize(value, reason)
                                          : XMLPropertyList::serialize(value, reason);
    if (!bytes && error) *error = std::move(reason);
    return bytes;
}

std::optional<Value> readFile(const std::string& path, std::string* error) {
    auto bytes = readFileContents(path);
    if (!bytes) {
        if (error) *error = "cannot open " + path;
        return std::nullopt;
    }
    return parse(*bytes, error);
}

}  // namespace PropertyList
