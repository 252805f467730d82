#pragma once
// Base types of the CoreFoundation stand-in: reference-counted objects (CFRetain/CFRelease) and
// the scalar types its calls use.
#include <atomic>
#include <string_view>

using CFStringRef = std::string_view;
using CFIndex = long;
using Boolean = bool;
using CFOptionFlags = unsigned long;

// Every CF object of the platform derives from CFObject alone (so a CFTypeRef is its address):
// made with a count of one by its Create call, destroyed when CFRelease drops the count to zero.
struct CFObject {
    virtual ~CFObject() = default;
    std::atomic<long> retainCount{1};
};
using CFTypeRef = const void*;

struct CFAllocator;
using CFAllocatorRef = const CFAllocator*;
inline constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

CFTypeRef CFRetain(CFTypeRef object);
// A null object is ignored.
void CFRelease(CFTypeRef object);
