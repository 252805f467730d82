/*
 * Turns a JSON interface description into live, connected AppKit objects. loadString parses the
 * text and hands it to a NibReader, whose build makes each object, records its id, queues its
 * outlets and target, and runs applyNibAttributes, which calls build again for nested entries.
 * References stay strings until the whole tree exists, so an entry may name an object that comes
 * later. load then resolves and checks the queued connections before making the first one.
 * Problems the reader finds are thrown as NibLoadFailure, which loadString turns into an error
 * text and false. After success the interface is recorded, its objects are awakened and its
 * windows shown, in that order.
 */
#include "platform/appkit/NibLoader.h"

#include "platform/appkit/AppKitClasses.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/NibReader.h"
#include "platform/appkit/graphics/NSColor.h"
#include "platform/appkit/graphics/NSImage.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/FileContents.h"
#include "platform/foundation/NSBundle.h"

#include <algorithm>
#include <cmath>

using nlohmann::json;

namespace {

// Made on first use and never deleted, so the list is still there for code that runs while static
// objects are being destroyed at exit.
std::vector<LoadedInterface>& loaded() {
    static auto* interfaces = new std::vector<LoadedInterface>;
    return *interfaces;
}

const char* const kFileOwner = "fileOwner";
const char* const kApplication = "application";
const char* const kDelegate = "delegate";
// Has a meaning only as a target. resolve does not know it, so an outlet that names it fails as an
// unknown id.
const char* const kFirstResponder = "firstResponder";

// resolve tries the fixed names before the ids of the file, so an object with one of these ids
// could not be reached as expected; build refuses them.
bool isReserved(const std::string& id) {
    return id == kFileOwner || id == kApplication || id == kDelegate || id == kFirstResponder;
}

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

std::string classOf(const NSObject* object) { return object ? object->className() : "nothing"; }

}  // namespace

// --- NibEntry ---------------------------------------------------------------------------------

NibEntry::NibEntry(const json& json, std::string label) : json_(json), label_(std::move(label)) {
    if (!json_.is_object()) fail("is not a JSON object");
    used_.reserve(json_.size());
}

// Marks the key as read even if its value later proves wrong. Null means absent, whereas a JSON
// null is present: "title": null fails as not being a string.
const json* NibEntry::take(const char* key) {
    auto it = json_.find(key);
    if (it == json_.end()) return nullptr;
    used_.push_back(&*it);
    return &*it;
}

// Never returns. named and color rely on this, as they end in a call to it without a return
// statement.
void NibEntry::fail(const std::string& problem) const { throw NibLoadFailure{label_ + ": " + problem}; }

std::optional<std::string> NibEntry::string(const char* key) {
    const json* v = take(key);
    if (!v) return std::nullopt;
    if (!v->is_string()) fail(inQuotes(key) + " must be a string");
    return v->get<std::string>();
}

std::optional<bool> NibEntry::boolean(const char* key) {
    const json* v = take(key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) fail(inQuotes(key) + " must be true or false");
    return v->get<bool>();
}

std::optional<double> NibEntry::number(const char* key) {
    const json* v = take(key);
    if (!v) return std::nullopt;
    if (!v->is_number()) fail(inQuotes(key) + " must be a number");
    return v->get<double>();
}

std::optional<long> NibEntry::integer(const char* key) {
    auto n = number(key);
    if (!n) return std::nullopt;
    // The bound lies just below 2^53 (9007199254740992), up to which a double holds every integer
    // exactly. 3 and 3.0 pass, 3.5 does not, and the negated comparison turns away NaN as well.
    if (!(std::fabs(*n) < 9e15) || std::trunc(*n) != *n) fail(inQuotes(key) + " must be an integer");
    return long(*n);
}

namespace {
// Returns an empty list for every wrong shape, so the callers' size check is all they need: [1,
// "2", 3, 4] gives no numbers, not three.
std::vector<double> numbersOf(const json& v) {
    std::vector<double> out;
    if (!v.is_array()) return out;
    for (const auto& e : v) {
        if (!e.is_number()) return {};
        out.push_back(e.get<double>());
    }
    return out;
}
}  // namespace

