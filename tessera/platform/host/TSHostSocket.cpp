/*
 * Wraps the IPv4 socket calls of a small TCP server so that callers deal only in plain descriptors
 * and return values. A listener comes from listenTCP, waitReadable tells which descriptors have
 * something to read, and acceptClient, pendingBytes and receive then act on those. No state is
 * kept between calls, so whoever holds a descriptor must pass it to closeSocket.
 */
#include "tessera/platform/host/TSHostSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tessera {
namespace host {

int listenTCP(int port, const std::string& bindAddress, std::string* boundAddress) {
    char portText[30];
    std::snprintf(portText, sizeof(portText), "%d", port);

    // Parsed before any socket exists, so a bad address returns with nothing to release.
    in_addr wanted{};
    if (!bindAddress.empty() && inet_pton(AF_INET, bindAddress.c_str(), &wanted) != 1) {
        // Binding anyway would listen on every interface instead of the one asked for.
        std::fprintf(stderr, "net_listen: invalid bind address %s\n", bindAddress.c_str());
        return -1;
    }

    addrinfo hints{};
    hints.ai_flags = AI_PASSIVE;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    const int err = getaddrinfo(nullptr, portText, &hints, &result);
    if (err != 0) {
        std::fprintf(stderr, "net_listen error for %s: %s\n", portText, gai_strerror(err));
        return -1;
    }

    int fd = -1;
    for (addrinfo* ai = result; ai != nullptr; ai = ai->ai_next) {
        fd = socket(ai->ai_family, ai->ai_socktype, ai->ai_protocol);
        if (fd < 0) continue;
        const int on = 1;
        // Has to come before bind. Without it, a restarted listener could be refused the port
        // while old connections linger in TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        // The lookup had no host name, so with AI_PASSIVE it yields the wildcard address; the
        // requested one is written over it here and the port is kept.
        if (!bindAddress.empty() && ai->ai_family == AF_INET) {
            reinterpret_cast<sockaddr_in*>(ai->ai_addr)->sin_addr = wanted;
        }
        if (bind(fd, ai->ai_addr, ai->ai_addrlen) == 0) {
            if (boundAddress != nullptr && ai->ai_family == AF_INET) {
                char text[INET_ADDRSTRLEN] = "";
                if (inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(ai->ai_addr)->sin_addr, text,
                              sizeof(text)) == nullptr) {
                    perror("inet_ntop");
                }
                *boundAddress = text;
            }
            break;
        }
        close(fd);
        // Back to -1 so that, if this was the last candidate, the check after the loop sees the
        // failure.
        fd = -1;
    }
    freeaddrinfo(result);

    if (fd < 0) {
        perror("net_listen:");
        return -1;
    }
    if (listen(fd, 50) != 0) {
        perror("net_listen:");
        close(fd);
        return -1;
    }
    return fd;
}

// Asks the kernel, so it also gives the real port after listening on port 0, where the system
// picks one.
int localPort(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
    return ntohs(address.sin_port);
}

ReadyResult waitReadable(const std::vector<int>& fds, int timeoutMicroseconds) {
    // poll rather than select: a descriptor number past FD_SETSIZE must not overflow a set.
    std::vector<pollfd> polled(fds.size());
    for (size_t i = 0; i < fds.size(); ++i) {
        polled[i].fd = fds[i];
        polled[i].events = POLLIN;
    }
    ReadyResult result;
    // Rounds up to whole milliseconds: 1500 becomes 2, and 1 becomes 1 rather than 0, which would
    // return without waiting.
    const int n = poll(polled.data(), polled.size(), (timeoutMicroseconds + 999) / 1000);
    if (n < 0) {
        result.count = -1;
        result.interrupted = errno == EINTR;
        return result;
    }
    for (const pollfd& p : polled) {
        // poll reports hang-ups and errors without being asked. Counting them as ready lets the
        // caller's next read discover the closed or broken descriptor.
        if (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) result.ready.push_back(p.fd);
    }
    result.count = static_cast<int>(result.ready.size());
    return result;
}

int acceptClient(int listenFd) {
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    return accept(listenFd, reinterpret_cast<sockaddr*>(&address), &length);
}

int pendingBytes(int fd) {
    int n = 0;
    if (ioctl(fd, FIONREAD, &n) != 0) return -1;
    return n;
}

ssize_t receive(int fd, void* buffer, size_t size) {
    for (;;) {
        const ssize_t n = recv(fd, buffer, size, 0);
        if (n >= 0 || errno != EINTR) return n;
    }
}

ssize_t sendBytes(int fd, const void* data, size_t size) { return send(fd, data, size, MSG_NOSIGNAL); }

// Negative values are ignored, so a failed listenTCP or acceptClient result may be passed in.
void closeSocket(int fd) {
    if (fd >= 0) close(fd);
}

} // namespace host
} // namespace tessera
