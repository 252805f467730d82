#include "tests/support/UinputRecorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <ostream>
#include <stdexcept>

UinputRecorder::UinputRecorder() {
    if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("UinputRecorder: no pipe");
}

UinputRecorder::~UinputRecorder() {
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void UinputRecorder::record(const Call& call) {
    ssize_t written = ::write(pipe_[1], &call, sizeof call);
    (void)written;  // a full pipe loses the record, and the test sees it missing
}

int UinputRecorder::open(const char*, int flags) {
    Call call;
    call.kind = Call::Open;
    call.argument = uintptr_t(flags);
    record(call);
    if (openError) {
        errno = openError;
        return -1;
    }
    return kDeviceFd;
}

int UinputRecorder::ioctl(int, unsigned long request, uintptr_t argument) {
    Call call;
    call.kind = Call::Ioctl;
    call.request = request;
    call.argument = argument;
    if (request == UI_DEV_SETUP) call.setup = *reinterpret_cast<const uinput_setup*>(argument);
    record(call);
    if (request == refusedRequest) {
        errno = EINVAL;
        return -1;
    }
    return 0;
}

ssize_t UinputRecorder::write(int, const void* data, size_t size) {
    if (refuseWrites) {
        errno = EIO;
        return -1;
    }
    const auto* events = static_cast<const input_event*>(data);
    for (size_t i = 0; i < size / sizeof(input_event); ++i) {
        Call call;
        call.kind = Call::Write;
        call.event = events[i];
        record(call);
    }
    return ssize_t(size);
}

int UinputRecorder::close(int) {
    Call call;
    call.kind = Call::Close;
    record(call);
    return 0;
}

std::vector<UinputRecorder::Call> UinputRecorder::calls() {
    std::vector<Call> out;
    Call call;
    while (::read(pipe_[0], &call, sizeof call) == ssize_t(sizeof call)) out.push_back(call);
    return out;
}

std::vector<UinputRecorder::Event> UinputRecorder::events() {
    std::vector<Event> out;
    for (const Call& call : calls())
        if (call.kind == Call::Write) out.push_back({call.event.type, call.event.code, call.event.value});
    return out;
}

void PrintTo(const UinputRecorder::Event& event, std::ostream* out) {
#define QUORVA_KEY_NAME(code) {code, #code}
    static const std::map<uint16_t, const char*> names{
        QUORVA_KEY_NAME(KEY_A),           QUORVA_KEY_NAME(KEY_Q),          QUORVA_KEY_NAME(KEY_LEFTSHIFT),
        QUORVA_KEY_NAME(KEY_RIGHTSHIFT),  QUORVA_KEY_NAME(KEY_LEFTCTRL),   QUORVA_KEY_NAME(KEY_RIGHTCTRL),
        QUORVA_KEY_NAME(KEY_LEFTALT),     QUORVA_KEY_NAME(KEY_RIGHTALT),   QUORVA_KEY_NAME(KEY_LEFTMETA),
        QUORVA_KEY_NAME(KEY_RIGHTMETA),   QUORVA_KEY_NAME(KEY_PLAYPAUSE),  QUORVA_KEY_NAME(KEY_NEXTSONG),
        QUORVA_KEY_NAME(KEY_EJECTCD),     QUORVA_KEY_NAME(KEY_VOLUMEUP),   QUORVA_KEY_NAME(KEY_VOLUMEDOWN),
        QUORVA_KEY_NAME(KEY_MUTE),        QUORVA_KEY_NAME(KEY_BRIGHTNESSUP), QUORVA_KEY_NAME(KEY_BRIGHTNESSDOWN),
        QUORVA_KEY_NAME(KEY_KBDILLUMUP),  QUORVA_KEY_NAME(KEY_KBDILLUMDOWN),
    };
#undef QUORVA_KEY_NAME
    if (event.type == EV_SYN && event.code == SYN_REPORT && event.value == 0) {
        *out << "SYN";
        return;
    }
    if (event.type != EV_KEY) {
        *out << "type " << event.type << " code " << event.code << " " << event.value;
        return;
    }
    auto name = names.find(event.code);
    if (name != names.end()) *out << name->second << " " << event.value;
    else *out << "key " << event.code << " " << event.value;
}

std::vector<UinputRecorder::Event> keyEvents(std::initializer_list<std::pair<uint16_t, int32_t>> keys) {
    std::vector<UinputRecorder::Event> out;
    for (auto [code, value] : keys) {
        out.push_back({EV_KEY, code, value});
        out.push_back({EV_SYN, SYN_REPORT, 0});
    }
    return out;
}
