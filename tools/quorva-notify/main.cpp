// quorva-notify: posts and prints distributed notifications on the session bus. Its command line
// is in kHelp.
#include "platform/foundation/NSDistributedNotificationCenter.h"
#include "platform/foundation/ProgramOptions.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ValueJSON.h"

#include <charconv>
#include <cstdio>
#include <string>

namespace {

// Turns command line words into a notification, or notifications into JSON lines, through the
// default distributed notification center. post reads its arguments into an optional object name
// and a dictionary by way of parseEntry and number, and posts only when all of them parse. listen
// registers one observer and then stays in the main run loop, which keeps the process alive to
// print. Both refuse to start without a session bus, and failures go to stderr with exit status 1.
constexpr ProgramHelp kHelp{"quorva-notify", R"(Usage: quorva-notify post NAME [--object OBJECT] [KEY=int:N|KEY=str:TEXT|KEY=float:X|KEY=bool:0/1 ...]
  or:  quorva-notify listen [NAME]

Posts and watches the distributed notifications that the Quorva programs exchange on the session
bus (DBUS_SESSION_BUS_ADDRESS), such as com.quorva.quorprefs.keyboard.window.dims.

Commands:
  post NAME      post the notification; --object OBJECT gives it an object name, and each
                 KEY=TYPE:VALUE an entry of its user information (int, str, float or bool)
  listen [NAME]  print each notification (only those of that name) as one JSON object per
                 line: {"name": ..., "object": ... or null, "userInfo": {...} or null}

Options:
  --help         print this help and exit
  --version      print the version and exit
)"};

int fail(const std::string& message) {
    std::fprintf(stderr, "quorva-notify: %s\n", message.c_str());
    return 1;
}

// Accepts the text only when the whole of it is one number that fits T: "12" gives 12, while
// "12x", an empty text and an overflowing value give nothing.
template <class T>
std::optional<T> number(const std::string& text) {
    T v{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// "KEY=TYPE:VALUE"
std::optional<std::pair<std::string, Value>> parseEntry(const std::string& entry) {
    auto equals = entry.find('=');
    // The search starts at the equals sign so that a colon inside the key is not taken for the
    // separator: "a:b=int:5" has the key "a:b". Without an equals sign the start is 0, and the
    // next line refuses the entry anyway.
    auto colon = entry.find(':', equals == std::string::npos ? 0 : equals);
    if (equals == std::string::npos || equals == 0 || colon == std::string::npos) return std::nullopt;
    std::string key = entry.substr(0, equals);
    std::string type = entry.substr(equals + 1, colon - equals - 1);
    // Only the first colon after the equals sign separates, so "k=str:a:b=c" keeps "a:b=c" as its
    // text, and "k=str:" is an empty string.
    std::string text = entry.substr(colon + 1);
    if (type == "str" || type == "string") return std::pair{key, Value(text)};
    if (type == "int" || type == "integer") {
        // A number that does not parse leaves the chain of types and reaches the nullopt at the
        // end, as an unknown type does.
        if (auto v = number<int64_t>(text)) return std::pair{key, Value(*v)};
    } else if (type == "float" || type == "real" || type == "double") {
        if (auto v = number<double>(text)) return std::pair{key, Value(*v)};
    } else if (type == "bool" || type == "boolean") {
        if (text == "1" || text == "true" || text == "yes") return std::pair{key, Value(true)};
        if (text == "0" || text == "false" || text == "no") return std::pair{key, Value(false)};
    }
    return std::nullopt;
}

int post(int argc, char** argv) {
    std::string name = argv[2];
    std::optional<std::string> object;
    Value::Dictionary userInfo;
    for (int i = 3; i < argc; ++i) {
        std::string arg = argv[i];
        // As the last word, --object has no value to take and falls through to parseEntry, which
        // refuses it for want of an equals sign.
        if (arg == "--object" && i + 1 < argc) {
            object = argv[++i];
            continue;
        }
        auto entry = parseEntry(arg);
        if (!entry) return fail("cannot read \"" + arg + "\" (want KEY=int:N, KEY=str:TEXT, KEY=float:X or KEY=bool:1)");
        // A key given twice keeps its last value.
        userInfo.insert_or_assign(entry->first, entry->second);
    }
    auto* center = NSDistributedNotificationCenter::defaultCenter();
    if (!center->isUsingSessionBus()) return fail("no session bus to post on");
    // With no entries the notification carries no user information at all, rather than an empty
    // dictionary.
    center->postNotificationName(name, object, userInfo.empty() ? std::nullopt : std::optional(userInfo));
    // Asked again because the connection can be lost during the post, and exit status 0 would then
    // claim too much.
    return center->isUsingSessionBus() ? 0 : fail("the session bus went away while posting");
}

int listen(std::optional<std::string> name) {
    auto* center = NSDistributedNotificationCenter::defaultCenter();
    if (!center->isUsingSessionBus()) return fail("no session bus to listen on");
    auto token = center->addObserverForName(std::move(name), std::nullopt, [](NSNotification* n) {
        nlohmann::ordered_json line;
        line["name"] = n->name();
        line["object"] = n->objectName() ? nlohmann::ordered_json(*n->objectName()) : nlohmann::ordered_json(nullptr);
        line["userInfo"] = n->userInfo() ? nlohmann::ordered_json(toJSON(*n->userInfo())) : nlohmann::ordered_json(nullptr);
        // The replace handler substitutes bytes that are not valid UTF-8. With the default handler
        // dump would throw on them and end the listener. The indent of -1 keeps the object on one
        // line.
        std::printf("%s\n", line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
        std::fflush(stdout);
    });
    // Written after the observer is registered, so a script can wait for it before posting, and to
    // stderr, so stdout holds nothing but JSON.
    std::fputs("quorva-notify: listening\n", stderr);
    RunLoop::main().run();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (auto answered = answerHelpOrVersion(argc, argv, kHelp)) return *answered;
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "post" && argc >= 3) return post(argc, argv);
    if (command == "listen" && argc <= 3) return listen(argc == 3 ? std::optional<std::string>(argv[2]) : std::nullopt);
    return usageError(kHelp);
}
