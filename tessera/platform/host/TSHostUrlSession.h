#pragma once
// The host's stand-in for the system's URL session: transfers run together on one worker
// thread (one multi handle); every event is handed to the main thread through the poster
// given at construction, and none is delivered once the session is gone. A file transfer
// writes to a partial file of its own, which is its resume data: a later transfer to the
// same partial file asks for the rest with a Range request; a server that ignores (200) or
// refuses (416) the range makes it start over. Certificates are always verified, host
// name included.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tessera {
namespace host {

struct UrlSessionDelegate {
    // A data transfer's body chunk; `expected` is the body's announced length, -1 when unknown.
    std::function<void(uint64_t id, const char* bytes, size_t size, int64_t expected)> didReceiveData;
    // A file transfer wrote `written` bytes; `total` counts the resumed part too;
    // `expected` is -1 when unknown.
    std::function<void(uint64_t id, int64_t written, int64_t total, int64_t expected)> didWriteData;
    // The transfer ended. `errorCode` 0: it completed and `status` is the final HTTP status
    // (a file transfer's partial file then holds the whole body unless the status is 400 or
    // more, when nothing of the body was written). Otherwise the transport's code and text;
    // a file transfer keeps its partial file for a later resume.
    std::function<void(uint64_t id, long status, int errorCode, const std::string& errorText)> didComplete;
};

class UrlSession {
public:
    using Poster = std::function<void(std::function<void()>)>;

    // `post` runs a function on the main thread later; callable from any thread.
    UrlSession(const UrlSessionDelegate& delegate, Poster post);
    // Cancels every transfer (partial files stay) and joins the worker; nothing is
    // delivered afterwards. Main thread.
    ~UrlSession();
    UrlSession(const UrlSession&) = delete;
    UrlSession& operator=(const UrlSession&) = delete;

    // Start at once; the result names the transfer in the delegate's calls. `timeoutSeconds`
    // 0 keeps the transport's default. Main thread.
    uint64_t startDataTransfer(const std::string& url, unsigned timeoutSeconds);
    uint64_t startFileTransfer(const std::string& url, const std::string& partialPath, unsigned timeoutSeconds);

    struct Core;

private:
    std::shared_ptr<Core> _core;
};

} // namespace host
} // namespace tessera
