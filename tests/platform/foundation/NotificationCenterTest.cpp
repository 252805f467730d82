/*
 * Exercises the shared notification centre through both ways of observing: an object with an
 * action string that is looked up in the class registry, and a block that is known afterwards by a
 * token. Posts deliver synchronously, so each test reads its log straight after posting. The tests
 * check which posts reach which observer, in what order, and what happens when observers go away
 * or change their class. They all use the one default centre, so each test removes the observers
 * it leaves alive; a block left behind would write to a log that no longer exists.
 */
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NSNotificationCenter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

class Listener : public NSObject {
public:
    // Binds the string "heard:" to the method, which is how a delivery finds it. More than one
    // test calls this, so the same class name may be registered repeatedly in one process.
    static void registerClass() {
        ClassBuilder<Listener>("NotificationCenterTestListener", "NSObject").action("heard:", &Listener::heard);
    }
    void heard(NSNotification* n) { log.push_back(n ? n->name() : "(none)"); }
    std::vector<std::string> log;
};

}  // namespace

TEST(NotificationCenter, FiltersByNameAndObject) {
    Listener::registerClass();
    auto* center = NSNotificationCenter::defaultCenter();
    auto byName = std::make_shared<Listener>();
    auto byObject = std::make_shared<Listener>();
    auto everything = std::make_shared<Listener>();
    // Only the addresses of these two matter here, as the object to filter on.
    NSObject sender, other;
    // A null object accepts any sender and an empty name accepts any name, so the three observers
    // filter by name alone, by sender alone and not at all.
    center->addObserver(byName.get(), "heard:", "QVModifierKeyPressed", nullptr);
    center->addObserver(byObject.get(), "heard:", std::nullopt, &sender);
    center->addObserver(everything.get(), "heard:", std::nullopt, nullptr);

    // Matches byName and everything; byObject is passed over because the sender is other. The next
    // post is the reverse: its name rules out byName, its sender admits byObject.
    center->postNotificationName("QVModifierKeyPressed", &other);
    center->postNotificationName("Else", &sender);
    EXPECT_EQ(byName->log, (std::vector<std::string>{"QVModifierKeyPressed"}));
    EXPECT_EQ(byObject->log, (std::vector<std::string>{"Else"}));
    EXPECT_EQ(everything->log, (std::vector<std::string>{"QVModifierKeyPressed", "Else"}));

    center->removeObserver(everything.get());
    byName.reset();  // gone without removing itself: skipped, not called
    // Nobody is left to hear this: everything was removed, byName is destroyed, and byObject wants
    // sender while this post has a null object. The log of everything therefore stays at 2.
    center->postNotificationName("QVModifierKeyPressed", nullptr);
    EXPECT_EQ(everything->log.size(), 2u);
    center->removeObserver(byObject.get());
}

TEST(NotificationCenter, DeliveryToleratesObserversChangingDuringIt) {
    auto* center = NSNotificationCenter::defaultCenter();
    std::vector<std::string> log;
    // Declared ahead of its observer because the first block captures it by reference; it is
    // filled in before anything is posted.
    std::shared_ptr<NSObject> second;
    auto first = center->addObserverForName("Ping", nullptr, [&](NSNotification*) {
        log.push_back("first");
        center->removeObserver(second.get());             // removed during the delivery
        center->postNotificationName("Pong", nullptr);    // a post from inside an observer
    });
    second = center->addObserverForName("Ping", nullptr, [&](NSNotification*) { log.push_back("second"); });
    auto pong = center->addObserverForName("Pong", nullptr, [&](NSNotification*) { log.push_back("pong"); });

    center->postNotificationName("Ping", nullptr);
    // "pong" is there because the nested post delivers before it returns. "second" is missing
    // although it was registered when "Ping" was posted, so a removal takes effect within the
    // delivery under way.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "pong"}));
    center->removeObserver(first.get());
    center->removeObserver(pong.get());
}

