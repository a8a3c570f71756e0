#pragma once
// The host's stand-in for the BSD sockets the debug console uses: an IPv4 stream
// listener, a readiness wait over several descriptors, accept, receive with the
// pending-byte count, and send without the broken-pipe signal. Descriptors are plain
// ints; any thread.

#include <cstddef>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tessera {
namespace host {

// Binds a passive IPv4 stream socket to `port` on `bindAddress` (a numeric IPv4
// address; empty means every interface), with address reuse, and listens with a
// backlog of 50. On success returns the socket and sets *boundAddress to the bound
// address as text. On failure returns -1 and reports on standard error: the
// resolver's message as "net_listen error for <port>: <reason>", a bind failure
// through perror("net_listen:"), an address that is not numeric IPv4 as
// "net_listen: invalid bind address <address>".
int listenTCP(int port, const std::string& bindAddress, std::string* boundAddress);

// The port a bound socket listens on, in host order; -1 when it cannot be read.
int localPort(int fd);

struct ReadyResult {
    int count = 0;         // ready descriptors; -1 on error
    bool interrupted = false;  // the wait was cut short by a signal
    std::vector<int> ready;    // the ready descriptors, in the order given
};
// Waits at most `timeoutMicroseconds` until some of `fds` can be read (data, a new
// connection, or the peer's close).
ReadyResult waitReadable(const std::vector<int>& fds, int timeoutMicroseconds);

// A new connection from a listening socket, or -1.
int acceptClient(int listenFd);

// Bytes that can be read at once; 0 when the peer has closed; -1 on error.
int pendingBytes(int fd);

// Up to `size` bytes, retried on EINTR; 0 when the peer closed, -1 on error.
ssize_t receive(int fd, void* buffer, size_t size);

// Writes the bytes; a closed peer gives -1 instead of a signal. Short writes are
// not retried.
ssize_t sendBytes(int fd, const void* data, size_t size);

void closeSocket(int fd);

} // namespace host
} // namespace tessera
