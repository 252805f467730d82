#pragma once
// Inside the interface-description loader: one load in progress. It builds the objects of a
// file (NibAttributes.cpp applies their attributes), collects the connections, checks them all
// and only then makes them (NibLoader.cpp). Failures are thrown as NibLoadFailure and caught at
// the top of the load.
#include "platform/appkit/NibLoader.h"
#include "platform/foundation/NSGeometry.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class NSBundle;
class NSColor;
class NSImage;
class NSWindow;

struct NibLoadFailure {
    std::string message;
};

// The JSON object of one object of the file: typed reads that fail with the object's name, and
// a check that every key was used.
class NibEntry {
public:
    NibEntry(const nlohmann::json& json, std::string label);

    const std::string& label() const { return label_; }
    void setLabel(std::string label) { label_ = std::move(label); }
    // The raw value (marked as used), or nullptr when the key is missing.
    const nlohmann::json* take(const char* key);

    std::optional<std::string> string(const char* key);
    std::optional<bool> boolean(const char* key);
    std::optional<double> number(const char* key);
    std::optional<long> integer(const char* key);
    std::optional<NSRect> rect(const char* key);
    std::optional<NSSize> size(const char* key);
    // A name from the table, or a number when `numbers` allows it.
    std::optional<long> named(const char* key, const std::map<std::string, long>& names, bool numbers = true);
    // A number, or a list of names whose values are or-ed together.
    std::optional<unsigned long> mask(const char* key, const std::map<std::string, unsigned long>& names);
    std::shared_ptr<NSColor> color(const char* key);
    const nlohmann::json* array(const char* key);

    // Fails for a key that no step used.
    void finish() const;
    [[noreturn]] void fail(const std::string& problem) const;

private:
    const nlohmann::json& json_;
    std::string label_;
    std::vector<const nlohmann::json*> used_;  // the values taken: an object has few keys
};

class NibReader {
public:
    // Objects nest no deeper (subviews, cells, menus...): a description from outside must not
    // exhaust the stack of the loader or of the view code that walks the hierarchy.
    static constexpr int kMaxNesting = 64;

    NibReader(std::string file, std::shared_ptr<NSBundle> bundle, std::shared_ptr<NSObject> owner);

    // Builds, checks and connects everything; throws NibLoadFailure.
    LoadedInterface load(const nlohmann::json& root);

    // Makes one object and, through the attribute steps, its children. `kind` names what the
    // place needs ("view", "cell"...) and `fits` checks it; `make` replaces the class registry's
    // factory when given.
    using Fits = bool (*)(NSObject*);
    std::shared_ptr<NSObject> build(const nlohmann::json& json, const std::string& defaultClass, const char* kind,
                                    Fits fits, std::function<std::shared_ptr<NSObject>()> make = nullptr);

    // Connections made after every object exists and every connection was checked.
    void addTarget(NibEntry& entry, std::function<void(const std::shared_ptr<NSObject>&, const std::string&)> connect);
    void orderFrontAfterLoad(const std::shared_ptr<NSWindow>& window) { windowsToShow_.push_back(window); }
    // After awakeFromNib: orders front the windows that the file marks visible.
    void showWindows() const;
    // An image resource of the description's bundle, else of the main bundle; nullptr when missing.
    std::shared_ptr<NSImage> image(const std::string& name) const;

private:
    struct PendingOutlet {
        std::string holderRef;               // for the owner and the application
        std::shared_ptr<NSObject> holder;    // for an object of the file
        std::string name;
        std::string valueRef;
        std::string label;
    };
    struct PendingTarget {
        std::string targetRef;
        std::string action;
        std::string label;
        std::function<void(const std::shared_ptr<NSObject>&, const std::string&)> connect;
    };

    void readOutlets(const nlohmann::json* outlets, const std::string& holderRef, const std::shared_ptr<NSObject>& holder,
                     const std::string& label);
    std::shared_ptr<NSObject> resolve(const std::string& ref, const std::string& label) const;
    [[noreturn]] void fail(const std::string& label, const std::string& problem) const;

    std::string file_;
    std::shared_ptr<NSBundle> bundle_;
    std::shared_ptr<NSObject> owner_;
    std::map<std::string, std::shared_ptr<NSObject>> ids_;
    std::vector<std::shared_ptr<NSObject>> order_;
    std::vector<PendingOutlet> outlets_;
    std::vector<PendingTarget> targets_;
    std::vector<std::shared_ptr<NSWindow>> windowsToShow_;
    std::string applicationDelegateRef_;
    int nesting_ = 0;  // objects being built, one inside the other
};

// Sets the attributes of every AppKit kind the object is and builds its children.
void applyNibAttributes(NSObject& object, NibEntry& entry, NibReader& reader);
