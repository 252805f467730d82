// quorva-defaults: reads and writes settings domains through the preferences services, shaped like
// the platform's defaults tool. Its command line is in kHelp.
#include "platform/corefoundation/CFPreferences.h"
#include "platform/corefoundation/PreferencesDomain.h"
#include "platform/foundation/ProgramOptions.h"
#include "platform/foundation/ValueJSON.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr ProgramHelp kHelp{"quorva-defaults", R"(Usage: quorva-defaults read DOMAIN [KEY]
  or:  quorva-defaults write DOMAIN KEY -int|-float|-bool|-string VALUE
  or:  quorva-defaults delete DOMAIN KEY

Reads and writes the current user's settings of a domain (com.quorva.quorprefs, for one), as the
programs that share the domain do, in $XDG_CONFIG_HOME/quorva/preferences/DOMAIN.plist
($HOME/.config when XDG_CONFIG_HOME is unset). A change is written to the file at once.

Commands:
  read DOMAIN        print every setting of the domain as one JSON object
  read DOMAIN KEY    print the value alone: integers as digits, reals as decimals, booleans as
                     1 or 0, strings as they are; exit status 1 when the key is missing
  write ...          store the value as an integer, a real, a boolean (1/0, true/false,
                     yes/no) or a string
  delete DOMAIN KEY  remove the key; exit status 1 when it is missing

Options:
  --help             print this help and exit
  --version          print the version and exit
)"};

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
    if (auto answered = answerHelpOrVersion(argc, argv, kHelp)) return *answered;
    if (argc < 3) return usageError(kHelp);
    std::string command = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    bool fits = (command == "read" && args.size() <= 2) || (command == "write" && args.size() == 4) ||
                (command == "delete" && args.size() == 2);
    if (!fits) return usageError(kHelp);
    if (!PreferencesDomain::isValidName(args[0])) return fail("\"" + args[0] + "\" is not a domain name");
    if (command == "read") return readCommand(args);
    if (command == "write") return writeCommand(args);
    return deleteCommand(args);
}
