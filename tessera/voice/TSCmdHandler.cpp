/*
 * Builds HTTP requests and runs each on its own thread, handing the outcome back in two stages.
 * The work on the thread sends the request, gathers the answer in a local collector and returns a
 * closure; that closure later calls the completion on the main thread. Everything crossing between
 * the threads is captured by value or held by a shared pointer, so the caller's arguments need not
 * outlive the call. A separate closure reports null when no thread could be started.
 */
#include "tessera/voice/TSCmdHandler.h"

#include <mutex>
#include <random>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/core/TSStringUtils.h"
#include "tessera/core/TSThreadHandOff.h"
#include "tessera/platform/host/TSHostUrlConnection.h"

namespace tessera {
namespace parlokit {

namespace {

// Collects one exchange of the host's URL loading.
class CmdHandlerCollector : public host::UrlConnectionDelegate {
public:
    void didReceiveResponse(long statusCode, const host::UrlHeaderFields&) override { status = statusCode; }
    // The body may arrive in several pieces, which are appended in order.
    void didReceiveData(const char* bytes, size_t size) override { body.insert(body.end(), bytes, bytes + size); }
    void didFail(const std::string& description) override {
        failed = true;
        error = description;
    }
    // Nothing to do: the outcome is read from the fields once sendUrlRequest has returned.
    void didFinishLoading() override {}

    // The status starts at 0, so an exchange that ends without a response does not count as a
    // success even if no failure was reported.
    bool succeeded() const { return !failed && status >= 200 && status < 300; }

    long status = 0;
    bool failed = false;
    std::string error;
    std::vector<char> body;
};

// The request's thread is joined before its completion runs on the main thread; a request
// that cannot get a thread fails there at once.
void cmdHandlerOnThread(ThreadWork work, std::function<void()> failed) {
    runOnThreadThenOnMainThread(EngineServices::getInstance()->getScheduler(), std::move(work), std::move(failed));
}

// The generator is shared by all callers and changes its state on each draw, hence the lock. The
// number is padded to 16 hex digits, so 255 gives "Boundary+00000000000000FF": 25 characters, well
// within the buffer.
std::string cmdHandlerBoundary() {
    static std::mutex mutex;
    static std::mt19937_64 random{std::random_device{}()};
    std::lock_guard<std::mutex> lock(mutex);
    char text[64];
    snprintf(text, sizeof text, "Boundary+%016llX", static_cast<unsigned long long>(random()));
    return text;
}

} // namespace

// The instance is never deleted, so it stays valid for the rest of the process.
CmdHandler* CmdHandler::sharedInstance() {
    static CmdHandler* instance = nullptr;
    static std::once_flag once;
    std::call_once(once, [] { instance = new CmdHandler(); });
    return instance;
}

// Every part opens with "--" and the boundary; the form fields come in the map's key order. With
// null params the body holds just the file part.
std::vector<char> CmdHandler::multipartBody(const std::string& boundary,
                                            const std::map<std::string, std::string>* params,
                                            const std::vector<char>& data) {
    std::string head;
    if (params != nullptr) {
        for (const auto& field : *params) {
            head += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + field.first + "\"\r\n\r\n" +
                    field.second + "\r\n";
        }
    }
    head += "--" + boundary +
            "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"1.txt\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n";
    // The leading line break belongs to the closing delimiter, not to the file, so the uploaded
    // bytes need no line end of their own. The final "--" marks the end of the body.
    const std::string tail = "\r\n--" + boundary + "--\r\n";
    std::vector<char> body(head.begin(), head.end());
    body.insert(body.end(), data.begin(), data.end());
    body.insert(body.end(), tail.begin(), tail.end());
    return body;
}

void CmdHandler::postFile(const std::string& url, const std::map<std::string, std::string>* params,
                          const std::vector<char>& data, const PostCompletion& completion) {
    host::UrlRequest request;
    request.url = url;
    request.method = "POST";
    // The header and the body must carry the same boundary, or the server cannot split the parts;
    // it is therefore drawn once per request.
    const std::string boundary = cmdHandlerBoundary();
    request.setHeaderField("Content-Type", "multipart/form-data; boundary=" + boundary);
    request.body = multipartBody(boundary, params, data);
    request.hasBody = true;
    request.timeoutInterval = kTimeoutSeconds;
    cmdHandlerOnThread([request, completion]() -> std::function<void()> {
        CmdHandlerCollector collector;
        host::sendUrlRequest(request, collector);
        bool ok = collector.succeeded();
        std::string reply(collector.body.begin(), collector.body.end());
        if (ok) {
            // The check takes the address of its start pointer, so it gets a local one and the
            // reply itself is left alone.
            const UTF8* at = reinterpret_cast<const UTF8*>(reply.data());
            ok = isValidUtf8Text(&at, at + reply.size());
            if (!ok) log("上传失败:%s", "the reply is not UTF-8 text");
        } else {
            // The text built from the status is a temporary that lives until the end of this
            // statement, long enough for log to read it.
            log("上传失败:%s", collector.failed ? collector.error.c_str()
                                            : ("status " + std::to_string(collector.status)).c_str());
        }
        // The closure owns its copy of the reply. The pointer passed on is meant for use during
        // the completion; a receiver that needs the text later must copy it.
        return [completion, ok, reply]() {
            if (completion) completion(ok ? &reply : nullptr);
        };
    }, [completion]() {
        if (completion) completion(nullptr);
    });
}

void CmdHandler::getFile(const std::string& url, const std::map<std::string, std::string>*,
                         const GetCompletion& completion) {
    host::UrlRequest request;
    request.url = url;
    request.timeoutInterval = kTimeoutSeconds;
    cmdHandlerOnThread([request, completion]() -> std::function<void()> {
        CmdHandlerCollector collector;
        host::sendUrlRequest(request, collector);
        const bool ok = collector.succeeded();
        // The body is moved to shared ownership so that copying the closure does not copy the
        // downloaded bytes. The success test above does not depend on the body.
        auto body = std::make_shared<std::vector<char>>(std::move(collector.body));
        return [completion, ok, body]() {
            // An empty body with a 2xx status gives a non-null pointer to an empty vector, which
            // sets it apart from a failure.
            if (completion) completion(ok ? body.get() : nullptr);
        };
    }, [completion]() {
        if (completion) completion(nullptr);
    });
}

} // namespace parlokit
} // namespace tessera
