/*
 * Turns voice uploads and downloads into CmdHandler requests and each outcome into a
 * StCallBackInfo for one shared callback. The callback is looked up when a result arrives, not
 * when the request starts, so replacing it also affects requests under way. Data pointers in a
 * result refer to the reply's buffer and must be copied by a receiver that keeps them.
 */
#include "tessera/voice/TSHttpProcess.h"

#include <vector>

#include "tessera/voice/TSCmdHandler.h"

namespace tessera {
namespace parlokit {

HttpProcess* HttpProcess::getInstance() {
    // A function-local static: safe against first uses in two contexts.
    static HttpProcess* instance = new HttpProcess();
    return instance;
}

void HttpProcess::setCallback(const ResultCallback& callback) {
    std::lock_guard<std::mutex> lock(_mutex);
    _callback = callback;
}

void HttpProcess::report(HttpDirection direction, const StCallBackInfo& result) {
    ResultCallback callback;
    {
        // The callback is copied under the lock and called after its release, so it may itself
        // call setCallback without deadlocking on the mutex.
        std::lock_guard<std::mutex> lock(_mutex);
        callback = _callback;
    }
    if (callback) callback(direction, result);
}

void HttpProcess::postFile(const char* url, const StCallBackInfo& request,
                           const std::map<std::string, std::string>& params, bool notify) {
    const std::string urlText = url != nullptr ? url : "";
    std::vector<char> data;
    if (request.data != nullptr) data.assign(request.data, request.data + request.dataLen);
    StCallBackInfo kept = request;
    kept.data = nullptr;  // the caller's bytes are not kept past this call
    CmdHandler::sharedInstance()->postFile(
        urlText, params.empty() ? nullptr : &params, data, [this, kept, urlText, notify](const std::string* reply) {
            // Without notify the upload still runs, but neither success nor failure is reported.
            if (!notify) return;
            StCallBackInfo result;
            result.type = 1;
            // On failure only the type is set, so the receiver gets no label to tell which upload
            // failed.
            if (reply != nullptr) {
                result.data = reply->c_str();
                result.dataLen = reply->size();
                result.labelId = kept.labelId;
                result.url = urlText;
                result.duration = kept.duration;
            }
            report(HTTP_UPLOAD, result);
        });
}

void HttpProcess::getFile(const StDownloadInfo& request) {
    CmdHandler::sharedInstance()->getFile(request.url, nullptr, [this, request](const std::vector<char>* data) {
        StCallBackInfo result;
        // Label and type are filled in before the outcome is tested, so a failed download can
        // still be matched to its request.
        result.labelId = request.labelId;
        result.type = request.type;
        if (data != nullptr) {
            result.data = data->data();
            result.dataLen = data->size();
            result.url = request.url;
        }
        report(HTTP_DOWNLOAD, result);
    });
}

} // namespace parlokit
} // namespace tessera
