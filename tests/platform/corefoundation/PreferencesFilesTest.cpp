// The settings file as other programs and accidents leave it: written by another property-list
// implementation, replaced by something that is no file, filled to its limit, left with temporaries.
#include "platform/foundation/PropertyList.h"
#include "tests/platform/corefoundation/PreferencesFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

// Python's plistlib, an implementation independent of ours, as the other program.
const char* const kForeignValues = R"(
import datetime, plistlib, sys
path, fmt, step = sys.argv[1], sys.argv[2], sys.argv[3]
foreign = {"Date2100": datetime.datetime(2100, 1, 1, 12, 0, 0), "Date1900": datetime.datetime(1900, 6, 1),
           "U64": 2**64 - 1, "Big": 2**63, "Neg": -5, "Data": b"\x00\x01\xff", "Real": 0.1,
           "Nested": {"l": [1, 2.5, True, "\u00e9\u2603"], "empty": {}}}
if fmt == "binary":
    foreign.update({"Uid": plistlib.UID(3), "Nul": "a\x00b", "k\x00ey": 1})
if step == "write":
    open(path, "wb").write(plistlib.dumps(foreign, fmt=plistlib.FMT_BINARY if fmt == "binary" else plistlib.FMT_XML))
else:
    raw = open(path, "rb").read()
    back = plistlib.loads(raw)
    print("binary" if raw.startswith(b"bplist00") else "xml")
    print(",".join(sorted(k for k, v in foreign.items() if back.get(k) != v)) or "-")
    print(back.get("Ours"))
)";

// With `-c` the script text stands in for a file, so `args` arrive as sys.argv[1] onwards: the
// path, the format and the step, in that order.
ProgramResult python(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"python3", "-c", kForeignValues};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv);
}

// Bare names, sorted because a directory iterator gives no fixed order, so that a test can compare
// the whole folder with a literal list.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Python writes a dictionary, our synchronise adds one key, and Python reads it all back. Some
// values sit at the edges, such as 2**64 - 1, which no signed 64-bit integer holds. Only the
// binary round adds a UID and strings with a NUL, which XML cannot carry.
TEST_F(Preferences, ValuesWrittenByAnotherProgramSurviveOurRewriteInTheirFormat) {
    for (std::string format : {"binary", "xml"}) {
        SCOPED_TRACE(format);
        std::filesystem::create_directories(folder);
        std::filesystem::remove(file);
        ASSERT_EQ(python({file, format, "write"}).status, 0);

        set("Ours", Value(1));
        ASSERT_TRUE(CFPreferencesAppSynchronize(kDomain));

        // The format goes in again because it decides which values the script expects. The script
        // prints the format it found, the keys that changed or "-", and our key, each on its own
        // line.
        auto check = python({file, format, "check"});
        ASSERT_EQ(check.status, 0) << check.err;
        EXPECT_EQ(check.out, format + "\n-\n1\n") << "format, changed foreign keys, our key";
    }
}

// With no file yet, synchronise creates an XML one, which cannot hold U+0001. The literal is split
// because "\x01b" would be read as the single character 0x1B.
TEST_F(Preferences, AValueTheFilesFormatCannotHoldIsRefusedAndTheRestWritten) {
    set("Control", Value("a\x01" "b"));
    set("Fine", Value(1));
    testing::internal::CaptureStderr();
    // False although "Fine" reaches the file: the result tells whether everything was written, not
    // whether anything was.
    EXPECT_FALSE(CFPreferencesAppSynchronize(kDomain));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("\"Control\""), std::string::npos) << log;
    EXPECT_NE(log.find("U+0001"), std::string::npos) << log;
    EXPECT_EQ(PropertyList::readFile(file), Value(Value::Dictionary{{"Fine", 1}}));
    EXPECT_FALSE(get("Control")) << "a refused change is not kept as if it were written";

    // A binary file holds it.
    writeFile(file, PropertyList::serialize(Value(Value::Dictionary{{"Fine", 1}}), PropertyList::Format::Binary).value());
    set("Control", Value("a\x01" "b"));
    // The file already there decides the format, so the value refused a moment ago now goes
    // through.
    ASSERT_TRUE(CFPreferencesAppSynchronize(kDomain));
    // Starts as the other format, so the check for Binary passes only if parse sets it.
    PropertyList::Format format = PropertyList::Format::XML;
    EXPECT_EQ(PropertyList::parse(readFile(file), nullptr, &format),
              Value(Value::Dictionary{{"Fine", 1}, {"Control", "a\x01" "b"}}));
    EXPECT_EQ(format, PropertyList::Format::Binary);
}

