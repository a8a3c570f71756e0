/*
 * Runs a WebSocket connection on a worker thread and hands its events to a delegate on the main
 * thread. init fills the protocol table before starting the worker, which connects and then
 * services the connection in paced passes. Library callbacks reach onSocketEvent, which posts
 * messages to a locked list; the helper's per-frame update drains it into onMainThreadMessage.
 * send fills a second locked list that writePending empties frame by frame. Both threads change
 * the atomic _readyState, and the order in which they do so settles which of them reports the end.
 * The worker must be joined before the socket goes away.
 */
#include "tessera/network/TSWebSocket.h"

#include <libwebsockets.h>

#include <chrono>
#include <cstring>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSScheduler.h"

namespace tessera {
namespace network {

namespace {

// Gives the table a record to carry the callback when the caller names no protocols. The connect
// call joins the table's names, so this one is also offered to the server.
constexpr const char* kWsDefaultProtocol = "default-protocol";
constexpr auto kWsPassInterval = std::chrono::milliseconds(50);
// The pending buffer keeps at most this much capacity between messages.
constexpr size_t kWsKeptCapacity = 64 * 1024;

// The library's permessage-deflate in place of the older "deflate-frame" it dropped.
const lws_extension kWsExtensions[] = {
    {"permessage-deflate", lws_extension_callback_pm_deflate, "permessage-deflate; client_max_window_bits"},
    {nullptr, nullptr, nullptr},
};

void wsLogLine(int, const char* line) {
    std::string text = line != nullptr ? line : "";
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // The text goes in as an argument, so a percent sign in a library line is not read as a
    // format.
    log("WebSocket: %s", text.c_str());
}

// The library's log level belongs to the whole process, so it is set once however many sockets are
// constructed.
void wsQuietLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { lws_set_log_level(LLL_ERR, wsLogLine); });
}

// Finds the socket through the user pointer that onWorkerStarted put in the context, so several
// sockets can share this one function. Events without a socket are answered with 0, which lets the
// library carry on.
int wsProtocolCallback(struct lws* wsi, enum lws_callback_reasons reason, void*, void* in, size_t length) {
    struct lws_context* context = wsi != nullptr ? lws_get_context(wsi) : nullptr;
    auto* socket = context != nullptr ? static_cast<WebSocket*>(lws_context_user(context)) : nullptr;
    if (socket == nullptr) return 0;
    return socket->onSocketEvent(wsi, static_cast<int>(reason), in, length);
}

bool wsCompareExchange(std::atomic<WebSocket::State>& state, WebSocket::State from, WebSocket::State to) {
    return state.compare_exchange_strong(from, to);
}

} // namespace

// ---------------------------------------------------------------- messages and helper

WsThreadMessage::~WsThreadMessage() {
    // The payload is a void pointer, so it needs its real type back before it can be deleted.
    // Event messages without data carry null.
    auto* data = static_cast<WebSocket::Data*>(payload);
    if (data == nullptr) return;
    delete[] data->bytes;
    delete data;
}

// The scheduled lambda holds a bare this, so the update has to be removed before the helper's
// memory goes; the destructor does that first.
WsThreadHelper::WsThreadHelper() {
    _scheduler = EngineServices::getInstance()->getScheduler();
    _scheduler->retain();
    _scheduler->schedulePerFrame([this](float dt) { update(dt); }, this, 0, false);
}

WsThreadHelper::~WsThreadHelper() {
    unscheduleUpdate();
    // Destroying a std::thread that is still joinable terminates the process, so the join precedes
    // the delete. It also lets the lists be freed below without their locks.
    joinWorker();
    delete _worker;
    for (WsThreadMessage* message : _mainThreadList) delete message;
    for (WsThreadMessage* message : _workerList) delete message;
    _scheduler->release();
}

bool WsThreadHelper::startWorker(WebSocket* socket) {
    _socket = socket;
    // The thread ends in one of two ways: the quit flag, tested before each pass, or a true result
    // from onWorkerLoop.
    _worker = new std::thread([this, socket] {
        socket->onWorkerStarted();
        while (!_quit.load()) {
            if (socket->onWorkerLoop()) break;
        }
        // A connection the server closed ends through the quit flag: its context goes too.
        socket->destroyContext();
    });
    return true;
}

