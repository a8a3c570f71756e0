// libFuzzer entry: bytes from a debug-console client. The console serves a loopback
// socket of ours; each input comes from a new client that sends it, then a line feed,
// closes its sending side and reads every answer until the console closes the
// connection (a peer that has closed is dropped once its bytes are handled). What
// commands posted for the main thread runs afterwards, as the next frame would run it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "FuzzSetUp.h"
#include "tessera/director/TSConsole.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/platform/TSFileUtils.h"

namespace {

int s_port = 0;
std::string s_scratch;  // the writable directory uploads land in; removed at exit

void setUp() {
    char scratch[] = "/tmp/fuzz-console-XXXXXX";
    if (mkdtemp(scratch) == nullptr) fuzzSetUpFailedErrno("scratch directory /tmp/fuzz-console-*");
    s_scratch = scratch;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(s_scratch, ec);
    });
    tessera::FileUtils::getInstance()->setWritablePath(s_scratch + "/");
    // The director the commands reach, with a window size as a view would give it.
    tessera::Director::getInstance()->setWinSizeInPoints(tessera::Size(480, 320));
    tessera::Console* console = new tessera::Console();
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(listener, 8) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        fuzzSetUpFailedErrno("no port on 127.0.0.1 for the console");
    }
    s_port = ntohs(address.sin_port);
    if (!console->listenOnFileDescriptor(listener)) fuzzSetUpFailed("the console does not listen on its socket");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (setUp(), true);
    (void)ready;

    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(s_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        // Interrupted, the connection still completes on its own.
        if (errno != EINTR) fuzzStop(std::string("fuzz target: the console refused a client: ") + std::strerror(errno));
        pollfd w{fd, POLLOUT, 0};
        while (poll(&w, 1, 5000) < 0 && errno == EINTR) {
        }
    }

    std::string bytes(reinterpret_cast<const char*>(data), size);
    bytes += "\n";
    for (size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += size_t(n);
    }
    shutdown(fd, SHUT_WR);
    for (;;) {
        // libFuzzer's timeout alarm interrupts the wait now and then: that is no answer yet.
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, 5000);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) fuzzStop("fuzz target: the console stopped answering (5 s without an answer or its close)");
        char chunk[4096];
        const ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
    }
    close(fd);
    tessera::Director::getInstance()->getScheduler()->update(0);
    return 0;
}
