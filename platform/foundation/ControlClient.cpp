#include "platform/foundation/ControlClient.h"

#include "platform/foundation/Clock.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

std::optional<nlohmann::json> ControlClient::request(const std::string& socketPath, const nlohmann::json& request,
                                                     double timeoutSeconds, std::string* error) {
    auto fail = [&](std::string reason) -> std::optional<nlohmann::json> {
        if (error) *error = std::move(reason);
        return std::nullopt;
    };
    sockaddr_un address{};
    if (socketPath.size() >= sizeof address.sun_path) return fail("socket path too long: " + socketPath);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return fail("cannot reach " + socketPath + ": " + std::strerror(errno));
    std::string line = request.dump() + "\n";
    if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size()))
        return fail("cannot send the request: " + std::string(std::strerror(errno)));

    std::string reply;
    double deadline = Clock::monotonicSeconds() + timeoutSeconds;
    for (;;) {
        double left = deadline - Clock::monotonicSeconds();
        if (left <= 0) return fail("no answer within " + std::to_string(int(timeoutSeconds)) + " s");
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, int(std::ceil(left * 1000)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char chunk[4096];
        ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        reply.append(chunk, size_t(n));
        if (reply.find('\n') != std::string::npos) break;
    }
    auto json = nlohmann::json::parse(reply.substr(0, reply.find('\n')), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return fail("the process sent no answer");
    return json;
}
