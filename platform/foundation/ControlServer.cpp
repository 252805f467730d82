#include "platform/foundation/ControlServer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSProcessInfo.h"
#include "platform/foundation/RunLoop.h"
#include "platform/system/SystemLog.h"
#include "platform/system/asl.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using nlohmann::json;

namespace {

// One line about the control socket: to standard error and the system log, the text passed as data.
void controlLog(std::string_view text) {
    std::string line = "control socket: " + std::string(text);
    std::fprintf(stderr, "%s\n", line.c_str());
    platform::systemLog(ASL_LEVEL_WARNING, line);
}

// Connections accepted per readiness of the listening socket; the rest wait for the next pass.
constexpr int kAcceptsPerPass = 64;
constexpr uint64_t kListenerKey = ~uint64_t(0);
constexpr uint64_t kTimerKey = ~uint64_t(0) - 1;
constexpr double kPauseSeconds = 0.1;

// The process a socket named "<pid>.sock" belongs to, or 0 for any other name.
pid_t ownerByName(std::string_view name) {
    if (!name.ends_with(".sock") || name.size() == 5) return 0;
    pid_t pid = 0;
    for (char c : name.substr(0, name.size() - 5)) {
        if (c < '0' || c > '9' || pid > 100000000) return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

bool answers(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return true;  // cannot tell: leave it
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return true;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    bool refused = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno == ECONNREFUSED;
    ::close(fd);
    return !refused;
}

// Sockets "<pid>.sock" of this user beside `path` whose process is gone and that nobody answers:
// left by processes that were killed.
void removeStaleSiblings(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos || ownerByName(path.substr(slash + 1)) != getpid()) return;
    const std::string folder = path.substr(0, slash);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        pid_t owner = ownerByName(entry->d_name);
        struct stat st {};
        if (!owner || fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(st.st_mode) ||
            st.st_uid != getuid())
            continue;
        std::string sibling = folder + "/" + entry->d_name;
        if ((kill(owner, 0) == 0 || errno != ESRCH) || answers(sibling)) continue;
        unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}

}  // namespace

struct ControlServer::Connection {
    uint64_t key = 0;
    int fd = -1;
    std::string buffer;  // the request as it comes, then the reply as it goes
    size_t sent = 0;
    bool handled = false;  // the request has gone to its handler
    double deadline = 0;
    ConnectionList::iterator place;  // in waiting_, while it waits for its peer
    bool inWaiting = false;
    bool watched = false;  // in the epoll set

    ~Connection() {
        if (fd >= 0) ::close(fd);
    }
};

ControlServer& ControlServer::shared() {
    static ControlServer* server = new ControlServer;  // never destroyed: its socket lives as long as the process
    return *server;
}

ControlServer::ControlServer() {
    registerCommand("ping", [](const json&) {
        auto* info = NSProcessInfo::processInfo();
        return json{{"pid", info->processIdentifier()}, {"process", info->processName()}};
    });
    // A process shows no windows until the application framework answers for it.
    registerCommand("windows", [](const json&) { return json{{"windows", json::array()}}; });
}

void ControlServer::registerCommand(const std::string& name, Handler handler) {
    registerDeferredCommand(name, [handler = std::move(handler)](const json& request, Reply reply) {
        reply(handler(request));
    });
}

void ControlServer::registerDeferredCommand(const std::string& name, DeferredHandler handler) {
    std::lock_guard lock(mutex_);
    commands_[name] = std::move(handler);
}

bool ControlServer::hasCommand(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return commands_.count(name) != 0;
}

std::string ControlServer::socketPath() const {
    std::lock_guard lock(mutex_);
    return socketPath_;
}

bool ControlServer::start(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) {
        controlLog("control socket path too long, not serving: " + path);
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        if (listenFd_ >= 0) return true;
    }
    removeStaleSiblings(path);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    unlink(path.c_str());  // a socket left by an earlier process with this pid
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 64) != 0) {
        controlLog("cannot serve the control socket " + path + ": " + std::strerror(errno));
        ::close(fd);
        return false;
    }
    chmod(path.c_str(), 0600);
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    reserveFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
    epoll_event listener{EPOLLIN, {.u64 = kListenerKey}}, timer{EPOLLIN, {.u64 = kTimerKey}};
    if (epollFd_ < 0 || timerFd_ < 0 || epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &listener) != 0 ||
        epoll_ctl(epollFd_, EPOLL_CTL_ADD, timerFd_, &timer) != 0) {
        controlLog("cannot serve the control socket " + path + ": " + std::strerror(errno));
        ::close(fd);
        unlink(path.c_str());
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        listenFd_ = fd;
        socketPath_ = path;
    }
    // A process that exits normally takes its socket with it; the machine forgets the others.
    std::atexit([] { unlink(shared().socketPath().c_str()); });
    RunLoop::main().watchReadable(epollFd_, [this] { serveEvents(); });
    return true;
}