// One value of 9 MiB fits, but two come to 18 MiB and do not: the sum passes the limit, not either
// value alone.
TEST_F(Preferences, AWriteBeyondTheSizeEveryReaderAcceptsIsRefusedAndTheDomainStaysUsable) {
    const std::string nineMegabytes(9 * 1024 * 1024, 'x');
    set("First", Value(nineMegabytes));
    ASSERT_TRUE(CFPreferencesAppSynchronize(kDomain));
    const std::string before = readFile(file);

    set("Second", Value(nineMegabytes));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(CFPreferencesAppSynchronize(kDomain));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Second is refused"), std::string::npos) << log;
    EXPECT_EQ(readFile(file), before) << "the file stays as it was";
    EXPECT_FALSE(get("Second"));

    set("Small", Value(1));
    // Passes only if "Second" is no longer pending, since it would push this write over the limit
    // too.
    EXPECT_TRUE(CFPreferencesAppSynchronize(kDomain)) << "the domain is not stuck";
    EXPECT_EQ(defaults({"read", std::string(kDomain), "Small"}).out, "1\n");
}

// A plain open and read would hang on two of these: opening a FIFO waits for a writer, and
// /dev/zero has no end.
TEST_F(Preferences, WhatIsNoRegularFileGivesAClearErrorAtOnce) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "a FIFO, not a regular file"},
        {"a link to an endless device", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
         "a device, not a regular file"},
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }, "a folder, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own settings root, laid out like the fixture's, so `path` takes the
        // place of the fixture's `file` here.
        TempDir other;
        ScopedEnv otherConfig("XDG_CONFIG_HOME", other.path());
        std::string path = other.path() + "/quorva/preferences/" + std::string(kDomain) + ".plist";
        std::filesystem::create_directories(other.path() + "/quorva/preferences");
        c.make(path);

        testing::internal::CaptureStderr();
        EXPECT_FALSE(get("x"));
        set("x", Value(1));
        EXPECT_FALSE(CFPreferencesAppSynchronize(kDomain));
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;

        auto other_process = defaults({"read", std::string(kDomain), "x"});
        EXPECT_EQ(other_process.status, 1);
        EXPECT_NE(other_process.err.find(c.reason), std::string::npos) << other_process.err;
        // symlink_status looks at the link itself, so a link replaced by a regular file would be
        // noticed.
        EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path))) << "left in place";
    }
}

// The text breaks off inside the dictionary, so it does not parse. Without the lock the file may
// not be moved, so the reader has to say so and leave the bytes alone.
TEST_F(Preferences, ADamagedFileThatCannotBeMovedAsideIsReportedNotHidden) {
    std::filesystem::create_directories(folder);
    writeFile(file, "<plist><dict><key>x</key>");
    // The lock cannot be taken, as in a folder this user may not write.
    std::filesystem::create_directory(file + ".lock");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(get("x"));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("is damaged"), std::string::npos) << log;
    EXPECT_NE(log.find("could not be moved aside"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_EQ(readFile(file), "<plist><dict><key>x</key>");
}

TEST_F(Preferences, TemporariesLeftByKilledWritersGoAtTheNextSynchronise) {
    std::filesystem::create_directories(folder);
    for (const char* leftover : {".tmp-AbC123", ".tmp-zZ9yY8"}) writeFile(file + leftover, "<plist><dict>");
    const std::string otherDomains = folder + "/com.quorva.other.plist.tmp-AbC123";
    writeFile(otherDomains, "x");

    set("Key", Value(1));
    ASSERT_TRUE(CFPreferencesAppSynchronize(kDomain));
    // The lock file stays after a synchronise. The other domain's leftover has the same suffix as
    // one of ours, so only the name before ".tmp-" saves it.
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"com.quorva.other.plist.tmp-AbC123", std::string(kDomain) + ".plist",
                                                         std::string(kDomain) + ".plist.lock"}));
}
