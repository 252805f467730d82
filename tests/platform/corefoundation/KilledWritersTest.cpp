// Two processes synchronise different keys while a third kills one of them at random moments: the
// file stays a valid property list that holds every key a finished synchronise reported.
#include "platform/foundation/PropertyList.h"
#include "tests/platform/corefoundation/PreferencesFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <set>
#include <thread>

namespace {

// A forked process that sets and synchronises PREFIX<n>, PREFIX<n+1>, ... without end, and reports
// each key on a pipe once its synchronise has succeeded.
class Writer {
public:
    Writer(std::string prefix) : prefix_(std::move(prefix)) { start(); }
    ~Writer() { stop(); }

    void start() {
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            for (int n = next_;; ++n) {
                std::string key = prefix_ + std::to_string(n);
                CFPreferencesSetAppValue(key, Value(n), kDomain);
                if (!CFPreferencesAppSynchronize(kDomain)) _exit(1);
                key += '\n';
                if (write(fds[1], key.data(), key.size()) != ssize_t(key.size())) _exit(1);
            }
        }
        close(fds[1]);
        reports_ = fds[0];
    }
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
    // Killed at this moment, and started again after the last key it reported.
    void killAndRestart(std::set<std::string>& reported) {
        stop();
        collect(reported, true);
        close(reports_);
        start();
    }
    // What it reported so far (everything, once it is dead; at least one key when `waitForOne`).
    void collect(std::set<std::string>& reported, bool toTheEnd = false, bool waitForOne = false) {
        char chunk[4096];
        for (pollfd p{reports_, POLLIN, 0};
             toTheEnd || poll(&p, 1, waitForOne && buffered_.find('\n') == std::string::npos ? 30000 : 0) > 0;) {
            ssize_t n = read(reports_, chunk, sizeof chunk);
            if (n <= 0) break;
            buffered_.append(chunk, size_t(n));
        }
        for (size_t nl; (nl = buffered_.find('\n')) != std::string::npos; buffered_.erase(0, nl + 1)) {
            reported.insert(buffered_.substr(0, nl));
            next_ = std::max(next_, std::stoi(buffered_.substr(prefix_.size(), nl - prefix_.size())) + 1);
        }
    }

private:
    std::string prefix_;
    int next_ = 1;
    pid_t pid_ = 0;
    int reports_ = -1;
    std::string buffered_;
};

}  // namespace

TEST_F(Preferences, KilledWritersNeverDamageTheFileOrLoseAReportedKey) {
    std::set<std::string> reported;
    {
        Writer a("A"), b("B");
        std::mt19937 random(20261231);
        for (int round = 0; round < 300; ++round) {
            Writer& victim = random() % 2 ? a : b;
            victim.collect(reported, false, true);  // it got going again since it was last killed
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
            victim.killAndRestart(reported);
            // Every key reported before the file is read must be in it.
            a.collect(reported);
            b.collect(reported);
            if (!std::filesystem::exists(file)) continue;
            std::string error;
            auto contents = PropertyList::parse(readFile(file), &error);
            ASSERT_TRUE(contents && contents->isDictionary()) << "round " << round << ": " << error;
            for (const auto& key : reported) ASSERT_TRUE(contents->find(key)) << "round " << round << ": lost " << key;
        }
    }
    EXPECT_GE(reported.size(), 300u) << "every writer reported a synchronise before it was killed";

    set("After", Value(1));
    ASSERT_TRUE(CFPreferencesAppSynchronize(kDomain));
    for (auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path() << " was left behind";
}
