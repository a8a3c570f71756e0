// libFuzzer entry: bytes sent as the frames that follow a correct opening handshake, by a
// server on 127.0.0.1, to the engine's WebSocket client: text, binary and control frames,
// fragments joined into messages, messages past the client's size limit (4,096 bytes here),
// and whatever the connection's end brings. The socket lives until its close or error.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <libwebsockets.h>

#include "FuzzServer.h"
#include "tessera/network/TSWebSocket.h"

namespace {

using tessera::network::WebSocket;

// The handshake the client expects, then the input.
std::string answerUpgrade(const std::string& head, const std::string& frames)
{
    std::string key;
    const std::string field = "Sec-WebSocket-Key:";
    size_t at = head.find(field);
    if (at == std::string::npos) at = head.find("sec-websocket-key:");
    if (at != std::string::npos) {
        at += field.size();
        const size_t end = head.find("\r\n", at);
        key = head.substr(at, end == std::string::npos ? std::string::npos : end - at);
        key.erase(0, key.find_first_not_of(' '));
    }
    key += "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[20];
    lws_SHA1(reinterpret_cast<const unsigned char*>(key.data()), key.size(), digest);
    char accept[64];
    if (lws_b64_encode_string(reinterpret_cast<const char*>(digest), sizeof digest, accept, sizeof accept) < 0)
        return std::string();
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
           std::string(accept) + "\r\n\r\n" + frames;
}

// The engine's pass sleeps 50 ms after each service; here the worker waits in the library's
// own poll instead, which returns on the connection's next event, so an input costs only its
// exchange. The main thread's pump holds the deadline. Closing goes through the engine's pass.
class EventDrivenSocket : public WebSocket {
public:
    bool onWorkerLoop() override
    {
        const State state = getReadyState();
        lws_context* context = libraryContext();
        if (state == State::CLOSING || state == State::CLOSED || context == nullptr) return WebSocket::onWorkerLoop();
        lws_service(context, 0);
        return false;
    }
};

class Ending : public WebSocket::Delegate {
public:
    bool ended = false;
    size_t bytes = 0;
    void onOpen(WebSocket*) override {}
    void onMessage(WebSocket*, const WebSocket::Data& data) override
    {
        if (data.length < 0 || static_cast<size_t>(data.length) > 4096) __builtin_trap();
        bytes += static_cast<size_t>(data.length);
    }
    void onClose(WebSocket*) override { ended = true; }
    void onError(WebSocket*, const WebSocket::ErrorCode&) override { ended = true; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzServer* server = FuzzServer::start(false);
    const std::string frames(reinterpret_cast<const char*>(data), size);
    server->setAnswer([frames](const std::string& head) { return answerUpgrade(head, frames); });
    Ending delegate;
    auto socket = std::make_unique<EventDrivenSocket>();
    socket->setMaxMessageSize(4096);
    socket->init(delegate, "ws://127.0.0.1:" + std::to_string(server->port()) + "/frames");
    fuzzPumpUntil("WebSocket close or error", [&delegate] { return delegate.ended; });
    socket.reset();
    return 0;
}
