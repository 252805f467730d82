/*
 * Maps paths, code addresses and classes to shared NSBundle objects, answers lookups in a bundle's
 * property list and resources, and loads its code with dlopen. A process-wide table keyed by
 * canonical path hands out the same object for the same directory, so its loaded state is shared
 * by all who ask. A class is traced through the address its registration recorded to the loaded
 * file holding that address, and from there to a directory. principalClass gives nothing while the
 * bundle is not loaded.
 */
#include "platform/foundation/NSBundle.h"

#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NSProcessInfo.h"
#include "platform/foundation/PropertyList.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <typeindex>

namespace fs = std::filesystem;

namespace {

struct Bundles {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<NSBundle>> byPath;
    std::shared_ptr<NSBundle> main;
};

Bundles& bundles() {
    static Bundles* all = new Bundles;  // bundles live for the process
    return *all;
}

// X.app for X.app/Contents/MacOS/X; the file's own directory for code outside a bundle.
std::string bundlePathForCode(const std::string& file) {
    fs::path dir = fs::path(file).parent_path();
    if (dir.filename() == "MacOS" && dir.parent_path().filename() == "Contents")
        return dir.parent_path().parent_path().string();
    return dir.string();
}

// Makes a relative path or a symbolic link give the same table key as the real path. If resolving
// fails, the path is used as given.
std::string canonical(const std::string& path) {
    std::error_code ec;
    auto resolved = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? path : resolved.string();
}

struct ModuleSearch {
    uintptr_t address = 0;
    bool found = false;
    std::string file;
};

// The loaded object whose segments hold the address. The first object listed is the executable.
int findModule(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<ModuleSearch*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) continue;
        uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        // Segment addresses are relative to the load address, and the end is exclusive: a start of
        // 0x1000 with a size of 0x200 covers 0x1000 to 0x11ff.
        if (search->address >= start && search->address < start + segment.p_memsz) {
            search->found = true;
            search->file = info->dlpi_name ? info->dlpi_name : "";
            // A nonzero result ends dl_iterate_phdr, so the search stays at this object.
            return 1;
        }
    }
    return 0;
}

std::shared_ptr<NSBundle> bundleForAddress(const void* address) {
    ModuleSearch search;
    search.address = reinterpret_cast<uintptr_t>(address);
    dl_iterate_phdr(findModule, &search);
    if (!search.found) return nullptr;
    if (search.file.empty()) return NSBundle::mainBundle();  // the executable has no name here
    return NSBundle::bundleWithPath(bundlePathForCode(canonical(search.file)));
}

std::shared_ptr<NSBundle> cached(const std::string& path, const std::string& executableOverride) {
    auto& all = bundles();
    // Held while the bundle is built, so two threads cannot create it twice. The constructor must
    // therefore not call anything that takes this mutex again.
    std::lock_guard lock(all.mutex);
    auto& bundle = all.byPath[path];
    if (!bundle) bundle = std::make_shared<NSBundle>(path, executableOverride);
    return bundle;
}

}  // namespace

NSBundle::NSBundle(std::string path, std::string executableOverride)
    : path_(std::move(path)), executableOverride_(std::move(executableOverride)) {
    loaded_ = !executableOverride_.empty();  // the main bundle's code is the running program
    // Without a readable dictionary info_ stays empty and the key lookups find nothing; the bundle
    // is still created.
    auto info = PropertyList::readFile(path_ + "/Contents/Info.plist");
    if (info && info->asDictionary()) info_ = *info->asDictionary();
}

std::shared_ptr<NSBundle> NSBundle::mainBundle() {
    auto& all = bundles();
    {
        std::lock_guard lock(all.mutex);
        if (all.main) return all.main;
    }
    // The lock is released here because cached takes the same mutex, which is not recursive. Two
    // threads may both get this far, and the table gives them the same object.
    std::string executable = NSProcessInfo::processInfo()->executablePath();
    auto bundle = cached(canonical(bundlePathForCode(executable)), executable);
    std::lock_guard lock(all.mutex);
    if (!all.main) all.main = bundle;
    return all.main;
}

std::shared_ptr<NSBundle> NSBundle::bundleWithPath(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !fs::is_directory(path, ec)) return nullptr;
    return cached(canonical(path), "");
}

