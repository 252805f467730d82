#pragma once
// Bundle directories (X.app or X.prefPane: Contents/{Info.plist, MacOS/<executable>, Resources/}):
// resources, Info.plist keys and the loading of a plug-in's code.
//
// Bundles are made once per directory and live for the process, so the pointers they hand out
// (infoDictionary, objectForInfoDictionaryKey) stay valid. Thread-safe.
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>

struct ClassInfo;

inline constexpr const char* kCFBundleVersionKey = "CFBundleVersion";
inline constexpr const char* kCFBundleIdentifierKey = "CFBundleIdentifier";
inline constexpr const char* kCFBundleNameKey = "CFBundleName";
inline constexpr const char* kCFBundleExecutableKey = "CFBundleExecutable";
inline constexpr const char* kCFBundleShortVersionStringKey = "CFBundleShortVersionString";

// A plug-in registers its classes when its code is loaded: load() calls the C function of this
// name that the plug-in's executable exports (`extern "C" void NSBundleRegisterClasses()`), once.
inline constexpr const char* kNSBundleRegisterClassesSymbol = "NSBundleRegisterClasses";

class NSBundle : public NSObject {
public:
    // The bundle of the running executable: X.app for X.app/Contents/MacOS/X, else the
    // executable's directory.
    static std::shared_ptr<NSBundle> mainBundle();
    // nullptr when the path is no directory.
    static std::shared_ptr<NSBundle> bundleWithPath(const std::string& path);
    // The bundle that holds the class's code: for a class of a plug-in loaded with load(), the
    // plug-in's bundle; for a class of the executable, the main bundle. nullptr for no object.
    // The class is found from its registration (ClassBuilder), which lies next to the class in the
    // loaded object that holds its code; an unregistered class counts as the main bundle's.
    static std::shared_ptr<NSBundle> bundleForClass(const NSObject* object);
    static std::shared_ptr<NSBundle> bundleForClass(const std::type_info& type);
    template <class T>
    static std::shared_ptr<NSBundle> bundleForClass() {
        return bundleForClass(typeid(T));
    }

    const std::string& bundlePath() const { return path_; }
    std::string resourcePath() const;
    // Contents/MacOS/<CFBundleExecutable>; for the main bundle the running executable.
    std::string executablePath() const;

    // Resources/<name>.<type> (type with or without its dot; none: the name as it is), when the
    // file exists. No name finds nothing.
    std::optional<std::string> pathForResource(std::string_view name, std::string_view type) const;

    // Contents/Info.plist; empty when it is missing or damaged.
    const Value::Dictionary& infoDictionary() const { return info_; }
    const Value* objectForInfoDictionaryKey(const std::string& key) const;
    std::optional<std::string> bundleIdentifier() const;

    // Loads a plug-in's code: dlopen(RTLD_NOW | RTLD_NODELETE) of the executable, then its
    // kNSBundleRegisterClassesSymbol function when it has one; true when it is loaded (also when it
    // already was). A failure gives the loader's reason.
    bool load(std::string* error = nullptr);
    bool isLoaded() const;
    // NSPrincipalClass of the Info.plist, and its registered class once the code is loaded.
    std::optional<std::string> principalClassName() const;
    const ClassInfo* principalClass() const;

    NSBundle(std::string path, std::string executableOverride);

private:
    std::string path_;
    std::string executableOverride_;
    Value::Dictionary info_;
    mutable std::mutex mutex_;
    bool loaded_ = false;
};
