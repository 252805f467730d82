#pragma once
// The process manager: processes by serial number, their names and ids, and the front process.
// A serial number names a process of the machine's process table. Thread-safe.
#include "platform/carbon/MacTypes.h"

#include <sys/types.h>

struct ProcessSerialNumber {
    uint32_t highLongOfPSN = 0;
    uint32_t lowLongOfPSN = 0;
};

inline constexpr uint32_t kNoProcess = 0;
inline constexpr uint32_t kSystemProcess = 1;
inline constexpr uint32_t kCurrentProcess = 2;

struct FSRef;

// What GetProcessInformation fills. Set processInfoLength to sizeof(ProcessInfoRec), processName to a
// Str255 buffer (or null when the name is not wanted) and processAppRef to null.
struct ProcessInfoRec {
    uint32_t processInfoLength = 0;
    StringPtr processName = nullptr;
    ProcessSerialNumber processNumber;
    uint32_t processType = 0;
    OSType processSignature = 0;
    uint32_t processMode = 0;
    void* processLocation = nullptr;
    uint32_t processSize = 0;
    uint32_t processFreeMem = 0;
    ProcessSerialNumber processLauncher;
    uint32_t processLaunchDate = 0;
    uint32_t processActiveTime = 0;
    FSRef* processAppRef = nullptr;
};

// Fills the record; the name as a length-prefixed string of at most 255 bytes (longer names are
// cut at 255 bytes; the buffer is never written past its 256th byte). procNotFound for a serial
// number that names no process.
OSErr GetProcessInformation(const ProcessSerialNumber* psn, ProcessInfoRec* info);
OSErr GetFrontProcess(ProcessSerialNumber* psn);
OSErr GetCurrentProcess(ProcessSerialNumber* psn);
OSStatus GetProcessPID(const ProcessSerialNumber* psn, pid_t* pid);
OSStatus GetProcessForPID(pid_t pid, ProcessSerialNumber* psn);