std::shared_ptr<NSBundle> NSBundle::bundleForClass(const NSObject* object) {
    if (!object) return nullptr;
    return bundleForClass(typeid(*object));
}

std::shared_ptr<NSBundle> NSBundle::bundleForClass(const std::type_info& type) {
    // A registered class carries an address in the code that registered it. The address of a
    // type's description is no such guide: the executable may hold a copy of a library's.
    const ClassInfo* cls = ClassRegistry::shared().find(std::type_index(type));
    if (cls && cls->codeAddress) return bundleForAddress(cls->codeAddress);
    // A class that is not registered, or has no address, counts as the executable's own.
    return mainBundle();
}

std::string NSBundle::resourcePath() const { return path_ + "/Contents/Resources"; }

std::string NSBundle::executablePath() const {
    if (!executableOverride_.empty()) return executableOverride_;
    auto name = objectForInfoDictionaryKey(kCFBundleExecutableKey);
    // Without a usable name in the property list the directory's stem serves: /opt/Foo.app gives
    // /opt/Foo.app/Contents/MacOS/Foo.
    std::string file = name && name->asString() ? *name->asString() : fs::path(path_).stem().string();
    return path_ + "/Contents/MacOS/" + file;
}

std::optional<std::string> NSBundle::pathForResource(std::string_view name, std::string_view type) const {
    if (name.empty()) return std::nullopt;
    // "png" and ".png" both turn "icon" into "icon.png"; with an empty type the name is the whole
    // file name.
    if (!type.empty() && type.front() == '.') type.remove_prefix(1);
    std::string file = std::string(name);
    if (!type.empty()) file += "." + std::string(type);
    std::string path = resourcePath() + "/" + file;
    std::error_code ec;
    if (!fs::exists(path, ec)) return std::nullopt;
    return path;
}

const Value* NSBundle::objectForInfoDictionaryKey(const std::string& key) const {
    auto it = info_.find(key);
    // Points into info_ rather than to a copy, so the result must not outlive the bundle.
    return it == info_.end() ? nullptr : &it->second;
}

std::optional<std::string> NSBundle::bundleIdentifier() const {
    auto id = objectForInfoDictionaryKey(kCFBundleIdentifierKey);
    if (id && id->asString()) return *id->asString();
    return std::nullopt;
}

bool NSBundle::load(std::string* error) {
    void (*registerClasses)() = nullptr;
    {
        // Held across dlopen so that the code is loaded once. The library's static initialisers
        // run inside that call and must not ask this bundle for load or isLoaded.
        std::lock_guard lock(mutex_);
        if (loaded_) return true;
        // Never unloaded: the plug-in's classes stay registered and its code stays callable.
        void* handle = dlopen(executablePath().c_str(), RTLD_NOW | RTLD_NODELETE);
        // RTLD_NOW makes an unresolved symbol fail here instead of at its first call. loaded_
        // stays false, so a later call tries again.
        if (!handle) {
            if (error) {
                const char* reason = dlerror();
                *error = reason ? reason : "cannot load " + executablePath();
            }
            return false;
        }
        // Set before the registration runs, so a load call made from within it returns at once
        // instead of registering again.
        loaded_ = true;
        // A library without this symbol gives null and still counts as loaded.
        registerClasses = reinterpret_cast<void (*)()>(dlsym(handle, kNSBundleRegisterClassesSymbol));
    }
    // Outside the lock: a plug-in's registration may ask for its own bundle.
    if (registerClasses) registerClasses();
    return true;
}

bool NSBundle::isLoaded() const {
    std::lock_guard lock(mutex_);
    return loaded_;
}

std::optional<std::string> NSBundle::principalClassName() const {
    auto name = objectForInfoDictionaryKey("NSPrincipalClass");
    // An empty name is treated like a missing one.
    if (name && name->asString() && !name->asString()->empty()) return *name->asString();
    return std::nullopt;
}

const ClassInfo* NSBundle::principalClass() const {
    auto name = principalClassName();
    // The name is looked up in the registry of the whole process, which a plug-in's classes join
    // through the registration that load runs.
    if (!name || !isLoaded()) return nullptr;
    return ClassRegistry::shared().find(*name);
}