std::optional<NSRect> NibEntry::rect(const char* key) {
    const json* v = take(key);
    if (!v) return std::nullopt;
    auto n = numbersOf(*v);
    if (n.size() != 4) fail(inQuotes(key) + " must be [x, y, width, height]");
    return NSMakeRect(n[0], n[1], n[2], n[3]);
}

std::optional<NSSize> NibEntry::size(const char* key) {
    const json* v = take(key);
    if (!v) return std::nullopt;
    auto n = numbersOf(*v);
    if (n.size() != 2) fail(inQuotes(key) + " must be [width, height]");
    return NSMakeSize(n[0], n[1]);
}

std::optional<long> NibEntry::named(const char* key, const std::map<std::string, long>& names, bool numbers) {
    const json* v = take(key);
    if (!v) return std::nullopt;
    // An integer is passed through without being compared with the names. 2.0 is not an integer to
    // the JSON library and fails below.
    if (numbers && v->is_number_integer()) return v->get<long>();
    if (v->is_string()) {
        const std::string& name = v->get_ref<const std::string&>();
        auto it = names.find(name);
        if (it != names.end()) return it->second;
        fail("unknown " + inQuotes(key) + " " + inQuotes(name));
    }
    fail(inQuotes(key) + " must be a name" + (numbers ? " or an integer" : ""));
}

std::optional<unsigned long> NibEntry::mask(const char* key, const std::map<std::string, unsigned long>& names) {
    const json* v = take(key);
    if (!v) return std::nullopt;
    // The parser stores non-negative integers as unsigned, so 6 is taken as it is while -1 goes on
    // to fail as not being a list.
    if (v->is_number_unsigned()) return v->get<unsigned long>();
    if (!v->is_array()) fail(inQuotes(key) + " must be a number or a list of names");
    // An empty list yields 0, which is still a value: the caller's setter runs and clears the
    // mask.
    unsigned long mask = 0;
    for (const auto& e : *v) {
        auto it = e.is_string() ? names.find(e.get_ref<const std::string&>()) : names.end();
        // dump prints the offending entry as JSON, so one that is not a string can be shown too.
        if (it == names.end()) fail("unknown " + inQuotes(key) + " entry " + e.dump());
        mask |= it->second;
    }
    return mask;
}

// The count of numbers picks the colour space: [0.5, 1] is an opaque grey, [1, 0, 0, 1] an opaque
// red, and three numbers fail.
std::shared_ptr<NSColor> NibEntry::color(const char* key) {
    const json* v = take(key);
    if (!v) return nullptr;
    auto n = numbersOf(*v);
    if (n.size() == 2) return NSColor::colorWithCalibratedWhite(n[0], n[1]);
    if (n.size() == 4) return NSColor::colorWithCalibratedRed(n[0], n[1], n[2], n[3]);
    fail(inQuotes(key) + " must be [white, alpha] or [red, green, blue, alpha]");
}

const json* NibEntry::array(const char* key) {
    const json* v = take(key);
    if (v && !v->is_array()) fail(inQuotes(key) + " must be a list");
    return v;
}

// Run after the last step has read its keys. It compares the addresses noted by take, so whatever
// nobody asked for, such as a misspelt "titel", fails the load. Nested objects have entries of
// their own and are checked by their own build.
void NibEntry::finish() const {
    for (auto it = json_.begin(); it != json_.end(); ++it)
        if (std::find(used_.begin(), used_.end(), &*it) == used_.end()) fail("unknown attribute " + inQuotes(it.key()));
}

// --- NibReader -------------------------------------------------------------------------------

NibReader::NibReader(std::string file, std::shared_ptr<NSBundle> bundle, std::shared_ptr<NSObject> owner)
    : file_(std::move(file)), bundle_(std::move(bundle)), owner_(std::move(owner)) {}

void NibReader::fail(const std::string& label, const std::string& problem) const {
    throw NibLoadFailure{label + ": " + problem};
}

