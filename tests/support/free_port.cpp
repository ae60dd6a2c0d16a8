/*
 * FreePort binds port 0 so the kernel picks a port, then releases it. CanBind then checks that the
 * next span - 1 ports can be bound too. FreePort tries up to 200 times and returns 0 if no start
 * works.
 */
#include "tests/support/free_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {
namespace {
bool CanBind(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}
}  // namespace

uint16_t FreePort(int span) {
    for (int tries = 0; tries < 200; ++tries) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = 0;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(fd);
        uint16_t port = ntohs(a.sin_port);
        // Skips a start too close to the top, e.g. port 65530 with span 6.
        if (port + span > 65535) continue;
        bool all = true;
        for (int i = 1; i < span && all; ++i) all = CanBind(static_cast<uint16_t>(port + i));
        if (all) return port;
    }
    return 0;
}
}  // namespace testsupport