bool ControlServer::acceptsPeer(bool credentialsKnown, uint32_t peerUid, uint32_t ownUid) {
    return credentialsKnown && peerUid == ownUid;
}

void ControlServer::serveEvents() {
    epoll_event events[64];
    int n = epoll_wait(epollFd_, events, 64, 0);
    for (int i = 0; i < n; ++i) {
        uint64_t key = events[i].data.u64;
        if (key == kListenerKey) {
            accept();
            continue;
        }
        if (key == kTimerKey) {
            uint64_t expirations;
            [[maybe_unused]] auto r = read(timerFd_, &expirations, sizeof expirations);
            continue;
        }
        auto it = connections_.find(key);
        if (it == connections_.end()) continue;  // closed by an earlier event of this pass
        auto connection = it->second;
        if (connection->handled)
            send(connection);
        else
            receive(connection);
    }
    expireIdle();
    resumeListeningWhenDue();
    armTimer();
}

void ControlServer::accept() {
    for (int n = 0; n < kAcceptsPerPass; ++n) {
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE) turnAway();
            return;
        }
        outOfDescriptors_ = false;
        ucred peer{};
        socklen_t length = sizeof peer;
        bool known = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0;
        if (!acceptsPeer(known, peer.uid, getuid())) {
            controlLog("refused a control connection from uid " + std::to_string(peer.uid) + " (pid " +
                       std::to_string(peer.pid) + ")");
            ::close(fd);
            continue;
        }
        if (connections_.size() >= kMaximumConnections) closeOldestWaiting();
        if (connections_.size() >= kMaximumConnections) {
            // Every connection is a request its handler still works on.
            ::close(fd);
            continue;
        }
        auto connection = std::make_shared<Connection>();
        connection->key = nextConnection_++;
        connection->fd = fd;
        connections_.emplace(connection->key, connection);
        wait(connection, EPOLLIN);
    }
}

// Out of descriptors, the pending connection would keep the listening socket readable and the
// loop spinning: the reserve descriptor makes room to take it and close it at once, and the
// oldest waiting connection goes too, so that the next peer finds room.
void ControlServer::turnAway() {
    if (!outOfDescriptors_) controlLog("out of file descriptors: turning control connections away");
    outOfDescriptors_ = true;
    bool madeRoom = reserveFd_ >= 0 || !waiting_.empty();
    if (reserveFd_ >= 0) {
        ::close(reserveFd_);
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) ::close(fd);
        reserveFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    closeOldestWaiting();
    if (!madeRoom) pauseListening();
}

// With no descriptor to give up the listening socket is left alone for a moment, not polled in a loop.
void ControlServer::pauseListening() {
    epoll_event none{0, {.u64 = kListenerKey}};
    epoll_ctl(epollFd_, EPOLL_CTL_MOD, listenFd_, &none);
    listeningAgainAt_ = Clock::monotonicSeconds() + kPauseSeconds;
}

void ControlServer::resumeListeningWhenDue() {
    if (listeningAgainAt_ == 0 || Clock::monotonicSeconds() < listeningAgainAt_) return;
    listeningAgainAt_ = 0;
    if (reserveFd_ < 0) reserveFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
    epoll_event listener{EPOLLIN, {.u64 = kListenerKey}};
    epoll_ctl(epollFd_, EPOLL_CTL_MOD, listenFd_, &listener);
}

void ControlServer::wait(const std::shared_ptr<Connection>& connection, uint32_t events) {
    epoll_event event{events, {.u64 = connection->key}};
    if (epoll_ctl(epollFd_, connection->watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, connection->fd, &event) != 0) {
        close(connection);
        return;
    }
    connection->watched = true;
    if (connection->inWaiting) waiting_.erase(connection->place);
    connection->deadline = Clock::monotonicSeconds() + kIdleSeconds;
    connection->place = waiting_.insert(waiting_.end(), connection);
    connection->inWaiting = true;
    if (waiting_.size() == 1) armTimer();  // (also outside a pass: a deferred reply that waits)
}

