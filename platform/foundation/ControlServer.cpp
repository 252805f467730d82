#include "platform/foundation/ControlServer.h"

#include "platform/foundation/NSProcessInfo.h"
#include "platform/foundation/RunLoop.h"
#include "platform/system/SystemLog.h"
#include "platform/system/asl.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace

struct ControlServer::Connection {
    int fd = -1;
    RunLoop::WatchId watch = 0;
    std::string buffer;
    bool answered = false;

    ~Connection() {
        if (fd >= 0) close(fd);
    }
    void send(const json& answer) {
        if (answered || fd < 0) return;
        answered = true;
        std::string line = answer.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
        // The peer waits for this one line; a peer that stops reading is given up after the timeout.
        int flags = fcntl(fd, F_GETFL);
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        timeval timeout{2, 0};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        size_t sent = 0;
        while (sent < line.size()) {
            ssize_t n = ::send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += size_t(n);
        }
        close(fd);
        fd = -1;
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
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    unlink(path.c_str());  // a socket left by an earlier process with this pid
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0) {
        controlLog("cannot serve the control socket " + path + ": " + std::strerror(errno));
        close(fd);
        return false;
    }
    chmod(path.c_str(), 0600);
    {
        std::lock_guard lock(mutex_);
        listenFd_ = fd;
        socketPath_ = path;
    }
    // A process that exits normally takes its socket with it; the machine forgets the others.
    std::atexit([] { unlink(shared().socketPath().c_str()); });
    RunLoop::main().watchReadable(fd, [this] { accept(); });
    return true;
}

bool ControlServer::acceptsPeer(bool credentialsKnown, uint32_t peerUid, uint32_t ownUid) {
    return credentialsKnown && peerUid == ownUid;
}

void ControlServer::accept() {
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    ucred peer{};
    socklen_t length = sizeof peer;
    bool known = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0;
    if (!acceptsPeer(known, peer.uid, getuid())) {
        controlLog("refused a control connection from uid " + std::to_string(peer.uid) + " (pid " +
                   std::to_string(peer.pid) + ")");
        close(fd);
        return;
    }
    auto connection = std::make_shared<Connection>();
    connection->fd = fd;
    // The watch holds the connection until its request has been read.
    connection->watch = RunLoop::main().watchReadable(fd, [this, connection] { serve(connection); });
}

void ControlServer::serve(const std::shared_ptr<Connection>& connection) {
    char chunk[4096];
    ssize_t n = recv(connection->fd, chunk, sizeof chunk, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n > 0) connection->buffer.append(chunk, size_t(n));
    auto newline = connection->buffer.find('\n');
    bool ended = n <= 0;
    if (newline == std::string::npos && !ended && connection->buffer.size() <= kMaximumRequest) return;

    RunLoop::main().removeWatch(connection->watch);
    if (connection->buffer.size() > kMaximumRequest && newline == std::string::npos) {
        controlLog("refused a control request larger than " + std::to_string(kMaximumRequest) + " bytes");
        connection->send({{"ok", false}, {"error", "request too large"}});
        return;
    }
    std::string line = connection->buffer.substr(0, newline);
    if (line.empty()) return;  // the peer went away without asking anything
    handle(line, [connection](json answer) { connection->send(answer); });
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
