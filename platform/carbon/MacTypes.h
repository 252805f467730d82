#pragma once
// The scalar types and status codes of the Carbon calls.
#include <cstdint>

using OSStatus = int32_t;
using OSErr = int16_t;
using OSType = uint32_t;
using ItemCount = unsigned long;
using ByteCount = unsigned long;
using Str255 = unsigned char[256];  // length byte, then at most 255 bytes
using StringPtr = unsigned char*;

inline constexpr OSStatus noErr = 0;
inline constexpr OSStatus paramErr = -50;
inline constexpr OSStatus procNotFound = -600;
inline constexpr OSStatus eventAlreadyPostedErr = -9860;
inline constexpr OSStatus eventInternalErr = -9868;
inline constexpr OSStatus eventParameterNotFoundErr = -9870;
inline constexpr OSStatus eventNotHandledErr = -9874;
inline constexpr OSStatus eventHotKeyExistsErr = -9878;

// A four-character code, 'appl' as FOUR_CHAR_CODE("appl").
constexpr OSType FOUR_CHAR_CODE(const char (&code)[5]) {
    return OSType(uint8_t(code[0])) << 24 | OSType(uint8_t(code[1])) << 16 | OSType(uint8_t(code[2])) << 8 |
           OSType(uint8_t(code[3]));
}
