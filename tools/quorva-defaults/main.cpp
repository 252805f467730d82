// quorva-defaults: reads and writes settings domains through the preferences services, shaped like
// the platform's defaults tool.
//   quorva-defaults read DOMAIN [KEY]
//   quorva-defaults write DOMAIN KEY -int|-float|-bool|-string VALUE
//   quorva-defaults delete DOMAIN KEY
#include "platform/corefoundation/CFPreferences.h"
#include "platform/corefoundation/PreferencesDomain.h"
#include "platform/foundation/ValueJSON.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fputs("usage: quorva-defaults read DOMAIN [KEY]\n"
               "       quorva-defaults write DOMAIN KEY -int|-float|-bool|-string VALUE\n"
               "       quorva-defaults delete DOMAIN KEY\n",
               stderr);
    return 2;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "quorva-defaults: %s\n", message.c_str());
    return 1;
}

std::string jsonText(const nlohmann::json& json) {
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Integers as digits, reals as decimals, booleans as 1/0, strings as they are; the rest as JSON.
std::string format(const Value& value) {
    if (auto s = value.asString()) return *s;
    if (auto i = value.asInteger()) return std::to_string(*i);
    if (auto b = value.asBoolean()) return *b ? "1" : "0";
    if (auto r = value.asReal()) {
        char buf[400];
        auto [end, error] = std::to_chars(buf, buf + sizeof buf, *r, std::chars_format::fixed);
        return error == std::errc() ? std::string(buf, end) : std::to_string(*r);
    }
    return jsonText(toJSON(value));
}

std::optional<Value> parseValue(const std::string& type, const std::string& text) {
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (type == "-string") return Value(text);
    if (type == "-int" || type == "-integer") {
        int64_t v = 0;
        auto [stop, error] = std::from_chars(begin, end, v);
        if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
        return Value(v);
    }
    if (type == "-float" || type == "-real") {
        double v = 0;
        auto [stop, error] = std::from_chars(begin, end, v);
        if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
        return Value(v);
    }
    if (type == "-bool" || type == "-boolean") {
        if (text == "1" || text == "true" || text == "yes" || text == "YES" || text == "TRUE") return Value(true);
        if (text == "0" || text == "false" || text == "no" || text == "NO" || text == "FALSE") return Value(false);
    }
    return std::nullopt;
}

int readCommand(const std::vector<std::string>& args) {
    const std::string& domain = args[0];
    if (args.size() == 2) {
        auto value = CFPreferencesCopyAppValue(args[1], domain);
        if (!value) return fail("the domain/default pair of (" + domain + ", " + args[1] + ") does not exist");
        std::printf("%s\n", format(*value).c_str());
        return 0;
    }
    auto keys = CFPreferencesCopyKeyList(domain, kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
    if (keys.empty()) return fail("domain " + domain + " does not exist");
    Value::Dictionary all;
    for (auto& key : keys)
        if (auto value = CFPreferencesCopyAppValue(key, domain)) all.emplace(key, *value);
    std::printf("%s\n", toJSON(all).dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    return 0;
}

int writeCommand(const std::vector<std::string>& args) {
    auto value = parseValue(args[2], args[3]);
    if (!value) return fail("cannot read \"" + args[3] + "\" as " + args[2].substr(1));
    CFPreferencesSetAppValue(args[1], std::move(value), args[0]);
    if (!CFPreferencesAppSynchronize(args[0])) return fail("could not write domain " + args[0]);
    return 0;
}

int deleteCommand(const std::vector<std::string>& args) {
    if (!CFPreferencesCopyAppValue(args[1], args[0]))
        return fail("the domain/default pair of (" + args[0] + ", " + args[1] + ") does not exist");
    CFPreferencesSetAppValue(args[1], std::nullopt, args[0]);
    if (!CFPreferencesAppSynchronize(args[0])) return fail("could not write domain " + args[0]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    std::string command = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    if (!PreferencesDomain::isValidName(args[0])) return fail("\"" + args[0] + "\" is not a domain name");
    if (command == "read" && args.size() <= 2) return readCommand(args);
    if (command == "write" && args.size() == 4) return writeCommand(args);
    if (command == "delete" && args.size() == 2) return deleteCommand(args);
    return usage();
}