void WsThreadHelper::joinWorker() {
    // A thread cannot join itself, hence the id check. After one join the thread is no longer
    // joinable, so repeated calls do nothing.
    if (_worker != nullptr && _worker->joinable() && _worker->get_id() != std::this_thread::get_id()) {
        _worker->join();
    }
}

void WsThreadHelper::unscheduleUpdate() {
    _delivering = false;
    _scheduler->unscheduleAllForTarget(this);
}

// Takes ownership of the message: update deletes it after delivery, or the helper's destructor
// does. The count changes under the same lock as the list, so the two agree whenever the lock is
// free.
void WsThreadHelper::postToMainThread(WsThreadMessage* message) {
    std::lock_guard<std::mutex> lock(_mainThreadMutex);
    _mainThreadList.push_back(message);
    ++_mainBacklog;
}

void WsThreadHelper::postToWorker(WsThreadMessage* message) {
    std::lock_guard<std::mutex> lock(_workerMutex);
    _workerList.push_back(message);
}

void WsThreadHelper::update(float) {
    // Reads the counter without the lock, so an idle frame costs no locking. A message posted just
    // after this test waits for the next frame.
    if (_mainBacklog.load() == 0) return;
    std::list<WsThreadMessage*> batch;
    {
        std::lock_guard<std::mutex> lock(_mainThreadMutex);
        if (_mainThreadList.empty()) return;
        // Swapping the list out lets delegates run without the lock, so the worker can keep
        // posting meanwhile.
        batch.swap(_mainThreadList);
        _mainBacklog = 0;
    }
    // A delegate may delete the socket, and with it this helper's last other holder.
    retain();
    for (WsThreadMessage* message : batch) {
        // Tested again for each message, because the previous delegate call may have closed or
        // deleted the socket. Undelivered messages are still freed.
        if (_socket != nullptr && _delivering) _socket->onMainThreadMessage(message);
        delete message;
    }
    release();
}

// ---------------------------------------------------------------- socket

WebSocket::WebSocket() { wsQuietLibrary(); }

WebSocket::~WebSocket() {
    // close() returns early when the socket is already closing or closed, so the steps below stop
    // and join the worker themselves. Detaching comes before the release because a running
    // update() may keep the helper alive beyond this destructor.
    close();
    if (_helper != nullptr) {
        // The worker reads this socket until it ends.
        _helper->stopWorker();
        _helper->joinWorker();
        _helper->detachSocket();
        _helper->release();
        _helper = nullptr;
    }
    destroyContext();
    if (_protocols != nullptr) {
        // The library context refers to this table, so it is freed only after the context is gone.
        // The walk ends at the zeroed record that init leaves last.
        for (lws_protocols* record = _protocols; record->callback != nullptr; ++record) {
            delete[] record->name;
        }
        delete[] _protocols;
    }
}

void WebSocket::parseUrl(const std::string& url, std::string* host, int* port, std::string* path, bool* secure) {
    std::string copy = url;
    *secure = false;
    if (copy.compare(0, 5, "ws://") == 0) copy.erase(0, 5);
    if (copy.compare(0, 6, "wss://") == 0) {
        copy.erase(0, 6);
        *secure = true;
    }
    const size_t slash = copy.find('/');
    const std::string authority = copy.substr(0, slash);
    const size_t colon = authority.find(':');
    *port = 80;
    if (colon != std::string::npos) {
        long value = 0;
        // Digits are read up to the first other character. Capping at 65536 on every step keeps a
        // long digit string from overflowing: "99999" ends as 65536.
        for (size_t i = colon + 1; i < authority.size() && authority[i] >= '0' && authority[i] <= '9'; ++i) {
            value = value * 10 + (authority[i] - '0');
            if (value > 65535) value = 65536;  // no such port: the connection fails
        }
        *port = static_cast<int>(value);
    }
    *path = "/" + (slash == std::string::npos ? std::string() : copy.substr(slash + 1));
    *host = authority.substr(0, colon);
}

