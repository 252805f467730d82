#pragma once
// The system log: clients, message templates and printf-style lines at a level. Every line goes to
// syslog; with QUORVA_LOG=<file> it is also appended to that file as "<level digit> <text>\n"
// (see SystemLog.h for the escaping). Text from outside belongs in a "%s" argument, never in
// the format. Thread-safe.
#include <cstdint>

struct AslClient;
struct AslMessage;
using aslclient = AslClient*;
using aslmsg = AslMessage*;

#define ASL_TYPE_MSG 0

#define ASL_LEVEL_EMERG 0
#define ASL_LEVEL_ALERT 1
#define ASL_LEVEL_CRIT 2
#define ASL_LEVEL_ERR 3
#define ASL_LEVEL_WARNING 4
#define ASL_LEVEL_NOTICE 5
#define ASL_LEVEL_INFO 6
#define ASL_LEVEL_DEBUG 7

// A filter is a mask with one bit per level: a line passes when its level's bit is set.
#define ASL_FILTER_MASK(level) (1 << (level))
#define ASL_FILTER_MASK_UPTO(level) ((1 << ((level) + 1)) - 1)

// No identity: the process name. The facility and options are kept for the record only. A new
// client passes every level.
aslclient asl_open(const char* ident, const char* facility, uint32_t opts);
void asl_close(aslclient client);
// Returns the previous filter.
int asl_set_filter(aslclient client, int filter);

aslmsg asl_new(uint32_t type);
void asl_free(aslmsg message);

// Logs one line at the level (clamped to 0...7) when the client's filter passes it; a null client
// passes every level. Returns 0, or -1 for a line that was filtered out or had no format.
int asl_log(aslclient client, aslmsg message, int level, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
