#pragma once
// Downloads URLs into memory (data tasks) or into files (file tasks). Every callback runs
// on the main thread, each task ends with exactly one of onDataTaskDone, onFileTaskDone or
// onTaskError, and nothing is called once the downloader is gone.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessera {
namespace network {

struct DownloaderHints {
    uint32_t countOfMaxProcessingTasks = 6;
    uint32_t timeoutInSeconds = 45;  // 0: the platform's default
    std::string tempFileNameSuffix = ".tmp";
};

class IDownloadTask {
public:
    virtual ~IDownloadTask() = default;
};

class DownloadTask {
public:
    static constexpr int ERROR_NONE = 0;
    static constexpr int ERROR_BAD_PARAMS = -1;
    static constexpr int ERROR_FILE_OP = -2;
    static constexpr int ERROR_PLATFORM = -3;

    virtual ~DownloadTask() = default;

    std::string identifier;
    std::string requestUrl;
    std::string storagePath;
    std::unique_ptr<IDownloadTask> platformTask;

    // The final HTTP status of the task's response, 0 before one arrived (or without one).
    // Set before the ending callback, so a data task's caller can tell an error page from
    // a document.
    long statusCode() const { return _statusCode; }
    void setStatusCode(long status) const { _statusCode = status; }

private:
    mutable long _statusCode = 0;
};

class IDownloaderImpl {
public:
    using TransferDataToBuffer = std::function<int64_t(void* buffer, int64_t length)>;
    virtual ~IDownloaderImpl() = default;
    virtual IDownloadTask* createPlatformTask(std::shared_ptr<const DownloadTask>& task) = 0;

    std::function<void(const DownloadTask&, int64_t, int64_t, int64_t, const TransferDataToBuffer&)> progressHandler;
    std::function<void(const DownloadTask&, int, int, const std::string&, std::vector<unsigned char>&)> finishHandler;
};

class Downloader {
public:
    Downloader();
    explicit Downloader(const DownloaderHints& hints);
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // Empty pointer (after onTaskError with ERROR_BAD_PARAMS) when the URL is empty.
    std::shared_ptr<const DownloadTask> createDownloadDataTask(const std::string& srcUrl,
                                                               const std::string& identifier = "");
    // Empty pointer (after onTaskError) when the URL or the storage path is empty.
    std::shared_ptr<const DownloadTask> createDownloadFileTask(const std::string& srcUrl,
                                                               const std::string& storagePath,
                                                               const std::string& identifier = "");

    std::function<void(const DownloadTask&, std::vector<unsigned char>&)> onDataTaskDone;
    std::function<void(const DownloadTask&)> onFileTaskDone;
    std::function<void(const DownloadTask&, int64_t bytesReceived, int64_t totalBytesReceived,
                       int64_t totalBytesExpected)>
        onTaskProgress;
    std::function<void(const DownloadTask&, int errorCode, int errorCodeInternal, const std::string& errorStr)>
        onTaskError;

private:
    std::unique_ptr<IDownloaderImpl> _impl;
};

} // namespace network
} // namespace tessera