// Makes one object and, through applyNibAttributes, everything nested in it. kind is used only in
// the message given when fits refuses the object.
std::shared_ptr<NSObject> NibReader::build(const json& json, const std::string& defaultClass, const char* kind,
                                           Fits fits, std::function<std::shared_ptr<NSObject>()> make) {
    // A provisional label until class and id are known: with four objects made so far, this one is
    // "object #5".
    NibEntry entry(json, "object #" + std::to_string(order_.size() + 1));
    // Lowers the depth again on every way out, including a throw.
    struct Nesting {
        int& depth;
        ~Nesting() { --depth; }
    } nesting{++nesting_};
    // build and applyNibAttributes call each other, so without a limit a deeply nested file could
    // exhaust the stack. Exactly kMaxNesting levels are still accepted.
    if (nesting_ > kMaxNesting) entry.fail("nested more than " + std::to_string(kMaxNesting) + " levels deep");
    std::string className = entry.string("class").value_or(defaultClass);
    if (className.empty()) entry.fail("has no \"class\"");
    auto id = entry.string("id");
    // From here on messages read like: object "ok" (NSButton): "tag" must be an integer. Queued
    // connections copy this label for errors found later.
    entry.setLabel((id ? "object " + inQuotes(*id) : entry.label()) + " (" + className + ")");

    if (!ClassRegistry::shared().find(className)) entry.fail("unknown class " + inQuotes(className));
    std::shared_ptr<NSObject> object = make ? make() : ClassRegistry::shared().make(className);
    if (!object) entry.fail("class " + inQuotes(className) + " cannot be made");
    // The registry may answer with a subclass, but not with an unrelated class. With a make
    // function this test is skipped and only fits decides.
    if (!object->isKindOfClass(className) && !make) entry.fail("class " + inQuotes(className) + " made something else");
    if (fits && !fits(object.get())) entry.fail("a " + className + " cannot be a " + kind);

    if (id) {
        if (isReserved(*id)) entry.fail("the id " + inQuotes(*id) + " is reserved");
        // emplace leaves an existing id alone and reports false, which reveals duplicates anywhere
        // in the file, nested objects included.
        if (!ids_.emplace(*id, object).second) entry.fail("the id " + inQuotes(*id) + " is used twice");
    }
    // Added before the attributes are read, so a parent stands ahead of its children here and is
    // awakened before them.
    order_.push_back(object);
    readOutlets(entry.take("outlets"), "", object, entry.label());
    applyNibAttributes(*object, entry, *this);
    entry.finish();
    return object;
}

// Only queues; nothing is looked up yet. A built object is passed as holder, while the owner and
// the application are passed by name with a null holder and resolved in load.
void NibReader::readOutlets(const json* outlets, const std::string& holderRef, const std::shared_ptr<NSObject>& holder,
                            const std::string& label) {
    if (!outlets) return;
    if (!outlets->is_object()) fail(label, "\"outlets\" must map outlet names to ids");
    for (auto it = outlets->begin(); it != outlets->end(); ++it) {
        if (!it.value().is_string()) fail(label, "outlet " + inQuotes(it.key()) + " must name an id");
        outlets_.push_back({holderRef, holder, it.key(), it.value().get<std::string>(), label});
    }
}

// Target and action come together or not at all. Both are read first, so both count as used; the
// action is checked before the target, which is why the second message can quote it.
void NibReader::addTarget(NibEntry& entry,
                          std::function<void(const std::shared_ptr<NSObject>&, const std::string&)> connect) {
    auto target = entry.string("target");
    auto action = entry.string("action");
    if (!target && !action) return;
    if (!action || action->empty()) entry.fail("a target needs an \"action\"");
    if (!target) entry.fail("the action " + inQuotes(*action) + " needs a \"target\"");
    targets_.push_back({*target, *action, entry.label(), std::move(connect)});
}

