#pragma once
// The handles behind io_object_t: services, iterators over services and open connections, shared by
// the IOKit and CoreGraphics fronts. Platform-internal. Thread-safe.
#include "platform/iokit/IOKitBackend.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

class IOObjectTable {
public:
    static IOObjectTable& shared();

    io_object_t addService(IOServiceRecord service);
    // One handle per service for the life of the process; releasing it does nothing.
    io_object_t stableService(const IOServiceRecord& service);
    io_iterator_t addIterator(std::vector<IOServiceRecord> services);
    io_connect_t addConnection(IOServiceRecord service, uint32_t type);

    std::optional<IOServiceRecord> service(io_object_t object) const;
    // Whether the handle is an open connection to a service of the class, without a copy of the
    // service: every HID post asks.
    bool isConnectionTo(io_connect_t connect, std::string_view className) const;
    // The next service of an iterator as a new service handle; 0 at the end or for no iterator.
    io_object_t next(io_iterator_t iterator);
    bool isIterator(io_object_t object) const;
    // Adds services to an existing iterator (matching notifications); false when it is gone.
    bool append(io_iterator_t iterator, const std::vector<IOServiceRecord>& services);
    // True when the iterator has been read to its end.
    bool drained(io_iterator_t iterator) const;

    kern_return_t release(io_object_t object);
    kern_return_t closeConnection(io_connect_t connect);

private:
    struct Entry {
        enum class Kind { Service, Iterator, Connection } kind = Kind::Service;
        IOServiceRecord service;             // Service, Connection
        std::vector<IOServiceRecord> items;  // Iterator
        size_t position = 0;
        uint32_t type = 0;
        bool stable = false;
    };
    IOObjectTable() = default;
    io_object_t add(Entry entry);

    mutable std::mutex mutex_;
    std::map<io_object_t, Entry> entries_;
    std::map<uint64_t, io_object_t> stable_;
    io_object_t nextHandle_ = 0x1003;
};

// True when the service has every property the matching dictionary asks for.
bool serviceMatches(const Value::Dictionary& matching, const IOServiceRecord& service);
