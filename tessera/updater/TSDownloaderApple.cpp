/*
 * Runs downloads on one URL session and matches its events to tasks by transfer id.
 * createPlatformTask wraps a task and either starts it or queues it; start enters it in _taskDict,
 * where the data and progress events look it up. didComplete takes it out, settles the result,
 * calls finishHandler and then lets advanceQueue start one waiting task. An empty partialPath
 * marks a data task throughout.
 */
#include "tessera/updater/TSDownloaderApple.h"

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/platform/host/TSHostPaths.h"
#include "tessera/platform/host/TSHostUrlSession.h"

namespace tessera {
namespace network {

// The delegate's functions capture this, so the session must end no later than this object; the
// destructor resets it explicitly.
DownloaderApple::DownloaderApple(const DownloaderHints& hints)
    : _hints(hints), _alive(std::make_shared<bool>(true)) {
    host::UrlSessionDelegate delegate;
    delegate.didReceiveData = [this](uint64_t id, const char* bytes, size_t size, int64_t expected) {
        didReceiveData(id, bytes, size, expected);
    };
    delegate.didWriteData = [this](uint64_t id, int64_t written, int64_t total, int64_t expected) {
        didWriteData(id, written, total, expected);
    };
    delegate.didComplete = [this](uint64_t id, long status, int code, const std::string& text) {
        didComplete(id, status, code, text);
    };
    // The session's delegate queue is the main thread.
    Scheduler* scheduler = EngineServices::getInstance()->getScheduler();
    _session.reset(new host::UrlSession(
        delegate, [scheduler](std::function<void()> event) { scheduler->performFunctionInMainThread(event); }));
}

// The flag is cleared for a didComplete that may still be on the stack, when a finish handler
// destroys the downloader.
DownloaderApple::~DownloaderApple() {
    *_alive = false;
    // Cancels what runs; file tasks keep their partial files as resume data.
    _session.reset();
}

IDownloadTask* DownloaderApple::createPlatformTask(std::shared_ptr<const DownloadTask>& task) {
    auto* platformTask = new DownloadTaskApple();
    auto wrapper = std::make_shared<Wrapper>();
    wrapper->task = task;
    wrapper->platformTask = platformTask;
    // For example, "a/b.zip" with an empty suffix gets the partial path "a/b.zip.tmp" under
    // Documents. Data tasks leave both paths empty.
    if (!task->storagePath.empty()) {
        // A relative storage path lands in the Documents directory.
        wrapper->destination = task->storagePath[0] == '/'
                                   ? task->storagePath
                                   : host::getDocumentsDirectory() + "/" + task->storagePath;
        // Without a suffix the download would be written under its final name.
        const std::string suffix = _hints.tempFileNameSuffix.empty() ? ".tmp" : _hints.tempFileNameSuffix;
        wrapper->partialPath = wrapper->destination + suffix;
    }
    // Null entries hold the places of tasks started here, so the queue's size reaches the limit.
    // With a limit of 2, tasks A, B, C and D leave null, null, C, D.
    if (_taskQueue.size() < _hints.countOfMaxProcessingTasks) {
        start(wrapper);
        _taskQueue.push_back(nullptr);
    } else {
        _taskQueue.push_back(wrapper);
    }
    // The caller must give this object to the task. The wrapper's raw pointer to it stays valid
    // because the wrapper also holds the task.
    return platformTask;
}

void DownloaderApple::start(const std::shared_ptr<Wrapper>& wrapper) {
    const uint64_t id = wrapper->partialPath.empty()
                            ? _session->startDataTransfer(wrapper->task->requestUrl, _hints.timeoutInSeconds)
                            : _session->startFileTransfer(wrapper->task->requestUrl, wrapper->partialPath,
                                                          _hints.timeoutInSeconds);
    wrapper->platformTask->sessionTask = id;
    // This entry keeps the task alive until didComplete, even if the caller drops its own pointer.
    _taskDict[id] = wrapper;
}

void DownloaderApple::didReceiveData(uint64_t id, const char* bytes, size_t size, int64_t expected) {
    auto found = _taskDict.find(id);
    if (found == _taskDict.end()) return;
    // A second reference keeps the wrapper alive through the handler call, whatever happens to the
    // map meanwhile.
    std::shared_ptr<Wrapper> wrapper = found->second;
    wrapper->data.insert(wrapper->data.end(), bytes, bytes + size);
    wrapper->bytesReceived += static_cast<int64_t>(size);
    wrapper->totalBytesReceived += static_cast<int64_t>(size);
    if (!progressHandler) return;
    Wrapper* raw = wrapper.get();
    // Lets the handler drain the buffer from the front: with 100 bytes held and a length of 60, 60
    // are copied and 40 remain. totalBytesReceived is not reduced. The raw pointer is good only
    // during this call, so the handler must not keep the function.
    const TransferDataToBuffer transfer = [raw](void* buffer, int64_t length) -> int64_t {
        const int64_t count = std::min<int64_t>(length, static_cast<int64_t>(raw->data.size()));
        std::memcpy(buffer, raw->data.data(), static_cast<size_t>(count));
        raw->data.erase(raw->data.begin(), raw->data.begin() + count);
        raw->bytesReceived -= count;
        return count;
    };
    progressHandler(*wrapper->task, wrapper->bytesReceived, wrapper->totalBytesReceived, expected, transfer);
}

void DownloaderApple::didWriteData(uint64_t id, int64_t written, int64_t total, int64_t expected) {
    auto found = _taskDict.find(id);
    if (found == _taskDict.end() || !progressHandler) return;
    std::shared_ptr<Wrapper> wrapper = found->second;
    // The bytes of a file task are not held in memory, so the transfer function is empty; calling
    // it would throw std::bad_function_call.
    progressHandler(*wrapper->task, written, total, expected, TransferDataToBuffer());
}

void DownloaderApple::didComplete(uint64_t id, long status, int errorCode, const std::string& errorText) {
    auto found = _taskDict.find(id);
    if (found == _taskDict.end()) return;
    std::shared_ptr<Wrapper> wrapper = found->second;
    // Removed before the handler runs, so a further event with this id finds nothing. The local
    // wrapper keeps the task valid for the rest of the method.
    _taskDict.erase(found);
    const DownloadTask& task = *wrapper->task;
    task.setStatusCode(status);

    int code = DownloadTask::ERROR_NONE;
    int internal = 0;
    std::string text;
    std::vector<unsigned char> data;
    // A transport error outranks the HTTP status. Below it, a data task succeeds with any status,
    // while a file task fails from 400 up and its partial file is not moved into place.
    if (errorCode != 0) {
        code = DownloadTask::ERROR_PLATFORM;
        internal = errorCode;
        text = errorText;
    } else if (wrapper->partialPath.empty()) {
        data.swap(wrapper->data);
    } else if (status >= 400) {
        code = DownloadTask::ERROR_PLATFORM;
        char buffer[256];
        const int length = std::snprintf(buffer, sizeof buffer, "Downloader: Failed to download %s with status code (%d)",
                                         task.requestUrl.c_str(), static_cast<int>(status));
        // snprintf returns the length without the terminator: 255 still fits, while 256 was cut
        // short and is formatted again into 257 bytes.
        if (length >= static_cast<int>(sizeof buffer)) {
            std::vector<char> large(static_cast<size_t>(length) + 1);
            std::snprintf(large.data(), large.size(), "Downloader: Failed to download %s with status code (%d)",
                          task.requestUrl.c_str(), static_cast<int>(status));
            text = large.data();
        } else {
            text = buffer;
        }
    } else {
        // The partial file is whole: it replaces whatever is at the destination in one step.
        if (std::rename(wrapper->partialPath.c_str(), wrapper->destination.c_str()) != 0) {
            code = DownloadTask::ERROR_FILE_OP;
            internal = errno;
            text = std::strerror(errno);
        }
    }
    // A local copy of the pointer, because the member is gone if the handler destroys this object.
    std::shared_ptr<bool> alive = _alive;
    if (finishHandler) finishHandler(task, code, internal, text, data);
    if (!*alive) return;  // the handler destroyed the downloader
    advanceQueue();
}

// Each completion starts at most one waiting task. From null, null, C, D, the first completion
// drops both nulls and starts C; the next starts D.
void DownloaderApple::advanceQueue() {
    while (!_taskQueue.empty() && _taskQueue.front() == nullptr) _taskQueue.pop_front();
    if (_taskQueue.empty()) return;
    std::shared_ptr<Wrapper> next = _taskQueue.front();
    _taskQueue.pop_front();
    start(next);
}

} // namespace network
} // namespace tessera