bool WebSocket::init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols) {
    _delegate = &delegate;
    bool secure = false;
    parseUrl(url, &_host, &_port, &_path, &secure);
    _secure = secure ? 1 : 0;

    const size_t count = protocols != nullptr && !protocols->empty() ? protocols->size() : 1;
    _protocols = new lws_protocols[count + 1];
    // The extra record stays zero, and its null callback marks the end of the table for the
    // library and for the loops here.
    std::memset(static_cast<void*>(_protocols), 0, sizeof(lws_protocols) * (count + 1));
    for (size_t i = 0; i < count; ++i) {
        // The two branches differ in type, so the result is a temporary string; binding it to a
        // const reference keeps it alive for this iteration.
        const std::string& name = protocols != nullptr && !protocols->empty() ? (*protocols)[i] : kWsDefaultProtocol;
        char* copy = new char[name.size() + 1];
        std::memcpy(copy, name.c_str(), name.size() + 1);
        _protocols[i].name = copy;
        _protocols[i].callback = wsProtocolCallback;
    }

    // _helper must be set before the thread starts, since the worker posts its events through it.
    _helper = new WsThreadHelper();
    _helper->startWorker(this);
    return true;
}

std::string WebSocket::getJoinedProtocolNames() const {
    std::string joined;
    for (const lws_protocols* record = _protocols; record != nullptr && record->callback != nullptr; ++record) {
        if (!joined.empty()) joined += ", ";
        joined += record->name;
    }
    return joined;
}

// If the state changes after this test, the queued message may never be written; the helper's
// destructor then frees it.
void WebSocket::send(const std::string& message) {
    if (_readyState.load() != State::OPEN || _helper == nullptr) return;
    auto* data = new Data();
    data->bytes = new char[message.size() + 1];
    std::memcpy(data->bytes, message.c_str(), message.size() + 1);
    data->length = static_cast<ssize_t>(message.size());
    _helper->postToWorker(new WsThreadMessage(WsThreadMessage::SEND_TEXT, data));
}

void WebSocket::send(const unsigned char* binaryMessage, unsigned int length) {
    if (_readyState.load() != State::OPEN || _helper == nullptr) return;
    auto* data = new Data();
    data->bytes = new char[length > 0 ? length : 1];
    // An empty message may come with a null pointer, which must not reach memcpy.
    if (length > 0) std::memcpy(data->bytes, binaryMessage, length);
    data->length = static_cast<ssize_t>(length);
    data->isBinary = true;
    _helper->postToWorker(new WsThreadMessage(WsThreadMessage::SEND_BINARY, data));
}

void WebSocket::close() {
    // Delivery stops even when the socket is already closing or closed, so events still queued do
    // not reach the delegate after this.
    if (_helper != nullptr) _helper->unscheduleUpdate();
    State state = _readyState.load();
    do {
        if (state == State::CLOSING || state == State::CLOSED) return;
    } while (!_readyState.compare_exchange_weak(state, State::CLOSED));
    // The worker's next pass destroys the context and ends the thread.
    if (_helper != nullptr) _helper->joinWorker();
    if (_delegate != nullptr) _delegate->onClose(this);
}

void WebSocket::onWorkerStarted() {
    lws_context_creation_info info;
    std::memset(&info, 0, sizeof info);
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = _protocols;
    info.extensions = kWsExtensions;
    info.gid = -1;
    info.uid = -1;
    // wsProtocolCallback gets back to this socket through this pointer.
    info.user = this;
    // No TLS: the options leave the library's TLS set-up out.
    _context = lws_create_context(&info);
    if (_context == nullptr) return;
    if (_readyState.load() != State::CONNECTING) return;  // closed before the worker ran

    // Kept in a local because connect stores only the pointer, which must stay valid through the
    // connect call.
    const std::string names = getJoinedProtocolNames();
    lws_client_connect_info connect;
    std::memset(&connect, 0, sizeof connect);
    connect.context = _context;
    connect.address = _host.c_str();
    connect.port = _port;
    connect.ssl_connection = _secure ? LCCSCF_USE_SSL : 0;
    connect.path = _path.c_str();
    connect.host = _host.c_str();
    connect.origin = _host.c_str();
    connect.protocol = names.c_str();
    connect.ietf_version_or_minus_one = -1;
    _connection = lws_client_connect_via_info(&connect);
    // The library may also have raised a connection error during the call; reportFailure ignores
    // the second report.
    if (_connection == nullptr) reportFailure();
}

