#pragma once
// Serves control requests from outside (the virtual machine's tools, a second settings host,
// tests) on this process's Unix socket: one JSON object per line in, `{"command": NAME, ...}`, and one JSON object
// per line back, the handler's answer with "ok": true, or {"ok": false, "error": TEXT}. Only peers
// of the same user are served (SO_PEERCRED); any other peer, and any malformed request, is refused
// with a log line. Commands run on the main run loop.
//
// Peers cannot take the process down by holding connections: at most kMaximumConnections are open
// (a new one closes the oldest that is still waiting for its request or for its reply to be read),
// a peer has kIdleSeconds of real time to send its request and again to read the reply, and a
// process out of descriptors turns the next connection away instead of spinning on it. The
// connections live in an epoll set of the server's own, so one event costs the same whatever their
// number. A server that names its socket after its process (<pid>.sock) removes, when it starts,
// the sockets of that form beside it whose process is gone and that nobody answers.
//
// Other platform parts add their commands with registerCommand (a handler that answers at once) or
// registerDeferredCommand (one that answers later through its Reply, e.g. after a load finished).
// A handler signals a failure the user should read by throwing ControlError.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>

struct ControlError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ControlServer {
public:
    static ControlServer& shared();

    using Handler = std::function<nlohmann::json(const nlohmann::json& request)>;
    // Call it once, on the main thread; later calls are ignored.
    using Reply = std::function<void(nlohmann::json answer)>;
    using DeferredHandler = std::function<void(const nlohmann::json& request, Reply reply)>;

    // A later registration of the same name replaces the earlier one. Thread-safe.
    void registerCommand(const std::string& name, Handler handler);
    void registerDeferredCommand(const std::string& name, DeferredHandler handler);
    bool hasCommand(const std::string& name) const;

    // Listens on the socket (the virtual machine starts it when this process joins a shared machine).
    bool start(const std::string& socketPath);
    std::string socketPath() const;

    // Handles one request line as the socket would; the reply may come later. Main thread.
    void handle(const std::string& line, const Reply& reply);

    // Whether a connected peer is served: only when the kernel told its credentials (SO_PEERCRED)
    // and it runs as this process's user (root included: no exception for it).
    static bool acceptsPeer(bool credentialsKnown, uint32_t peerUid, uint32_t ownUid);

    // The largest request accepted, in bytes.
    static constexpr size_t kMaximumRequest = 1 << 20;
    static constexpr size_t kMaximumConnections = 64;
    static constexpr double kIdleSeconds = 5;

private:
    ControlServer();
    struct Connection;
    using ConnectionList = std::list<std::shared_ptr<Connection>>;

    void serveEvents();
    void accept();
    void turnAway();
    void pauseListening();
    void resumeListeningWhenDue();
    void receive(const std::shared_ptr<Connection>& connection);
    void reply(const std::shared_ptr<Connection>& connection, const nlohmann::json& answer);
    void send(const std::shared_ptr<Connection>& connection);
    void wait(const std::shared_ptr<Connection>& connection, uint32_t events);
    void stopWaiting(Connection& connection);
    void close(std::shared_ptr<Connection> connection);  // a copy: the caller may pass the one in waiting_
    void closeOldestWaiting();
    void expireIdle();
    void armTimer();

    mutable std::mutex mutex_;
    std::map<std::string, DeferredHandler> commands_;
    std::string socketPath_;
    int listenFd_ = -1;
    // Main thread only, below.
    int epollFd_ = -1;
    int timerFd_ = -1;
    int reserveFd_ = -1;  // given up to accept and close a connection when descriptors run out
    bool outOfDescriptors_ = false;
    double listeningAgainAt_ = 0;  // monotonic seconds; 0 while listening
    std::unordered_map<uint64_t, std::shared_ptr<Connection>> connections_;
    // The connections waiting for their peer, oldest first: all wait equally long, so this is also
    // the order of their deadlines.
    ConnectionList waiting_;
    uint64_t nextConnection_ = 0;
};