TEST(NotificationCenter, ObserverNotOwnedBySharedPtrLeavesTheCentreWhenDestroyed) {
    Listener::registerClass();
    auto* center = NSNotificationCenter::defaultCenter();
    auto staying = std::make_shared<Listener>();
    // A unique_ptr has no control block for a weak reference to watch, so the centre has to notice
    // this observer's end in another way than for one held by a shared_ptr.
    auto unowned = std::make_unique<Listener>();
    center->addObserver(staying.get(), "heard:", "Ping", nullptr);
    center->addObserver(unowned.get(), "heard:", "Ping", nullptr);
    center->postNotificationName("Ping", nullptr);
    EXPECT_EQ(unowned->log.size(), 1u);

    unowned.reset();  // never removed: a later delivery to it would touch freed memory
    center->postNotificationName("Ping", nullptr);
    // One entry from each post: the destroyed neighbour does not stop delivery to the observer
    // that remains.
    EXPECT_EQ(staying->log.size(), 2u);
    center->removeObserver(staying.get());
}

namespace {

// Its two handlers log different words, so the log shows which of them "heard:" was bound to at
// each post.
class Relisted : public NSObject {
public:
    void first(NSNotification*) { log.push_back("first"); }
    void second(NSNotification*) { log.push_back("second"); }
    std::vector<std::string> log;
};

}  // namespace

// A delivery follows the registry as it is at the post, not as it was at addObserver.
TEST(NotificationCenter, DeliveryFollowsTheClassAsRegisteredAtThePost) {
    auto* center = NSNotificationCenter::defaultCenter();
    auto early = std::make_shared<Relisted>();
    center->addObserver(early.get(), "heard:", "Relisted", nullptr);  // before its class has the action
    ClassBuilder<Relisted>("NotificationCenterTestRelisted", "NSObject").action("heard:", &Relisted::first);
    auto late = std::make_shared<Relisted>();
    center->addObserver(late.get(), "heard:", "Relisted", nullptr);
    center->postNotificationName("Relisted", nullptr);
    // Registers the same class name again with "heard:" bound to the other method. The observers
    // are not added again, yet the next post must reach second on both.
    ClassBuilder<Relisted>("NotificationCenterTestRelisted", "NSObject").action("heard:", &Relisted::second);
    center->postNotificationName("Relisted", nullptr);
    EXPECT_EQ(early->log, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(late->log, (std::vector<std::string>{"first", "second"}));
    center->removeObserver(early.get());
    center->removeObserver(late.get());
}

// Observers of one name and of every name are called in the order they registered, whichever
// names the post and the removals touch.
TEST(NotificationCenter, DeliversInTheOrderOfRegistrationAcrossNames) {
    auto* center = NSNotificationCenter::defaultCenter();
    std::vector<std::string> log;
    // The name is copied into the block because the parameter is gone once observe returns; log is
    // captured by reference and outlives the tokens' registrations.
    auto observe = [&](std::optional<std::string> name, std::string who) {
        return center->addObserverForName(name, nullptr, [&log, who](NSNotification*) { log.push_back(who); });
    };
    auto anyFirst = observe(std::nullopt, "any1");
    auto pingFirst = observe("Ping", "ping1");
    auto anySecond = observe(std::nullopt, "any2");
    auto pong = observe("Pong", "pong");
    auto pingSecond = observe("Ping", "ping2");
    struct Case {
        const char* name;
        std::vector<std::string> heard;
    };
    // Clears the log before each post, so an expectation covers that post alone.
    auto check = [&](const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            log.clear();
            center->postNotificationName(c.name, nullptr);
            EXPECT_EQ(log, c.heard) << c.name;
        }
    };
    // Registration order is any1, ping1, any2, pong, ping2. Leaving out pong gives the list for
    // "Ping"; "Else" has no observer of its own and reaches just the two that take every name.
    check({{"Ping", {"any1", "ping1", "any2", "ping2"}}, {"Pong", {"any1", "any2", "pong"}}, {"Else", {"any1", "any2"}}});
    center->removeObserver(anySecond.get());
    center->removeObserver(pingFirst.get());
    check({{"Ping", {"any1", "ping2"}}, {"Pong", {"any1", "pong"}}, {"Else", {"any1"}}});
    // Later observers go to the end and do not fill the places of removed ones: "Ping" now gives
    // any1, ping2, any3, ping3.
    auto anyThird = observe(std::nullopt, "any3");
    auto pingThird = observe("Ping", "ping3");
    check({{"Ping", {"any1", "ping2", "any3", "ping3"}}, {"Pong", {"any1", "pong", "any3"}}});
    for (auto* token : {anyFirst.get(), pong.get(), pingSecond.get(), anyThird.get(), pingThird.get()})
        center->removeObserver(token);
}