bool WebSocket::onWorkerLoop() {
    const State state = _readyState.load();
    // A failed connection arrives here as CLOSING, a close() from the main thread as CLOSED.
    if (state == State::CLOSING || state == State::CLOSED) {
        destroyContext();
        return true;
    }
    // -1: service what is ready without waiting.
    if (_context != nullptr) lws_service(_context, -1);
    // Sets the pace of the worker; a close() that joins it can wait for the rest of this sleep.
    std::this_thread::sleep_for(kWsPassInterval);
    return false;
}

void WebSocket::onWorkerEnded() {}

void WebSocket::destroyContext() {
    if (_context == nullptr) return;
    // Destroying the context raises further events that re-enter onSocketEvent on this thread, so
    // the helper must still exist here.
    lws_context_destroy(_context);
    _context = nullptr;
    _connection = nullptr;
}

void WebSocket::reportFailure() {
    if (_failurePosted) return;
    State state = _readyState.load();
    do {
        // After close() has set CLOSED, the delegate gets no onError. Otherwise CLOSING makes the
        // next worker pass end the thread.
        if (state == State::CLOSING || state == State::CLOSED) return;
    } while (!_readyState.compare_exchange_weak(state, State::CLOSING));
    _failurePosted = true;
    _helper->postToMainThread(new WsThreadMessage(WsThreadMessage::TO_MAIN_ERROR));
}

void WebSocket::reportClose() {
    if (_closePosted) return;
    _closePosted = true;
    _helper->postToMainThread(new WsThreadMessage(WsThreadMessage::TO_MAIN_CLOSE));
}

int WebSocket::onSocketEvent(struct lws* wsi, int reason, void* in, size_t length) {
    switch (reason) {
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
        reportFailure();
        break;
    case LWS_CALLBACK_CLIENT_ESTABLISHED:
        // Succeeds only from CONNECTING, so a close() that came first is neither overwritten nor
        // followed by onOpen. The writable request starts the chain that writePending keeps going.
        if (wsCompareExchange(_readyState, State::CONNECTING, State::OPEN)) {
            lws_callback_on_writable(wsi);
            _helper->postToMainThread(new WsThreadMessage(WsThreadMessage::TO_MAIN_OPEN));
        }
        break;
    case LWS_CALLBACK_CLIENT_CLOSED:
    case LWS_CALLBACK_CLOSED:
        _helper->stopWorker();
        // If the old state was already CLOSED, close() on the main thread calls onClose itself.
        // After a failure it was CLOSING, so onClose follows onError.
        if (_readyState.exchange(State::CLOSED) != State::CLOSED) reportClose();
        break;
    case LWS_CALLBACK_CLIENT_RECEIVE:
        if (in != nullptr && length > 0) {
            gather(wsi, in, length);
            // A message past the limit: the connection ends as a failure.
            if (_readyState.load() == State::CLOSING) return -1;
        }
        break;
    case LWS_CALLBACK_CLIENT_WRITEABLE:
        writePending(wsi);
        break;
    case LWS_CALLBACK_PROTOCOL_DESTROY:
        if (_readyState.load() == State::CONNECTING) {
            reportFailure();
        } else if (_readyState.load() == State::CLOSING) {
            // After a failed connection, the worker's next pass destroys the context, and this
            // event then posts the close behind the error.
            reportClose();
        }
        break;
    // The older library's removal of a connecting socket's descriptor: this one removes
    // descriptors while it tries one address after another, and reports a connection
    // that finally fails as a connection error.
    case LWS_CALLBACK_DEL_POLL_FD:
    default:
        break;
    }
    return 0;
}