std::shared_ptr<NSObject> NibReader::resolve(const std::string& ref, const std::string& label) const {
    if (ref == kFileOwner) {
        if (!owner_) fail(label, "refers to the file's owner, but the file was loaded without one");
        return owner_;
    }
    if (ref == kApplication) return NSApplication::sharedApplicationShared();
    // load checks all connections before setting any, so a delegate assigned by this very file is
    // not in place yet. If the application's "delegate" outlet names "controller", a reference to
    // "delegate" is looked up as "controller". The test against "delegate" itself prevents endless
    // recursion.
    if (ref == kDelegate) {
        // The delegate this file gives the application, unless that is "delegate" itself.
        if (!applicationDelegateRef_.empty() && applicationDelegateRef_ != kDelegate)
            return resolve(applicationDelegateRef_, label);
        auto delegate = NSApplication::sharedApplication()->delegate();
        if (!delegate) fail(label, "refers to the application's delegate, but there is none");
        return delegate;
    }
    auto it = ids_.find(ref);
    if (it == ids_.end()) fail(label, "unknown id " + inQuotes(ref));
    return it->second;
}

// The file's own bundle is asked first, so its image wins over one of the same name that
// imageNamed would find.
std::shared_ptr<NSImage> NibReader::image(const std::string& name) const {
    if (bundle_)
        if (auto found = NSImage::imageForResource(name, *bundle_)) return found;
    return NSImage::imageNamed(name);
}

LoadedInterface NibReader::load(const json& root) {
    if (!root.is_object()) fail("the file", "is not a JSON object");
    // Misspelt sections are refused rather than skipped. All three known ones are optional.
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != kFileOwner && it.key() != kApplication && it.key() != "objects")
            fail("the file", "unknown entry " + inQuotes(it.key()));

    if (auto it = root.find(kFileOwner); it != root.end()) {
        NibEntry entry(*it, "the file's owner");
        if (!owner_) entry.fail("is missing: the file was loaded without one");
        // For the owner "class" is a demand, not an instruction to make something: the object
        // passed in must already be of that class.
        if (auto cls = entry.string("class"); cls && !owner_->isKindOfClass(*cls))
            entry.fail("is a " + classOf(owner_.get()) + ", not a " + *cls);
        readOutlets(entry.take("outlets"), kFileOwner, nullptr, entry.label());
        entry.finish();
    }
    if (auto it = root.find(kApplication); it != root.end()) {
        NibEntry entry(*it, "the application");
        const json* outlets = entry.take("outlets");
        readOutlets(outlets, kApplication, nullptr, entry.label());
        // contains can be called here because readOutlets has thrown if "outlets" was not an
        // object. The name is kept for resolve.
        if (outlets && outlets->contains(kDelegate) && (*outlets)[kDelegate].is_string())
            applicationDelegateRef_ = (*outlets)[kDelegate].get<std::string>();
        entry.finish();
    }
    LoadedInterface result;
    result.file = file_;
    if (auto it = root.find("objects"); it != root.end()) {
        if (!it->is_array()) fail("the file", "\"objects\" must be a list");
        // No fits test is passed, so any registered class may stand at the top level, but each
        // entry must name its class.
        for (const auto& object : *it) result.topLevelObjects.push_back(build(object, "", "top-level object", nullptr));
    }

    // Check every connection before making any, so a failing file leaves nothing half-wired.
    struct Outlet {
        std::shared_ptr<NSObject> holder, value;
        const ClassInfo::OutletSetter* setter;
        std::string name;
    };
    std::vector<Outlet> outlets;
    auto& registry = ClassRegistry::shared();
    for (const auto& pending : outlets_) {
        // Built objects are at hand already; only the owner and the application need looking up.
        auto holder = pending.holder ? pending.holder : resolve(pending.holderRef, pending.label);
        // The longer label leads to messages such as: object "form" (NSView): outlet "field":
        // unknown id "fild".
        auto value = resolve(pending.valueRef, pending.label + ": outlet " + inQuotes(pending.name));
        const ClassInfo* cls = holder->classInfo();
        const auto* setter = registry.findOutlet(cls, pending.name);
        if (!setter) fail(pending.label, "unknown outlet " + inQuotes(pending.name) + " of " + classOf(holder.get()));
        const auto* check = registry.findOutletCheck(cls, pending.name);
        // A type check is optional: an outlet registered without one takes any object.
        if (check && !(*check)(value))
            fail(pending.label, "outlet " + inQuotes(pending.name) + " cannot hold " + inQuotes(pending.valueRef) + " (" +
                                    classOf(value.get()) + ")");
        outlets.push_back({holder, value, setter, pending.name});
    }
    // Runs parallel to targets_, with one push for each pending entry, null ones included. The
    // connecting loop pairs the two by index.
    std::vector<std::shared_ptr<NSObject>> targets;
    for (const auto& pending : targets_) {
        // There is no object whose selectors could be checked. In AppKit a null target sends the
        // action along the responder chain.
        if (pending.targetRef == kFirstResponder) {
            targets.push_back(nullptr);
            continue;
        }
        auto target = resolve(pending.targetRef, pending.label);
        // Finds a misspelt action while loading, not when the user first clicks.
        if (!target->respondsToSelector(pending.action))
            fail(pending.label, "unknown selector " + inQuotes(pending.action) + " on target " + inQuotes(pending.targetRef) +
                                    " (" + classOf(target.get()) + ")");
        targets.push_back(target);
    }

    for (auto& outlet : outlets) {
        (*outlet.setter)(*outlet.holder, outlet.value);
        result.outlets.push_back({outlet.holder, outlet.name, outlet.value});
    }
    for (size_t i = 0; i < targets_.size(); ++i) targets_[i].connect(targets[i], targets_[i].action);
    for (const auto& object : order_) result.objects.push_back(object);
    return result;
}

