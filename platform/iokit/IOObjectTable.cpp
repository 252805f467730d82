#include "platform/iokit/IOObjectTable.h"

IOObjectTable& IOObjectTable::shared() {
    static IOObjectTable* table = new IOObjectTable;  // never destroyed: any thread may hold handles at exit
    return *table;
}

io_object_t IOObjectTable::add(Entry entry) {
    std::lock_guard lock(mutex_);
    io_object_t handle = nextHandle_;
    nextHandle_ += 4;  // mach port names are spaced; 0 is never handed out
    entries_[handle] = std::move(entry);
    return handle;
}

io_object_t IOObjectTable::addService(IOServiceRecord service) {
    Entry e;
    e.kind = Entry::Kind::Service;
    e.service = std::move(service);
    return add(std::move(e));
}

io_object_t IOObjectTable::stableService(const IOServiceRecord& service) {
    {
        std::lock_guard lock(mutex_);
        auto it = stable_.find(service.registryID);
        if (it != stable_.end()) {
            entries_[it->second].service = service;  // properties may have changed
            return it->second;
        }
    }
    Entry e;
    e.kind = Entry::Kind::Service;
    e.service = service;
    e.stable = true;
    io_object_t handle = add(std::move(e));
    std::lock_guard lock(mutex_);
    stable_[service.registryID] = handle;
    return handle;
}

io_iterator_t IOObjectTable::addIterator(std::vector<IOServiceRecord> services) {
    Entry e;
    e.kind = Entry::Kind::Iterator;
    e.items = std::move(services);
    return add(std::move(e));
}

io_connect_t IOObjectTable::addConnection(IOServiceRecord service, uint32_t type) {
    Entry e;
    e.kind = Entry::Kind::Connection;
    e.service = std::move(service);
    e.type = type;
    return add(std::move(e));
}

std::optional<IOServiceRecord> IOObjectTable::service(io_object_t object) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(object);
    if (it == entries_.end() || it->second.kind != Entry::Kind::Service) return std::nullopt;
    return it->second.service;
}

bool IOObjectTable::isConnectionTo(io_connect_t connect, std::string_view className) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(connect);
    return it != entries_.end() && it->second.kind == Entry::Kind::Connection && it->second.service.className == className;
}

io_object_t IOObjectTable::next(io_iterator_t iterator) {
    IOServiceRecord record;
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(iterator);
        if (it == entries_.end() || it->second.kind != Entry::Kind::Iterator) return IO_OBJECT_NULL;
        Entry& e = it->second;
        if (e.position >= e.items.size()) return IO_OBJECT_NULL;
        record = e.items[e.position++];
    }
    return addService(std::move(record));
}

bool IOObjectTable::isIterator(io_object_t object) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(object);
    return it != entries_.end() && it->second.kind == Entry::Kind::Iterator;
}

bool IOObjectTable::append(io_iterator_t iterator, const std::vector<IOServiceRecord>& services) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(iterator);
    if (it == entries_.end() || it->second.kind != Entry::Kind::Iterator) return false;
    Entry& e = it->second;
    // Keep the unread part only: a long-lived notification iterator must not grow without end.
    e.items.erase(e.items.begin(), e.items.begin() + long(e.position));
    e.position = 0;
    e.items.insert(e.items.end(), services.begin(), services.end());
    return true;
}

bool IOObjectTable::drained(io_iterator_t iterator) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(iterator);
    return it != entries_.end() && it->second.kind == Entry::Kind::Iterator &&
           it->second.position >= it->second.items.size();
}

kern_return_t IOObjectTable::release(io_object_t object) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(object);
    if (it == entries_.end()) return KERN_INVALID_ARGUMENT;
    if (!it->second.stable) entries_.erase(it);
    return KERN_SUCCESS;
}

kern_return_t IOObjectTable::closeConnection(io_connect_t connect) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(connect);
    if (it == entries_.end() || it->second.kind != Entry::Kind::Connection) return kIOReturnBadArgument;
    entries_.erase(it);
    return kIOReturnSuccess;
}

namespace {

bool sameValue(const Value& wanted, const Value& have) {
    if (wanted.isNumber() && have.isNumber()) {
        auto a = wanted.doubleValue(), b = have.doubleValue();
        return a && b && *a == *b;
    }
    return wanted == have;
}

}  // namespace

bool serviceMatches(const Value::Dictionary& matching, const IOServiceRecord& service) {
    for (const auto& [key, wanted] : matching) {
        if (key == kIOProviderClassKey) {
            const std::string* name = wanted.asString();
            if (!name || *name != service.className) return false;
            continue;
        }
        auto it = service.properties.find(key);
        if (it == service.properties.end() || !sameValue(wanted, it->second)) return false;
    }
    return true;
}