void WebSocket::gather(struct lws* wsi, const void* in, size_t length) {
    // Taken while nothing is pending, so later chunks of the same message keep the type of the
    // first.
    if (_pendingBytes.empty()) _pendingIsBinary = lws_frame_is_binary(wsi) != 0;
    // Tested before the chunk is copied, so the buffer never exceeds the limit; a message of
    // exactly the limit passes.
    if (static_cast<size_t>(_pendingLength) + length > _maxMessageSize) {
        log("WebSocket: an incoming message exceeds %zu bytes; closing the connection", _maxMessageSize);
        _pendingBytes.clear();
        _pendingBytes.shrink_to_fit();
        _pendingLength = 0;
        reportFailure();
        return;
    }
    // The vector grows geometrically: no reallocation per chunk.
    const auto* bytes = static_cast<const char*>(in);
    _pendingBytes.insert(_pendingBytes.end(), bytes, bytes + length);
    _pendingLength = static_cast<long long>(_pendingBytes.size());
    _remainingPayload = static_cast<long long>(lws_remaining_packet_payload(wsi));
    // Fragments of one message are joined: it ends with the final fragment's last byte.
    if (_remainingPayload != 0 || !lws_is_final_fragment(wsi)) return;

    auto* data = new Data();
    data->length = _pendingLength;
    data->isBinary = _pendingIsBinary;
    data->bytes = new char[_pendingBytes.size() + 1];
    std::memcpy(data->bytes, _pendingBytes.data(), _pendingBytes.size());
    data->bytes[_pendingBytes.size()] = '\0';
    _pendingBytes.clear();
    if (_pendingBytes.capacity() > kWsKeptCapacity) _pendingBytes.shrink_to_fit();
    _pendingLength = 0;
    _helper->postToMainThread(new WsThreadMessage(WsThreadMessage::TO_MAIN_MESSAGE, data));
}

// Sends at most one frame of the front message. With kFrameSize 2048, a text of 5000 bytes goes
// out as TEXT without FIN (2048), CONTINUATION without FIN (2048) and CONTINUATION with FIN (904).
// An empty message is one final frame of 0 bytes.
void WebSocket::writePending(struct lws* wsi) {
    {
        std::lock_guard<std::mutex> lock(_helper->_workerMutex);
        if (!_helper->_workerList.empty()) {
            WsThreadMessage* message = _helper->_workerList.front();
            auto* data = static_cast<Data*>(message->payload);
            const size_t remaining = static_cast<size_t>(data->length - data->sentBytes);
            const size_t n = remaining < kFrameSize ? remaining : kFrameSize;
            // lws_write builds the frame header in front of the payload, so LWS_PRE bytes must be
            // free before the pointer it gets.
            std::vector<unsigned char> buffer(LWS_PRE + n);
            if (n > 0) std::memcpy(buffer.data() + LWS_PRE, data->bytes + data->sentBytes, n);

            const bool ends = static_cast<size_t>(data->sentBytes) + n >= static_cast<size_t>(data->length);
            int mode = 0;
            if (data->sentBytes == 0) {
                mode = message->kind == WsThreadMessage::SEND_TEXT ? LWS_WRITE_TEXT : LWS_WRITE_BINARY;
                if (static_cast<size_t>(data->length) > kFrameSize) mode |= LWS_WRITE_NO_FIN;
            } else {
                mode = LWS_WRITE_CONTINUATION;
                if (!ends) mode |= LWS_WRITE_NO_FIN;
            }
            if (lws_write(wsi, buffer.data() + LWS_PRE, n, static_cast<lws_write_protocol>(mode)) >= 0) {
                if (ends) {
                    _helper->_workerList.pop_front();
                    delete message;
                } else {
                    data->sentBytes += static_cast<ssize_t>(n);
                }
            }
        }
    }
    // Asked for again even when the list is empty: send() only queues and does not wake the
    // library, so without this request later messages would stay unsent.
    lws_callback_on_writable(wsi);
}

void WebSocket::onMainThreadMessage(WsThreadMessage* message) {
    // Nothing of this socket is touched after a delegate call: the delegate may delete it.
    Delegate* delegate = _delegate;
    if (delegate == nullptr) return;
    switch (message->kind) {
    case WsThreadMessage::TO_MAIN_OPEN:
        delegate->onOpen(this);
        break;
    case WsThreadMessage::TO_MAIN_MESSAGE:
        // The data belongs to the message, which update() deletes after this call, so a delegate
        // must copy what it wants to keep.
        delegate->onMessage(this, *static_cast<Data*>(message->payload));
        break;
    case WsThreadMessage::TO_MAIN_ERROR:
        delegate->onError(this, ErrorCode::CONNECTION_FAILURE);
        break;
    case WsThreadMessage::TO_MAIN_CLOSE:
        // The worker may still be tearing down its context when this message arrives; joining
        // first lets the delegate delete the socket in onClose.
        if (_helper != nullptr) _helper->joinWorker();
        delegate->onClose(this);
        break;
    default:
        break;
    }
}

} // namespace network
} // namespace tessera
