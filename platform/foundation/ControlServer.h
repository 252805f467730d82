#pragma once
// Serves control requests from outside (the virtual machine's tools, a second settings host,
// tests) on this process's Unix socket: one JSON object per line in, `{"command": NAME, ...}`, and one JSON object
// per line back, the handler's answer with "ok": true, or {"ok": false, "error": TEXT}. Only peers
// of the same user are served (SO_PEERCRED); any other peer, and any malformed request, is refused
// with a log line. Commands run on the main run loop.
//
// Other platform parts add their commands with registerCommand (a handler that answers at once) or
// registerDeferredCommand (one that answers later through its Reply, e.g. after a load finished).
// A handler signals a failure the user should read by throwing ControlError.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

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

private:
    ControlServer();
    struct Connection;
    void accept();
    void serve(const std::shared_ptr<Connection>& connection);

    mutable std::mutex mutex_;
    std::map<std::string, DeferredHandler> commands_;
    std::string socketPath_;
    int listenFd_ = -1;
};
