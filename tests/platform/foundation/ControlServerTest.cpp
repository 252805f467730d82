// The control socket against peers that hold connections, a process out of descriptors, another
// user, and the sockets that killed processes leave behind.
#include "platform/foundation/ControlClient.h"
#include "platform/foundation/ControlServer.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <set>

namespace {

using nlohmann::json;

// Connects without sending anything; -1 when the connection could not be made.
int connectTo(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whether the server has closed its end (the peer reads end of file).
bool closedByServer(int fd) {
    char byte;
    return recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

// A request from another thread, answered while the main run loop serves the socket.
std::optional<json> ping(const std::string& socket) {
    auto answer = std::async(std::launch::async, [&] { return ControlClient::request(socket, {{"command", "ping"}}, 10); });
    RunLoop::main().runUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 15);
    return answer.get();
}

class ControlSocket : public testing::Test {
protected:
    TempDir dir;
    std::string socket = dir.file(std::to_string(getpid()) + ".sock");
    void SetUp() override { ASSERT_TRUE(ControlServer::shared().start(socket)); }
};

TEST_F(ControlSocket, IdlePeersNeitherCrowdOutOneThatAsksNorStayForever) {
    std::vector<int> idle;
    for (int i = 0; i < 300; ++i) {
        int fd = connectTo(socket);
        ASSERT_GE(fd, 0);
        idle.push_back(fd);
        RunLoop::main().runOnce(0);
    }
    RunLoop::main().runUntil([] { return false; }, 0.2);
    size_t stillOpen = std::count_if(idle.begin(), idle.end(), [](int fd) { return !closedByServer(fd); });
    EXPECT_LE(stillOpen, ControlServer::kMaximumConnections) << "the oldest went for the newer";
    EXPECT_TRUE(closedByServer(idle.front()));

    auto answer = ping(socket);
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["pid"], getpid());

    // The rest are given up once they have said nothing for the idle time.
    EXPECT_TRUE(RunLoop::main().runUntil(
        [&] { return std::all_of(idle.begin(), idle.end(), closedByServer); }, ControlServer::kIdleSeconds + 5));
    for (int fd : idle) close(fd);
}

TEST_F(ControlSocket, OutOfDescriptorsTheServerTurnsPeersAwayWithoutSpinningAndRecovers) {
    testing::internal::CaptureStderr();  // (its file needs a descriptor too)
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    std::vector<int> held;
    // Descriptors this process can still open: few, so that the peers' ends exhaust them.
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held.push_back(fd);
    rlimit tight{rlim_t(held.back() + 1), limit.rlim_max};
    for (int i = 0; i < 12 && !held.empty(); ++i) {
        close(held.back());
        held.pop_back();
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);

    std::vector<int> peers;
    for (int i = 0; i < 40; ++i) {
        int fd = connectTo(socket);  // the peer's end counts against this process too
        if (fd >= 0) peers.push_back(fd);
        RunLoop::main().runOnce(0);
    }
    RunLoop::main().runUntil([] { return false; }, 0.3);
    EXPECT_FALSE(RunLoop::main().runOnce(0.3)) << "nothing is left pending that would spin the loop";

    for (int fd : peers) close(fd);
    for (int fd : held) close(fd);
    setrlimit(RLIMIT_NOFILE, &limit);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("out of file descriptors"), std::string::npos) << log;
    auto answer = ping(socket);
    ASSERT_TRUE(answer) << "served again once descriptors are free";
    EXPECT_EQ((*answer)["ok"], true);
}

TEST_F(ControlSocket, APeerOfAnotherUserIsRefused) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to be another user";
    chmod(dir.path().c_str(), 0755);
    chmod(socket.c_str(), 0666);  // so that the server's own check is what refuses
    testing::internal::CaptureStderr();
    pid_t child = fork();
    if (child == 0) {
        if (setuid(65534) != 0) _exit(2);
        int fd = connectTo(socket);
        if (fd < 0) _exit(3);
        const char request[] = "{\"command\": \"ping\"}\n";
        // The server may close before the request is written: that is a refusal too, not a SIGPIPE.
        if (send(fd, request, sizeof request - 1, MSG_NOSIGNAL) < 0) _exit(errno == EPIPE || errno == ECONNRESET ? 0 : 4);
        char byte;
        _exit(read(fd, &byte, 1) <= 0 ? 0 : 1);  // closed without an answer
    }
    int status = -1;
    RunLoop::main().runUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, 10);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("refused a control connection from uid 65534"), std::string::npos) << log;
}

}  // namespace

TEST(ControlSocketStart, RemovesTheSocketsOfProcessesThatAreGoneAndOnlyThose) {
    TempDir dir;
    auto leftSocket = [&](const std::string& name) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, dir.file(name).c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(fd);  // nobody answers on it any more
    };
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    leftSocket(std::to_string(gone) + ".sock");               // killed: removed
    leftSocket(std::to_string(getppid()) + ".sock");          // its process still runs: kept
    leftSocket("quorva-settings.sock");                       // not named after a process: kept
    writeFile(dir.file(std::to_string(gone + 1) + ".sock"), "");  // no socket: kept

    ASSERT_TRUE(ControlServer::shared().start(dir.file(std::to_string(getpid()) + ".sock")));
    std::set<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(dir.path())) names.insert(entry.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{std::to_string(getppid()) + ".sock", "quorva-settings.sock",
                                            std::to_string(gone + 1) + ".sock", std::to_string(getpid()) + ".sock"}));
}

TEST(ControlClientPeer, ASocketServedByAnotherUserIsToldNothing) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to be another user";
    TempDir dir;
    chmod(dir.path().c_str(), 0777);
    std::string path = dir.file("squatted.sock");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t squatter = fork();
    if (squatter == 0) {
        if (setuid(65534) != 0) _exit(2);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) _exit(3);
        chmod(path.c_str(), 0666);
        if (write(ready[1], "r", 1) != 1) _exit(4);
        int peer = accept(fd, nullptr, nullptr);
        char request[256];
        _exit(peer >= 0 && read(peer, request, sizeof request) > 0 ? 5 : 0);  // 5: it heard the request
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    std::string error;
    EXPECT_FALSE(ControlClient::request(path, {{"command", "showPane"}, {"pane", "secret"}}, 2, &error));
    EXPECT_NE(error.find("served by uid 65534"), std::string::npos) << error;
    int status = -1;
    waitpid(squatter, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the squatter heard the request";
}
