#include "platform/system/asl.h"

#include "platform/system/SystemLog.h"

#include <syslog.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct AslClient {
    std::string ident;
    std::string facility;
    uint32_t options = 0;
    std::atomic<int> filter{ASL_FILTER_MASK_UPTO(ASL_LEVEL_DEBUG)};
};

struct AslMessage {
    uint32_t type = ASL_TYPE_MSG;
};

aslclient asl_open(const char* ident, const char* facility, uint32_t opts) {
    auto client = std::make_unique<AslClient>();
    if (ident) client->ident = ident;
    if (facility) client->facility = facility;
    client->options = opts;
    // syslog keeps the identity pointer; the client holding the string lives until asl_close.
    if (!client->ident.empty()) openlog(client->ident.c_str(), LOG_PID, LOG_USER);
    return client.release();  // owned by the caller until asl_close
}

void asl_close(aslclient client) {
    if (client && !client->ident.empty()) closelog();
    std::unique_ptr<AslClient> owned(client);
}

int asl_set_filter(aslclient client, int filter) {
    if (!client) return 0;
    return client->filter.exchange(filter);
}

aslmsg asl_new(uint32_t type) {
    auto message = std::make_unique<AslMessage>();
    message->type = type;
    return message.release();  // owned by the caller until asl_free
}

void asl_free(aslmsg message) { std::unique_ptr<AslMessage> owned(message); }

int asl_log(aslclient client, aslmsg, int level, const char* format, ...) {
    if (!format) return -1;
    if (level < ASL_LEVEL_EMERG) level = ASL_LEVEL_EMERG;
    if (level > ASL_LEVEL_DEBUG) level = ASL_LEVEL_DEBUG;
    if (client && !(client->filter.load() & ASL_FILTER_MASK(level))) return -1;

    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text;
    if (length > 0) {
        std::vector<char> buffer(size_t(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        text.assign(buffer.data(), size_t(length));
    }
    va_end(args);
    platform::systemLog(level, text);
    return 0;
}