// --- NibLoader -------------------------------------------------------------------------------

bool NibLoader::loadString(std::string_view text, const std::string& fileName, const std::shared_ptr<NSBundle>& bundle,
                           const std::shared_ptr<NSObject>& owner, std::string* error) {
    // Must precede the reading, as build looks up each class name in the registry.
    registerAppKitClasses();
    json root;
    try {
        root = json::parse(text);
    } catch (const json::exception& e) {
        if (error) *error = fileName + ": bad JSON: " + e.what();
        return false;
    }
    NibReader reader(fileName, bundle, owner);
    LoadedInterface interface;
    try {
        interface = reader.load(root);
    } catch (const NibLoadFailure& failure) {
        if (error) *error = fileName + ": " + failure.message;
        return false;
    }
    // Collected before the interface is moved away. The strong references also keep each object
    // alive if an earlier awakeFromNib lets go of it.
    std::vector<std::shared_ptr<NSObject>> order;
    for (const auto& weak : interface.objects)
        if (auto object = weak.lock()) order.push_back(object);
    // Recorded before waking, so awakeFromNib can already find this interface. Should it load
    // another one, the list grows, but the loop below runs over its own copy.
    loaded().push_back(std::move(interface));
    for (const auto& object : order) object->awakeFromNib();
    reader.showWindows();
    return true;
}

bool NibLoader::loadFile(const std::string& path, const std::shared_ptr<NSBundle>& bundle,
                         const std::shared_ptr<NSObject>& owner, std::string* error) {
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // path. "ui/main.json" becomes "main.json".
    std::string fileName = path.substr(path.find_last_of('/') + 1);
    auto text = readFileContents(path);
    if (!text) {
        if (error) *error = fileName + ": cannot be read";
        return false;
    }
    return loadString(*text, fileName, bundle, owner, error);
}

bool NibLoader::loadNibNamed(std::string_view name, const std::shared_ptr<NSBundle>& bundle,
                             const std::shared_ptr<NSObject>& owner, std::string* error) {
    // Without a bundle the main one is used, and where, not bundle, is passed on, so images are
    // looked up in the bundle that held the file.
    auto where = bundle ? bundle : NSBundle::mainBundle();
    auto path = where ? where->pathForResource(name, "json") : std::nullopt;
    if (!path) {
        if (error)
            *error = std::string(name) + ".json: no such interface description in " +
                     (where ? where->bundlePath() : std::string("the main bundle"));
        return false;
    }
    return loadFile(*path, where, owner, error);
}

// Refers to the live list: a later load appends to it and may move its elements, so do not keep
// pointers to them.
const std::vector<LoadedInterface>& NibLoader::loadedInterfaces() { return loaded(); }

// Called last by loadString, so windows appear with their connections made and their objects
// awake.
void NibReader::showWindows() const {
    for (const auto& window : windowsToShow_) window->orderFront(nullptr);
}
