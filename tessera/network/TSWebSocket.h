#pragma once
// The engine's WebSocket client. Each socket owns a worker thread that makes the
// connection, services it every 50 ms, writes queued messages (at most one frame of 2048
// bytes per pass) and turns connection events into messages for the main thread; a
// helper updated every frame on the main thread hands those to the socket's delegate.
// The client has no TLS: a "wss://" URL fails at once (onError, then onClose).

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "tessera/core/TSRef.h"

struct lws;
struct lws_context;
struct lws_protocols;

namespace tessera {

class Scheduler;

namespace network {

class WebSocket;

// What the two threads hand each other.
struct WsThreadMessage {
    enum Kind : uint32_t {
        SEND_TEXT = 0,
        SEND_BINARY = 1,
        TO_MAIN_OPEN = 2,
        TO_MAIN_MESSAGE = 3,
        TO_MAIN_ERROR = 4,
        TO_MAIN_CLOSE = 5,
    };

    explicit WsThreadMessage(uint32_t inKind, void* inPayload = nullptr) : kind(inKind), payload(inPayload) {}
    // Frees the payload (a WebSocket::Data and its bytes) when there is one.
    ~WsThreadMessage();
    WsThreadMessage(const WsThreadMessage&) = delete;
    WsThreadMessage& operator=(const WsThreadMessage&) = delete;

    uint32_t kind;
    void* payload;
};

// The socket's two message lists, its worker thread and its per-frame delivery.
class WsThreadHelper : public Ref {
public:
    // Registers itself for per-frame updates at priority 0 on the director's scheduler.
    WsThreadHelper();
    // Removes its per-frame update, joins the worker when joinable, frees both lists.
    ~WsThreadHelper() override;

    // Stores the socket and starts the worker thread.
    bool startWorker(WebSocket* socket);
    void postToMainThread(WsThreadMessage* message);
    void postToWorker(WsThreadMessage* message);
    // Main thread, every frame: hands the queued messages to the socket in order.
    virtual void update(float dt);

    // Main thread: the socket is going away; the rest of a batch is dropped.
    void detachSocket() { _socket = nullptr; }
    void joinWorker();
    void stopWorker() { _quit = true; }
    void unscheduleUpdate();
    // Messages waiting for the main thread.
    size_t mainThreadBacklog() const { return _mainBacklog.load(); }

private:
    friend class WebSocket;

    std::list<WsThreadMessage*> _mainThreadList;
    std::list<WsThreadMessage*> _workerList;
    std::mutex _mainThreadMutex;
    std::mutex _workerMutex;
    std::thread* _worker = nullptr;
    WebSocket* _socket = nullptr;
    std::atomic<bool> _quit{false};
    std::atomic<size_t> _mainBacklog{0};
    bool _delivering = true;  // false once the update is removed: a batch stops there
    Scheduler* _scheduler = nullptr;  // retained: the one it registered with
};

class WebSocket {
public:
    enum class State : int32_t {
        CONNECTING = 0,
        OPEN = 1,
        CLOSING = 2,
        CLOSED = 3,
    };

    enum class ErrorCode : int32_t {
        TIME_OUT = 0,
        CONNECTION_FAILURE = 1,
        UNKNOWN = 2,
    };

    // One message. An incoming text message holds `length` bytes and a terminating
    // zero; a binary one exactly `length` bytes.
    struct Data {
        char* bytes = nullptr;
        ssize_t length = 0;
        ssize_t sentBytes = 0;  // of an outgoing message: bytes already written
        bool isBinary = false;
    };

    // Called on the main thread. A delegate may delete the socket from any of these.
    class Delegate {
    public:
        virtual ~Delegate() {}
        virtual void onOpen(WebSocket* socket) = 0;
        virtual void onMessage(WebSocket* socket, const Data& data) = 0;
        virtual void onClose(WebSocket* socket) = 0;
        virtual void onError(WebSocket* socket, const ErrorCode& error) = 0;
    };

    // The longest incoming message by default; a longer one ends the connection as a
    // failure.
    static constexpr size_t kDefaultMaxMessageSize = 16 * 1024 * 1024;
    // Bytes of one outgoing frame.
    static constexpr size_t kFrameSize = 2048;

    WebSocket();
    // Closes (the delegate's onClose runs unless the socket was already closing or
    // closed), stops the worker and frees the protocol table.
    virtual ~WebSocket();

    // Parses the URL, builds the protocol table, makes the helper and starts the worker;
    // the connection is made there. Always true.
    bool init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols = nullptr);

    // Queued for the worker while open; dropped silently otherwise.
    void send(const std::string& message);
    void send(const unsigned char* binaryMessage, unsigned int length);

    // Main thread. Stops delivery, and unless already closing or closed: state CLOSED,
    // the worker ended, then the delegate's onClose as the very last step.
    void close();
    State getReadyState() const { return _readyState.load(); }

    // Before init.
    void setMaxMessageSize(size_t bytes) { _maxMessageSize = bytes; }
    size_t getMaxMessageSize() const { return _maxMessageSize; }

    // What init made of the URL.
    const std::string& getHost() const { return _host; }
    int getPort() const { return _port; }
    const std::string& getPath() const { return _path; }
    bool isSecure() const { return _secure != 0; }
    // The protocol names joined by ", " in table order ("default-protocol" without any).
    std::string getJoinedProtocolNames() const;
    // Events the worker has reported that the main thread has not handed on yet.
    size_t getPendingDeliveries() const { return _helper != nullptr ? _helper->mainThreadBacklog() : 0; }

    // Splits a "ws://" or "wss://" URL. The port is read from the authority only (the
    // text before the first '/'); 80 when it names none.
    static void parseUrl(const std::string& url, std::string* host, int* port, std::string* path, bool* secure);

    // Worker thread.
    virtual void onWorkerStarted();
    // One pass; true ends the thread.
    virtual bool onWorkerLoop();
    virtual void onWorkerEnded();
    // Main thread: one message from the worker.
    virtual void onMainThreadMessage(WsThreadMessage* message);

    // The library's events, worker thread; always 0 except to drop a connection.
    int onSocketEvent(struct lws* wsi, int reason, void* in, size_t length);

protected:
    // Worker thread: the library context, null until the worker has made it and once it is gone;
    // for a subclass that services it in a pass of its own.
    struct lws_context* libraryContext() const { return _context; }

private:
    friend class WsThreadHelper;

    // A failed connection: onError for the main thread, state CLOSING. Once per socket.
    void reportFailure();
    void reportClose();
    void gather(struct lws* wsi, const void* in, size_t length);
    void writePending(struct lws* wsi);
    // Worker thread: destroys the library context when there is one.
    void destroyContext();

    std::atomic<State> _readyState{State::CONNECTING};
    std::string _host;
    int _port = 80;
    std::string _path;
    long long _remainingPayload = 0;
    long long _pendingLength = 0;
    std::vector<char> _pendingBytes;
    bool _pendingIsBinary = false;
    WsThreadHelper* _helper = nullptr;
    struct lws* _connection = nullptr;
    struct lws_context* _context = nullptr;
    Delegate* _delegate = nullptr;
    int _secure = 0;
    struct lws_protocols* _protocols = nullptr;
    size_t _maxMessageSize = kDefaultMaxMessageSize;
    // Worker thread only: what has been posted of the failure and the close.
    bool _failurePosted = false;
    bool _closePosted = false;
};

} // namespace network
} // namespace tessera
