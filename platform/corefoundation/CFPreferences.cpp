/*
 * Reads and writes preference values by key and application domain, and converts stored values to
 * integers or booleans. The calls go through withDomain, which checks the name, locks the one
 * process-wide store, finds or makes the domain object and runs a small callback on it. The typed
 * getters fetch the value that way and convert it once the lock is released.
 */
#include "platform/corefoundation/CFPreferences.h"

#include "platform/corefoundation/PreferencesDomain.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Domains by folder and name, so that a changed XDG_CONFIG_HOME or HOME addresses a fresh store.
// The folder is worked out again only when those variables change: reads stay cheap.
struct PreferencesStore {
    using Domains = std::map<std::string, std::unique_ptr<PreferencesDomain>, std::less<>>;
    std::mutex mutex;
    std::string configHome, home;
    std::string directory;
    // Points into byDirectory and stays valid as folders are added, because std::map does not move
    // its elements.
    Domains* current = nullptr;
    std::map<std::string, Domains> byDirectory;

    // Call with the mutex held, since it may rewrite the cached variables. When HOME changes and
    // later changes back, the lookup by folder finds the earlier domain objects again instead of
    // making new ones.
    Domains& domains() {
        const char* x = std::getenv("XDG_CONFIG_HOME");
        const char* h = std::getenv("HOME");
        std::string_view configHomeNow = x ? x : "", homeNow = h ? h : "";
        if (!current || configHomeNow != configHome || homeNow != home) {
            configHome = configHomeNow;
            home = homeNow;
            directory = PreferencesDomain::directory();
            current = &byDirectory[directory];
        }
        return *current;
    }
};

PreferencesStore& store() {
    static auto* s = new PreferencesStore;  // lives for the process
    return *s;
}

// Runs `use` on the domain with the store locked; `refused` when the name is not a domain name.
template <class Use, class Result>
Result withDomain(CFStringRef applicationID, Result refused, Use use) {
    // Checked ahead of the lookup, so a refused name never gets a domain object.
    if (!PreferencesDomain::isValidName(applicationID)) return refused;
    PreferencesStore& s = store();
    std::lock_guard lock(s.mutex);
    // Must come before s.directory is used below: this call brings it up to date.
    auto& domains = s.domains();
    auto it = domains.find(applicationID);
    if (it == domains.end())
        it = domains.emplace(applicationID, std::make_unique<PreferencesDomain>(std::string(applicationID), s.directory))
                 .first;
    // The mutex is not recursive, so a callback that called one of the preference functions would
    // deadlock.
    return use(*it->second);
}

// The casts matter for UTF-8 text: where char is signed, bytes above 127 are negative, and isspace
// is undefined for those.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// A string that holds a whole integer and nothing else (surrounding blanks aside).
std::optional<CFIndex> wholeInteger(std::string_view s) {
    s = trimmed(s);
    // from_chars accepts a minus sign but no plus, so " +42 " is trimmed, loses its plus here and
    // gives 42.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    CFIndex value = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Parsing stops at the first character that does not fit, so "12abc" leaves the end short of
    // the string and is refused. A number too large for CFIndex sets the error instead of
    // wrapping.
    if (s.empty() || error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::optional<bool> booleanOf(const Value& value) {
    if (auto b = value.asBoolean()) return *b;
    // Compared as a real, not truncated first, so 0.5 counts as true.
    if (auto d = value.doubleValue()) return *d != 0;
    auto s = value.asString();
    if (!s) return std::nullopt;
    std::string_view text = trimmed(*s);
    if (equalsIgnoringCase(text, "yes") || equalsIgnoringCase(text, "true")) return true;
    if (equalsIgnoringCase(text, "no") || equalsIgnoringCase(text, "false")) return false;
    // Text that is none of the four words must be a whole integer: "2" is true, "0" is false, and
    // "on" has no boolean value.
    if (auto i = wholeInteger(text)) return *i != 0;
    return std::nullopt;
}

}  // namespace

std::optional<Value> CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID) {
    return withDomain(applicationID, std::optional<Value>(),
                      [&](PreferencesDomain& d) { return d.copyValue(std::string(key)); });
}

CFIndex CFPreferencesGetAppIntegerValue(CFStringRef key, CFStringRef applicationID,
                                        Boolean* keyExistsAndHasValidFormat) {
    std::optional<CFIndex> result;
    if (auto value = CFPreferencesCopyAppValue(key, applicationID)) {
        // A string is settled here alone: " 7 " gives 7, while "7 items" leaves the result empty
        // and does not fall through to integerValue.
        if (auto s = value->asString())
            result = wholeInteger(*s);
        else if (auto i = value->integerValue())
            result = CFIndex(*i);
    }
    // Lets the caller tell a stored 0 from a missing or unconvertible value, which also returns 0.
    if (keyExistsAndHasValidFormat) *keyExistsAndHasValidFormat = result.has_value();
    return result.value_or(0);
}

Boolean CFPreferencesGetAppBooleanValue(CFStringRef key, CFStringRef applicationID,
                                        Boolean* keyExistsAndHasValidFormat) {
    std::optional<bool> result;
    if (auto value = CFPreferencesCopyAppValue(key, applicationID)) result = booleanOf(*value);
    if (keyExistsAndHasValidFormat) *keyExistsAndHasValidFormat = result.has_value();
    return result.value_or(false);
}

void CFPreferencesSetAppValue(CFStringRef key, std::optional<Value> value, CFStringRef applicationID) {
    // The 0 only gives withDomain a result type; nobody reads it.
    withDomain(applicationID, 0, [&](PreferencesDomain& d) {
        d.setValue(std::string(key), std::move(value));
        return 0;
    });
}

Boolean CFPreferencesAppSynchronize(CFStringRef applicationID) {
    return withDomain(applicationID, false, [](PreferencesDomain& d) { return d.synchronize(); });
}

std::vector<std::string> CFPreferencesCopyKeyList(CFStringRef applicationID, CFStringRef, CFStringRef) {
    return withDomain(applicationID, std::vector<std::string>(), [](PreferencesDomain& d) {
        std::vector<std::string> keys;
        for (auto& [key, value] : d.copyAll()) keys.push_back(key);
        return keys;
    });
}
