/*
 * Posts notifications through the default distributed centre and checks what comes back to this
 * process, and what reaches a second one, over a session bus that each test starts for itself. A
 * Recorder collects deliveries in this process while the main run loop turns. A Listener reads the
 * lines that a quorva-notify child prints, and notify and dbusSend post from outside. Tests that
 * need a bus create the PrivateBus before the Recorder or Listener, so that the centre finds the
 * bus when they first use it. The remaining tests cover delivery without a bus, losing and
 * regaining it, malformed signals and a poster that exits at once.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSDistributedNotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateBus.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A copy of one notification, kept so that a test can inspect it after the observer has returned.
// An absent object or userInfo is nullopt, which stays distinct from an empty string or an empty
// dictionary.
struct Received {
    std::string name;
    std::optional<std::string> object;
    std::optional<Value::Dictionary> userInfo;
};

// Records what reaches an observer of the default distributed centre in this process.
class Recorder {
public:
    // A nullopt name or object leaves that filter open. The observer captures this, so a Recorder
    // must stay at its address until its destructor has removed the observer.
    explicit Recorder(std::optional<std::string> name = std::nullopt, std::optional<std::string> object = std::nullopt)
        : token_(center()->addObserverForName(std::move(name), std::move(object), [this](NSNotification* n) {
              // userInfo() is a pointer that is null when the post carried none, so it is tested
              // before its dictionary is copied.
              got.push_back({n->name(), n->objectName(),
                             n->userInfo() ? std::optional(*n->userInfo()) : std::nullopt});
          })) {}
    ~Recorder() { center()->removeObserver(token_.get()); }

    static NSDistributedNotificationCenter* center() { return NSDistributedNotificationCenter::defaultCenter(); }
    // Turns the main run loop until at least count notifications have arrived, and returns false
    // if 10 seconds pass first. It stops as soon as the count is reached, so a test that wants an
    // exact number must also check got.size().
    bool waitFor(size_t count) {
        return RunLoop::main().runUntil([&] { return got.size() >= count; }, 10);
    }
    // Declared before token_ so that it is constructed before the observer that appends to it is
    // registered.
    std::vector<Received> got;

private:
    std::shared_ptr<NSObject> token_;
};

// Runs quorva-notify with these arguments and returns its result, so the program has ended by the
// time the caller goes on.
ProgramResult notify(std::vector<std::string> args) {
    args.insert(args.begin(), programPath("quorva-notify"));
    return runProgram(args);
}

// Emits the signal with arbitrary arguments in dbus-send's type:value notation, bypassing the
// centre's own encoding. A well-formed signal has a string name, a string object and a dictionary,
// in that order.
ProgramResult dbusSend(std::vector<std::string> args) {
    std::vector<std::string> argv = {"dbus-send", "--session", "--type=signal", "/com/quorva/DistributedNotifications",
                                     "com.quorva.DistributedNotifications.Posted"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv);
}

TEST(DistributedNotifications, WithoutABusDeliveryStaysInThisProcessOnTheRunLoop) {
    testing::internal::CaptureStderr();
    Recorder all;
    // Matches only the second post, while the unfiltered recorder gets both.
    Recorder byObject("com.quorva.test.local", "the-object");
    Recorder::center()->postNotificationName("com.quorva.test.local", std::nullopt, Value::Dictionary{{"value", 2}});
    Recorder::center()->postNotificationName("com.quorva.test.local", "the-object");
    std::string log = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(Recorder::center()->isUsingSessionBus());
    // Two posts without a bus give one log line between them.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("no session bus"), std::string::npos) << log;
    EXPECT_TRUE(all.got.empty()) << "observers run on the run loop, not inside the post";
    // The posts were only queued so far; turning the loop is what delivers them, in the order they
    // were made.
    ASSERT_TRUE(all.waitFor(2));
    EXPECT_EQ(all.got[0].userInfo, (Value::Dictionary{{"value", 2}}));
    EXPECT_EQ(all.got[0].object, std::nullopt);
    EXPECT_EQ(all.got[1].object, "the-object");
    EXPECT_EQ(all.got[1].userInfo, std::nullopt);
    ASSERT_EQ(byObject.got.size(), 1u);
    EXPECT_EQ(byObject.got[0].object, "the-object");
}

TEST(DistributedNotifications, OwnPostsComeBackFromTheBusWithEveryValueType) {
    PrivateBus bus;
    Recorder recorder("com.quorva.test.types");
    ASSERT_TRUE(Recorder::center()->isUsingSessionBus());
    Value::Dictionary userInfo{
        {"integer", Value(-5)},
        {"real", Value(0.25)},
        {"boolean", Value(true)},
        {"string", Value("grüße")},
        {"data", Value(Value::Data{0, 1, 255})},
        {"array", Value(Value::Array{Value(1), Value("two")})},
        {"dictionary", Value(Value::Dictionary{{"inner", Value(Value::Dictionary{{"deep", Value(3)}})}})},
        {"date", Value(Value::Date{123.5})},
    };
    // Posted first, under a name the recorder does not observe. The bus keeps one sender's order,
    // so if the name filter let it through, it would already be in got when the awaited one
    // arrives, and the final size check would see 2.
    Recorder::center()->postNotificationName("com.quorva.test.other", std::nullopt);
    Recorder::center()->postNotificationName("com.quorva.test.types", "sender", userInfo);
    ASSERT_TRUE(recorder.waitFor(1));
    // Apart from the date, every value must come back with its type unchanged; the date returns as
    // the plain real 123.5.
    Value::Dictionary expected = userInfo;
    expected["date"] = Value(123.5);  // dates travel as seconds since 2001-01-01
    EXPECT_EQ(recorder.got[0].object, "sender");
    EXPECT_EQ(recorder.got[0].userInfo, expected);
    EXPECT_EQ(recorder.got.size(), 1u);
}

// A global because a signal handler has no other way to get the pid. Only the forked poster sets
// it, before it installs the handler; while it is 0, kill would signal the caller's whole process
// group.
pid_t stoppedBus = 0;
void resumeTheBus(int) { kill(stoppedBus, SIGCONT); }

// The bus used to lose what a poster had sent but the bus not yet read when the poster ended (of
// 10,000 posts 8,212 to 9,177 arrived): the copies of its own posts that the bus was writing back
// to it failed once it was gone, and the bus dropped the connection with what was still unread.
// Here the poster stops the bus, posts, wakes the bus and ends at once; a poster that waits for
// the bus to take each post is woken by an alarm instead. Every post that returned must arrive.
TEST(DistributedNotifications, EveryPostOfAProcessThatEndsAtOnceArrives) {
    // The first 3000 posts go to a bus that is reading, the last 1000 to one that is stopped, so
    // those must outlive the poster in socket buffers.
    const int running = 3000, stopped = 1000;
    int toPoster[2];
    ASSERT_EQ(pipe(toPoster), 0);
    pid_t poster = fork();  // before this process has any thread or bus connection of its own
    if (poster == 0) {
        char address[512] = {};
        // The pid has a fixed size, so the first read takes exactly that and leaves the address
        // for the second. The buffer starts zeroed and one byte is held back, so the address ends
        // in a null.
        if (read(toPoster[0], &stoppedBus, sizeof stoppedBus) != sizeof stoppedBus ||
            read(toPoster[0], address, sizeof address - 1) <= 0)
            _exit(2);
        // Must come before the first defaultCenter() in this process, since the fork happened
        // before the private bus existed and the inherited environment does not name it.
        setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
        auto* center = NSDistributedNotificationCenter::defaultCenter();
        auto post = [&](int i) {
            center->postNotificationName("com.quorva.test.burst", std::nullopt, Value::Dictionary{{"i", i}});
        };
        for (int i = 0; i < running; ++i) post(i);
        // Installed before the bus is stopped. If a post blocks because the stopped bus no longer
        // drains its socket, the alarm wakes the bus after 2 seconds and the post can finish.
        signal(SIGALRM, resumeTheBus);
        kill(stoppedBus, SIGSTOP);
        alarm(2);
        for (int i = running; i < running + stopped; ++i) post(i);
        kill(stoppedBus, SIGCONT);
        // An exit status of 0 also tells the parent that the poster was still on the bus after its
        // last post, so local delivery cannot pass for success.
        _exit(center->isUsingSessionBus() ? 0 : 1);  // at once: no flush, no destructor
    }
    PrivateBus bus;
    // Subscribed before the poster receives the address, so that no post can precede the observer.
    Recorder recorder("com.quorva.test.burst");
    ASSERT_TRUE(Recorder::center()->isUsingSessionBus());
    pid_t daemon = bus.daemonPid();
    std::string address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_EQ(write(toPoster[1], &daemon, sizeof daemon), ssize_t(sizeof daemon));
    ASSERT_EQ(write(toPoster[1], address.data(), address.size()), ssize_t(address.size()));
    int status = -1;
    ASSERT_EQ(waitpid(poster, &status, 0), poster);
    // A poster that died between stopping and waking the bus would leave it stopped; continuing a
    // running process does no harm.
    kill(daemon, SIGCONT);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The result is ignored on purpose: the size check below reports how many arrived, and it also
    // catches duplicates.
    recorder.waitFor(running + stopped);
    ASSERT_EQ(recorder.got.size(), size_t(running + stopped));
    for (int i = 0; i < running + stopped; ++i)
        ASSERT_EQ(recorder.got[i].userInfo, (Value::Dictionary{{"i", i}})) << "in order";
}

TEST(DistributedNotifications, PostOfAnotherProcessReachesThisObserver) {
    // The arguments after the name have the form key=type:value, so value=int:2 must arrive as the
    // integer 2 and on=bool:1 as true, not as 1.
    PrivateBus bus;
    Recorder recorder("com.quorva.quorprefs.gototab");
    ASSERT_EQ(notify({"post", "com.quorva.quorprefs.gototab", "value=int:2", "label=str:a b", "ratio=float:0.5",
                      "on=bool:1"})
                  .status,
              0);
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.got[0].object, std::nullopt);
    EXPECT_EQ(recorder.got[0].userInfo,
              (Value::Dictionary{{"value", 2}, {"label", "a b"}, {"ratio", 0.5}, {"on", true}}));
}

// A listener in another process that this test can wait for.
class Listener {
public:
    // Makes up to 100 attempts of 0.1 seconds each, about 10 seconds in all. Any printed line
    // proves the subscription, so it is read and dropped.
    Listener() : process_({programPath("quorva-notify"), "listen"}) {
        // The listener subscribes after it starts; ping until it shows it hears us.
        for (int attempt = 0; attempt < 100; ++attempt) {
            Recorder::center()->postNotificationName("com.quorva.test.ping", std::nullopt);
            if (auto line = process_.readLine(0.1)) return;
        }
        ADD_FAILURE() << "quorva-notify listen never printed a notification";
    }
    // The next line for the name, as JSON; pings are skipped.
    nlohmann::json next(const std::string& name) {
        // Several pings may have been queued before the first was printed, so lines with other
        // names are expected here. A line that is not JSON parses to a discarded value instead of
        // throwing, and is skipped too. If no line comes within 10 seconds the result is JSON
        // null, which matches no expected notification.
        while (auto line = process_.readLine(10)) {
            auto json = nlohmann::json::parse(*line, nullptr, false);
            if (json.is_object() && json["name"] == name) return json;
        }
        return nullptr;
    }
    bool isRunning() { return process_.isRunning(); }

private:
    ChildProcess process_;
};

TEST(DistributedNotifications, ObserverInAnotherProcessGetsUserInfoIntact) {
    PrivateBus bus;
    Listener listener;
    // 0x20000 is 131072 in the JSON below. The list mixes a real and a boolean to show that
    // elements keep their own types.
    Recorder::center()->postNotificationName(
        "com.quorva.test.state", "obj",
        Value::Dictionary{{"state", Value(0x20000)}, {"list", Value(Value::Array{Value(1.5), Value(false)})}});
    auto line = listener.next("com.quorva.test.state");
    EXPECT_EQ(line, nlohmann::json::parse(R"({"name":"com.quorva.test.state","object":"obj",
                                              "userInfo":{"list":[1.5,false],"state":131072}})"));
    // A missing object and a missing userInfo are both printed as null, not left out.
    Recorder::center()->postNotificationName("com.quorva.test.bare", std::nullopt);
    EXPECT_EQ(listener.next("com.quorva.test.bare"),
              nlohmann::json::parse(R"({"name":"com.quorva.test.bare","object":null,"userInfo":null})"));
}

TEST(DistributedNotifications, EveryBusIntegerTypeArrivesAsAnInteger) {
    PrivateBus bus;
    // No filter, because each signal uses its integer type as its name, which tells a failure
    // apart by type.
    Recorder recorder;
    const char* types[] = {"byte", "int16", "uint16", "int32", "uint32", "int64", "uint64"};
    // For int16 the last argument becomes dict:string:int16:value,2. Each dbus-send has ended
    // before the next starts, so arrivals are compared with types by index.
    for (const char* type : types)
        ASSERT_EQ(dbusSend({std::string("string:") + type, "string:", std::string("dict:string:") + type + ":value,2"})
                      .status,
                  0);
    ASSERT_TRUE(recorder.waitFor(std::size(types)));
    for (size_t i = 0; i < std::size(types); ++i) {
        EXPECT_EQ(recorder.got[i].name, types[i]);
        EXPECT_EQ(recorder.got[i].userInfo, (Value::Dictionary{{"value", 2}})) << types[i];
    }
}

// Wraps the integer 1 in the given number of dictionaries: nested(2) is {"d": {"d": 1}}, and
// nested(0) is just 1.
Value nested(int levels) {
    Value deep(1);
    for (int i = 0; i < levels; ++i) deep = Value(Value::Dictionary{{"d", deep}});
    return deep;
}

TEST(DistributedNotifications, MalformedSignalsAreDroppedWithARateLimitedLogLine) {
    PrivateBus bus;
    Listener listener;
    Recorder good("com.quorva.test.good");
    auto* center = Recorder::center();
    // Each bad signal is followed by a good one from the same kind of sender, which the bus delivers
    // after it; when the good one has arrived, the bad one has been dealt with.
    auto fromOutside = [](std::vector<std::string> bad) {
        // Captures the arguments by value, because the returned function runs after the parameter
        // is gone.
        return [bad](int n) {
            dbusSend(bad);
            dbusSend({"string:com.quorva.test.good", "string:", "dict:string:int32:n," + std::to_string(n)});
        };
    };
    // These go through the centre's own post with an acceptable name, so only the userInfo can be
    // the reason to drop them.
    auto fromHere = [center](Value::Dictionary bad) {
        return [center, bad](int n) {
            center->postNotificationName("com.quorva.test.good", std::nullopt, bad);
            center->postNotificationName("com.quorva.test.good", std::nullopt, Value::Dictionary{{"n", n}});
        };
    };
    struct Case {
        std::function<void(int)> send;
        const char* reason;
    };
    // Each case differs from a good signal in what its reason names. The deep one has 20
    // dictionaries inside the userInfo itself, and the big one a string of 2 << 20, or 2097152,
    // bytes.
    const Case cases[] = {
        {fromOutside({"string:bad"}), "wrong signature (s)"},
        {fromOutside({"string:com.quorva.test.good", "string:", "int32:1"}), "wrong signature (ssi)"},
        {fromOutside({"string:com.quorva.test.good", "string:", "dict:string:objpath:k,/x"}), "unsupported type 'o'"},
        {fromOutside({"string:", "string:", "dict:string:int32:k,1"}), "no name"},
        {fromHere({{"deep", nested(20)}}), "nested too deeply"},
        {fromHere({{"big", Value(std::string(2 << 20, 'x'))}}), "payload too large"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].reason);
        Clock::shared().advance(10);  // past the quiet interval of the last report
        testing::internal::CaptureStderr();
        cases[i].send(int(i));
        // Case i adds exactly one good notification, so i + 1 are expected in total and the new
        // one is got[i]. A bad one that slipped through would take that place and fail the
        // userInfo comparison.
        ASSERT_TRUE(good.waitFor(i + 1));
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(good.got[i].userInfo, (Value::Dictionary{{"n", int(i)}})) << "only the good one arrives";
        EXPECT_NE(log.find(cases[i].reason), std::string::npos) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    }

    // The clock has not been advanced since the last case was reported, so these three fall in its
    // quiet interval and are only counted.
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) cases[0].send(100 + i);
    // Waiting here makes sure all three were counted before the clock moves; one handled after the
    // advance would be reported itself and change the count.
    ASSERT_TRUE(good.waitFor(std::size(cases) + 3));
    Clock::shared().advance(10);
    cases[0].send(200);
    ASSERT_TRUE(good.waitFor(std::size(cases) + 4));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << "a burst is reported once, later:\n" << log;
    EXPECT_NE(log.find("(3 more since the last report)"), std::string::npos) << log;

    // The first notification of this name that the other process printed must be the good one of
    // case 0.
    EXPECT_EQ(listener.next("com.quorva.test.good")["userInfo"], nlohmann::json::parse(R"({"n":0})"));
    EXPECT_TRUE(listener.isRunning()) << "the observer in another process lives on";
}

TEST(DistributedNotifications, SurvivesTheBusGoingAwayAndReconnectsWhenItReturns) {
    PrivateBus bus;
    Recorder recorder("com.quorva.test.after");
    ASSERT_TRUE(Recorder::center()->isUsingSessionBus());
    testing::internal::CaptureStderr();
    bus.stop();
    // The loss is noticed while the run loop turns, so the post below is made only once the centre
    // has given up the bus.
    EXPECT_TRUE(RunLoop::main().runUntil([] { return !Recorder::center()->isUsingSessionBus(); }, 10));
    Recorder::center()->postNotificationName("com.quorva.test.after", "while-away");
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.got[0].object, "while-away");

    bus.start();
    // One second on the shared clock is enough for the centre to try again, without a turn of the
    // run loop in between.
    Clock::shared().advance(1);
    EXPECT_TRUE(Recorder::center()->isUsingSessionBus());
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("lost the session bus"), std::string::npos) << log;
    EXPECT_NE(log.find("reconnected"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;

    // Only a subscription on the new connection can deliver this post, so it shows that the
    // existing observer survived the reconnect.
    ASSERT_EQ(notify({"post", "com.quorva.test.after", "--object", "from-outside"}).status, 0);
    ASSERT_TRUE(recorder.waitFor(2));
    EXPECT_EQ(recorder.got[1].object, "from-outside");
}

}  // namespace
