#pragma once
// The device's downloader: every task goes to one URL session whose events arrive on the
// main thread. At most countOfMaxProcessingTasks tasks start at creation; the others wait
// and start, in creation order, as tasks complete. A file task downloads into its storage
// path + the temporary suffix (its resume data) and is renamed into place when whole.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tessera/updater/TSDownloader.h"

namespace tessera {
namespace host {
class UrlSession;
}
namespace network {

class DownloadTaskApple : public IDownloadTask {
public:
    uint64_t sessionTask = 0;  // 0 while the task waits for its start
};

class DownloaderApple : public IDownloaderImpl {
public:
    explicit DownloaderApple(const DownloaderHints& hints);
    ~DownloaderApple() override;

    IDownloadTask* createPlatformTask(std::shared_ptr<const DownloadTask>& task) override;

    const DownloaderHints& getHints() const { return _hints; }

private:
    struct Wrapper {
        std::shared_ptr<const DownloadTask> task;
        DownloadTaskApple* platformTask = nullptr;  // owned by the task
        std::vector<unsigned char> data;
        int64_t bytesReceived = 0;
        int64_t totalBytesReceived = 0;
        std::string destination;
        std::string partialPath;
    };

    void start(const std::shared_ptr<Wrapper>& wrapper);
    void didReceiveData(uint64_t id, const char* bytes, size_t size, int64_t expected);
    void didWriteData(uint64_t id, int64_t written, int64_t total, int64_t expected);
    void didComplete(uint64_t id, long status, int errorCode, const std::string& errorText);
    void advanceQueue();

    DownloaderHints _hints;
    std::unique_ptr<host::UrlSession> _session;
    // One entry per created task: null for one started at creation, the task for a waiting one.
    std::deque<std::shared_ptr<Wrapper>> _taskQueue;
    std::map<uint64_t, std::shared_ptr<Wrapper>> _taskDict;
    std::shared_ptr<bool> _alive;
};

} // namespace network
} // namespace tessera
