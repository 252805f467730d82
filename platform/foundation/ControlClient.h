#pragma once
// The other end of a ControlServer socket: sends one request and waits, in real time, for its
// reply; a server that runs as another user is told nothing. For tools and tests.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

class ControlClient {
public:
    // The reply object, or nullopt with the reason (no such socket, another user's server, no answer
    // in time, not JSON).
    static std::optional<nlohmann::json> request(const std::string& socketPath, const nlohmann::json& request,
                                                 double timeoutSeconds = 10.0, std::string* error = nullptr);
};
