#include "agent/keyboard/QV_KeyAlternates.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/PropertyList.h"

#include <cstdio>

namespace {

constexpr const char* kResource = "LongPressAlternates";

bool isAlternate(const Value& value) {
    const std::string* text = value.asString();
    return text && !text->empty() && text->size() <= QV_KeyAlternates::kMaximumLength;
}

}  // namespace

std::optional<QV_KeyAlternates> QV_KeyAlternates::fromPropertyList(const Value& list, std::string* error) {
    auto fail = [&](std::string reason) -> std::optional<QV_KeyAlternates> {
        if (error) *error = std::move(reason);
        return std::nullopt;
    };
    const Value::Dictionary* entries = list.asDictionary();
    if (!entries) return fail("not a dictionary");
    QV_KeyAlternates alternates;
    for (const auto& [character, value] : *entries) {
        const Value::Array* offered = value.asArray();
        if (character.empty() || !offered || offered->empty() || offered->size() > kMaximumAlternates)
            return fail("the entry \"" + character + "\" is not a list of 1 to " + std::to_string(kMaximumAlternates) +
                        " alternates");
        std::vector<std::string>& texts = alternates.alternates_[character];
        for (const Value& alternate : *offered) {
            if (!isAlternate(alternate))
                return fail("an alternate of \"" + character + "\" is not a text of 1 to " +
                            std::to_string(kMaximumLength) + " bytes");
            texts.push_back(*alternate.asString());
        }
    }
    return alternates;
}

QV_KeyAlternates QV_KeyAlternates::fromBundle(const NSBundle& bundle) {
    std::string error = "the agent's resources have no " + std::string(kResource) + ".plist";
    if (auto path = bundle.pathForResource(kResource, "plist"))
        if (auto list = PropertyList::readFile(*path, &error))
            if (auto alternates = fromPropertyList(*list, &error)) return *alternates;
    std::fprintf(stderr, "no long-press alternates: %s\n", error.c_str());
    return {};
}

const std::vector<std::string>& QV_KeyAlternates::of(const std::string& character) const {
    static const std::vector<std::string> none;
    auto it = alternates_.find(character);
    return it == alternates_.end() ? none : it->second;
}
