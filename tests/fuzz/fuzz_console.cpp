// libFuzzer entry: bytes from a debug-console client. The console serves a loopback
// socket of ours; each input is sent, then a line feed and a numbered marker command,
// and the reply is read up to the marker's answer. What commands post for the main
// thread runs in between, as the frame would run it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tessera/core/TSConsole.h"
#include "tessera/core/TSDirector.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/platform/TSFileUtils.h"

namespace {

int s_port = 0;
int s_client = -1;
unsigned s_round = 0;

int connectClient() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(s_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void setUp() {
    char scratch[] = "/tmp/fuzz-console-XXXXXX";
    if (mkdtemp(scratch) == nullptr) std::abort();
    tessera::FileUtils::getInstance()->setWritablePath(std::string(scratch) + "/");
    // The director the commands reach, with a window size as a view would give it.
    tessera::Director::getInstance()->setWinSizeInPoints(tessera::Size(480, 320));
    tessera::Console* console = new tessera::Console();
    console->addCommand({"fuzzsync", "", [](int fd, const std::string& args) {
                             const std::string reply = "SYNC " + args + "\n";
                             send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
                         }});
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(listener, 8) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::abort();
    }
    s_port = ntohs(address.sin_port);
    if (!console->listenOnFileDescriptor(listener)) std::abort();
}

// Reads until `marker` has arrived; false when the console closed the connection.
bool readUntil(const std::string& marker) {
    std::string seen;
    for (;;) {
        pollfd p{s_client, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) std::abort();  // the console stopped answering
        char chunk[4096];
        const ssize_t n = recv(s_client, chunk, sizeof(chunk), 0);
        if (n <= 0) return false;
        seen.append(chunk, size_t(n));
        if (seen.find(marker) != std::string::npos) return true;
        if (seen.size() > (1u << 20)) seen.erase(0, seen.size() - marker.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (setUp(), true);
    (void)ready;
    if (s_client < 0) s_client = connectClient();
    if (s_client < 0) std::abort();

    const std::string marker = std::to_string(++s_round);
    std::string bytes(reinterpret_cast<const char*>(data), size);
    bytes += "\nfuzzsync " + marker + "\n";
    send(s_client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    const bool open = readUntil("SYNC " + marker + "\n");
    // The commands' main-thread work, as the next frame would run it.
    tessera::Director::getInstance()->getScheduler()->update(0);
    if (!open) {
        close(s_client);  // "exit" closed it
        s_client = -1;
    }
    return 0;
}
