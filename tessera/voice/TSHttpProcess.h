#pragma once
// The library core's side of the HTTP layer: takes upload and download requests as plain
// records and reports every outcome through one result callback with a direction.

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "tessera/voice/TSVoiceTypes.h"

namespace tessera {
namespace parlokit {

class HttpProcess {
public:
    using ResultCallback = std::function<void(HttpDirection, const StCallBackInfo&)>;

    static HttpProcess* getInstance();
    virtual ~HttpProcess() = default;

    void setCallback(const ResultCallback& callback);
    // Starts an upload; when `notify` the outcome is reported with direction 1.
    void postFile(const char* url, const StCallBackInfo& request, const std::map<std::string, std::string>& params,
                  bool notify);
    // Starts a download; the outcome is reported with direction 0.
    void getFile(const StDownloadInfo& request);

private:
    HttpProcess() = default;
    void report(HttpDirection direction, const StCallBackInfo& result);

    std::mutex _mutex;
    ResultCallback _callback;
};

} // namespace parlokit
} // namespace tessera
