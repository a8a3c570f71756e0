/*
 * Turns requests for URLs into tasks for a DownloaderApple and translates its two handlers into
 * the public callbacks. A task is filled in first and then handed to createPlatformTask, which
 * tells a file task from a data task by its storage path. Results come back through finishHandler,
 * which picks one of the three ending callbacks. Unset callbacks are skipped.
 */
#include "tessera/updater/TSDownloader.h"

#include "tessera/updater/TSDownloaderApple.h"

namespace tessera {
namespace network {

Downloader::Downloader() : Downloader(DownloaderHints()) {}

// Both handlers capture this, so the object must stay at its address for as long as _impl lives.
Downloader::Downloader(const DownloaderHints& hints) : _impl(new DownloaderApple(hints)) {
    _impl->progressHandler = [this](const DownloadTask& task, int64_t received, int64_t totalReceived,
                                    int64_t totalExpected, const IDownloaderImpl::TransferDataToBuffer&) {
        if (onTaskProgress) onTaskProgress(task, received, totalReceived, totalExpected);
    };
    _impl->finishHandler = [this](const DownloadTask& task, int errorCode, int errorCodeInternal,
                                  const std::string& errorStr, std::vector<unsigned char>& data) {
        // Errors are sorted out first, so a failed file task reaches onTaskError and never
        // onFileTaskDone.
        if (errorCode != DownloadTask::ERROR_NONE) {
            if (onTaskError) onTaskError(task, errorCode, errorCodeInternal, errorStr);
            return;
        }
        if (!task.storagePath.empty()) {
            if (onFileTaskDone) onFileTaskDone(task);
        } else if (onDataTaskDone) {
            onDataTaskDone(task, data);
        }
    };
}

Downloader::~Downloader() {
    // Ends the implementation while the callbacks its handlers refer to still exist.
    _impl.reset();
}

std::shared_ptr<const DownloadTask> Downloader::createDownloadDataTask(const std::string& srcUrl,
                                                                       const std::string& identifier) {
    auto* task = new DownloadTask();
    // The shared pointer owns the task from here on; the raw pointer remains only because the
    // fields must be written through a non-const type.
    std::shared_ptr<const DownloadTask> pointer(task);
    task->requestUrl = srcUrl;
    task->identifier = identifier;
    if (srcUrl.empty()) {
        // Called before this method returns. The task is freed on return, so the callback must not
        // keep the reference.
        if (onTaskError) onTaskError(*task, DownloadTask::ERROR_BAD_PARAMS, 0, "URL or is empty.");
        return nullptr;
    }
    task->platformTask.reset(_impl->createPlatformTask(pointer));
    return pointer;
}

std::shared_ptr<const DownloadTask> Downloader::createDownloadFileTask(const std::string& srcUrl,
                                                                       const std::string& storagePath,
                                                                       const std::string& identifier) {
    auto* task = new DownloadTask();
    std::shared_ptr<const DownloadTask> pointer(task);
    task->requestUrl = srcUrl;
    task->storagePath = storagePath;
    task->identifier = identifier;
    if (srcUrl.empty() || storagePath.empty()) {
        if (onTaskError) onTaskError(*task, DownloadTask::ERROR_BAD_PARAMS, 0, "URL or storage path is empty.");
        return nullptr;
    }
    // storagePath must be set by now, since createPlatformTask reads it. The task takes ownership
    // of the returned object.
    task->platformTask.reset(_impl->createPlatformTask(pointer));
    return pointer;
}

} // namespace network
} // namespace tessera