void ControlServer::stopWaiting(Connection& connection) {
    if (connection.watched) epoll_ctl(epollFd_, EPOLL_CTL_DEL, connection.fd, nullptr);
    connection.watched = false;
    if (connection.inWaiting) waiting_.erase(connection.place);
    connection.inWaiting = false;
}

void ControlServer::close(std::shared_ptr<Connection> connection) {
    stopWaiting(*connection);
    connections_.erase(connection->key);
}

void ControlServer::closeOldestWaiting() {
    if (!waiting_.empty()) close(waiting_.front());
}

void ControlServer::expireIdle() {
    const double now = Clock::monotonicSeconds();
    while (!waiting_.empty() && waiting_.front()->deadline <= now) close(waiting_.front());
}

void ControlServer::armTimer() {
    itimerspec when{};
    double next = waiting_.empty() ? listeningAgainAt_ : waiting_.front()->deadline;
    if (listeningAgainAt_ != 0) next = std::min(next, listeningAgainAt_);
    if (next != 0) {
        double left = std::max(0.001, next - Clock::monotonicSeconds());
        when.it_value.tv_sec = time_t(left);
        when.it_value.tv_nsec = long((left - std::floor(left)) * 1e9);
    }
    timerfd_settime(timerFd_, 0, &when, nullptr);
}

void ControlServer::receive(const std::shared_ptr<Connection>& connection) {
    char chunk[4096];
    ssize_t n = recv(connection->fd, chunk, sizeof chunk, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n > 0) connection->buffer.append(chunk, size_t(n));
    auto newline = connection->buffer.find('\n');
    bool ended = n <= 0;
    if (newline == std::string::npos && !ended && connection->buffer.size() <= kMaximumRequest) return;

    stopWaiting(*connection);
    connection->handled = true;
    if (connection->buffer.size() > kMaximumRequest && newline == std::string::npos) {
        controlLog("refused a control request larger than " + std::to_string(kMaximumRequest) + " bytes");
        reply(connection, {{"ok", false}, {"error", "request too large"}});
        return;
    }
    std::string line = connection->buffer.substr(0, newline);
    if (line.empty()) {
        close(connection);  // the peer went away without asking anything
        return;
    }
    std::weak_ptr<Connection> weak = connection;
    handle(line, [this, weak](json answer) {
        if (auto connection = weak.lock()) reply(connection, answer);
    });
}

void ControlServer::reply(const std::shared_ptr<Connection>& connection, const json& answer) {
    connection->buffer = answer.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    connection->sent = 0;
    send(connection);
}

void ControlServer::send(const std::shared_ptr<Connection>& connection) {
    while (connection->sent < connection->buffer.size()) {
        ssize_t n = ::send(connection->fd, connection->buffer.data() + connection->sent,
                           connection->buffer.size() - connection->sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            // The rest goes when the peer reads; a peer that stops reading is given up after a while.
            if (!connection->inWaiting) wait(connection, EPOLLOUT);
            return;
        }
        if (n <= 0) break;
        connection->sent += size_t(n);
    }
    close(connection);
}

void ControlServer::handle(const std::string& line, const Reply& reply) {
    auto refuse = [&](const std::string& reason) {
        controlLog("refused a control request: " + reason);
        reply({{"ok", false}, {"error", reason}});
    };
    json request = json::parse(line, nullptr, false);
    if (request.is_discarded() || !request.is_object()) return refuse("not a JSON object");
    auto command = request.find("command");
    if (command == request.end() || !command->is_string()) return refuse("no command");
    std::string name = command->get<std::string>();
    DeferredHandler handler;
    {
        std::lock_guard lock(mutex_);
        auto it = commands_.find(name);
        if (it != commands_.end()) handler = it->second;
    }
    if (!handler) return refuse("unknown command '" + name + "'");

    auto once = std::make_shared<bool>(false);
    Reply wrapped = [reply, once](json answer) {
        if (*once) return;
        *once = true;
        if (!answer.is_object()) answer = json{{"result", answer}};
        if (!answer.contains("ok")) answer["ok"] = true;
        reply(answer);
    };
    try {
        handler(request, wrapped);
    } catch (const ControlError& e) {
        if (!*once) {
            *once = true;
            reply({{"ok", false}, {"error", e.what()}});
        }
    } catch (const std::exception& e) {
        // A request the handler could not take apart (a field of the wrong type) is malformed input.
        if (!*once) {
            *once = true;
            refuse(std::string("malformed '") + name + "' request: " + e.what());
        }
    }
}
