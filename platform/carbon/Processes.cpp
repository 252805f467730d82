#include "platform/carbon/Processes.h"

#include "platform/carbon/CarbonBackend.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// A serial number names a process by its pid; kCurrentProcess names this one.
bool pidOf(const ProcessSerialNumber* psn, pid_t* pid) {
    if (!psn || psn->highLongOfPSN != 0 || psn->lowLongOfPSN == kNoProcess) return false;
    *pid = psn->lowLongOfPSN == kCurrentProcess ? getpid() : pid_t(psn->lowLongOfPSN);
    return true;
}

}  // namespace

OSErr GetProcessInformation(const ProcessSerialNumber* psn, ProcessInfoRec* info) {
    pid_t pid = 0;
    if (!info) return OSErr(paramErr);
    if (!pidOf(psn, &pid)) return OSErr(procNotFound);
    auto process = CarbonBackend::current().process(pid);
    if (!process) return OSErr(procNotFound);
    if (info->processName) {
        size_t length = std::min<size_t>(process->name.size(), 255);
        info->processName[0] = static_cast<unsigned char>(length);
        std::memcpy(info->processName + 1, process->name.data(), length);
    }
    info->processNumber = {0, uint32_t(pid)};
    info->processType = 0x4150504C;       // 'APPL'
    info->processSignature = 0x3F3F3F3F;  // '????'
    info->processMode = 0;
    info->processLocation = nullptr;
    info->processSize = 0;
    info->processFreeMem = 0;
    info->processLauncher = {0, kNoProcess};
    info->processLaunchDate = 0;
    info->processActiveTime = 0;
    return OSErr(noErr);
}

OSErr GetFrontProcess(ProcessSerialNumber* psn) {
    if (!psn) return OSErr(paramErr);
    auto front = CarbonBackend::current().frontProcess();
    if (!front) return OSErr(procNotFound);
    *psn = {0, uint32_t(front->pid)};
    return OSErr(noErr);
}

OSErr GetCurrentProcess(ProcessSerialNumber* psn) {
    if (!psn) return OSErr(paramErr);
    *psn = {0, uint32_t(getpid())};
    return OSErr(noErr);
}

OSStatus GetProcessPID(const ProcessSerialNumber* psn, pid_t* pid) {
    if (!pid) return paramErr;
    if (!pidOf(psn, pid) || !CarbonBackend::current().process(*pid)) return procNotFound;
    return noErr;
}

OSStatus GetProcessForPID(pid_t pid, ProcessSerialNumber* psn) {
    if (!psn) return paramErr;
    if (!CarbonBackend::current().process(pid)) return procNotFound;
    *psn = {0, uint32_t(pid)};
    return noErr;
}
