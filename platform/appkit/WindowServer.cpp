#include "platform/appkit/WindowServer.h"

#include "platform/virtual/desktop/VirtualWindowServer.h"

namespace {

std::shared_ptr<WindowServer>& installed() {
    static auto* server = new std::shared_ptr<WindowServer>(VirtualWindowServer::shared());
    return *server;
}

}  // namespace

WindowServer& WindowServer::shared() { return *installed(); }

void WindowServer::install(std::shared_ptr<WindowServer> server) {
    installed() = server ? std::move(server) : VirtualWindowServer::shared();
}
