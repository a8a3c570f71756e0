/*
 * Runs downloads on one worker thread that drives curl's multi interface, either handing the body
 * over in chunks or appending it to a partial file. The public calls queue a command under a mutex
 * and wake the worker, which owns a transfer until finish deletes it. Events go to the poster as
 * functions and take effect only while the session's sink is alive. A partial file that already
 * has bytes is continued with a range request, and a refused range leads to one restart from zero.
 * Destroying the session stops the worker and cancels what is open.
 */
#include "tessera/platform/host/TSHostUrlSession.h"

#include <curl/curl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace tessera {
namespace host {

namespace {

std::once_flag s_urlSessionCurlInit;

// Main-thread side of the session: the delegate, and whether it may still be called.
struct UrlSessionSink {
    UrlSessionDelegate delegate;
    // Read and cleared without a lock, so the poster has to run events on the thread that destroys
    // the session.
    bool alive = true;
};

struct UrlSessionCommand {
    uint64_t id = 0;
    std::string url;
    std::string partialPath;  // empty for a data transfer
    unsigned timeout = 0;
};

bool urlSessionMakeParents(const std::string& path) {
    std::string dir;
    // For "/a/b/c.part" this makes "/a" and "/a/b": the search starts at 1 to skip the root slash,
    // and the last component is not created. A directory that exists is no failure.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        dir = path.substr(0, slash);
        if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

} // namespace

// State of one download, on the heap because curl holds pointers to it and to its error buffer. It
// can outlive its easy handle: a restart gives it a new one.
struct UrlSessionTransfer {
    UrlSession::Core* core = nullptr;
    UrlSessionCommand command;
    CURL* easy = nullptr;
    FILE* file = nullptr;
    int64_t offset = 0;         // bytes of the partial file asked to be kept (Range start)
    int64_t written = 0;        // bytes written by this transfer
    int64_t expected = -1;
    int64_t contentRangeStart = -1;
    long status = 0;
    bool statusSeen = false;
    bool ranged = false;
    bool restarted = false;
    bool discard = false;
    // Once this is set the write callback returns 0, which makes curl end the transfer with a
    // write error.
    bool failedWrite = false;
    char errorText[CURL_ERROR_SIZE] = {};
};

// The mutex guards commands, stopping and nextId. While the worker runs, other threads touch multi
// only through curl_multi_wakeup, which curl allows from any thread.
struct UrlSession::Core {
    Poster post;
    std::shared_ptr<UrlSessionSink> sink;
    std::mutex mutex;
    std::deque<UrlSessionCommand> commands;
    bool stopping = false;
    CURLM* multi = nullptr;
    std::thread worker;
    uint64_t nextId = 1;
    std::map<CURL*, UrlSessionTransfer*> transfers;  // worker only

    void run();
    bool begin(UrlSessionTransfer* transfer, bool withRange);
    void finish(UrlSessionTransfer* transfer, CURLcode result);
    void seeStatus(UrlSessionTransfer* transfer);
    void complete(UrlSessionTransfer* transfer, long status, int code, const std::string& text);

    void deliver(std::function<void(UrlSessionSink&)> event) {
        // Captures the sink and not the core, so an event still waiting when the session is gone
        // finds valid memory and a false alive flag.
        std::shared_ptr<UrlSessionSink> target = sink;
        post([target, event]() {
            if (target->alive) event(*target);
        });
    }
};

namespace {

size_t urlSessionHeader(char* bytes, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<UrlSessionTransfer*>(user);
    const size_t length = size * count;
    static const char kField[] = "content-range:";
    if (length > sizeof kField && strncasecmp(bytes, kField, sizeof kField - 1) == 0) {
        // Copied because the header bytes carry no terminating null. "Content-Range: bytes
        // 500-999/1000" yields a start of 500.
        std::string value(bytes + sizeof kField - 1, length - (sizeof kField - 1));
        const size_t at = value.find("bytes");
        if (at != std::string::npos) transfer->contentRangeStart = std::strtoll(value.c_str() + at + 5, nullptr, 10);
    } else if (length >= 5 && std::strncmp(bytes, "HTTP/", 5) == 0) {
        transfer->contentRangeStart = -1;  // a new response (after a redirect)
    }
    return length;
}

size_t urlSessionWrite(char* bytes, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<UrlSessionTransfer*>(user);
    const size_t length = size * count;
    transfer->core->seeStatus(transfer);
    if (transfer->failedWrite) return 0;
    if (transfer->command.partialPath.empty()) {
        // curl reuses its buffer after the callback returns, while the posted event may run later,
        // so the event carries its own copy.
        std::string chunk(bytes, length);
        const uint64_t id = transfer->command.id;
        const int64_t expected = transfer->expected;
        transfer->core->deliver([id, chunk, expected](UrlSessionSink& sink) {
            if (sink.delegate.didReceiveData) sink.delegate.didReceiveData(id, chunk.data(), chunk.size(), expected);
        });
        return length;
    }
    // Claims the bytes as taken, so the transfer can run to its end and report the HTTP status
    // instead of a write error.
    if (transfer->discard) return length;
    if (std::fwrite(bytes, 1, length, transfer->file) != length) {
        transfer->failedWrite = true;
        return 0;
    }
    transfer->written += static_cast<int64_t>(length);
    const uint64_t id = transfer->command.id;
    const int64_t n = static_cast<int64_t>(length);
    const int64_t total = transfer->offset + transfer->written;
    const int64_t expected = transfer->expected;
    transfer->core->deliver([id, n, total, expected](UrlSessionSink& sink) {
        if (sink.delegate.didWriteData) sink.delegate.didWriteData(id, n, total, expected);
    });
    return length;
}

} // namespace

void UrlSession::Core::seeStatus(UrlSessionTransfer* transfer) {
    // Takes effect once per attempt: at the first body chunk, or from finish when no body came.
    if (transfer->statusSeen) return;
    transfer->statusSeen = true;
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &transfer->status);
    curl_off_t length = -1;
    curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (transfer->command.partialPath.empty()) {
        transfer->expected = length;
        return;
    }
    if (transfer->status >= 400) {
        transfer->discard = true;  // an error page never lands in the partial file
        return;
    }
    // A 206 that starts elsewhere, say at 0 when 500 was asked for, would put the wrong bytes
    // behind those kept.
    if (transfer->ranged && transfer->status == 206 && transfer->contentRangeStart != transfer->offset) {
        transfer->failedWrite = true;  // not the rest we asked for
        return;
    }
    if (transfer->ranged && transfer->status != 206) {
        // The whole body comes again: start the file over.
        if (ftruncate(fileno(transfer->file), 0) != 0) transfer->failedWrite = true;
        transfer->offset = 0;
    }
    // The server announces only the rest: 500 bytes kept plus a length of 500 give 1000.
    transfer->expected = length < 0 ? -1 : transfer->offset + length;
}

// Starts one attempt, the first or the restart, and clears what an earlier one left. On false
// nothing was registered, and the file and the transfer stay with the caller.
bool UrlSession::Core::begin(UrlSessionTransfer* transfer, bool withRange) {
    CURL* easy = curl_easy_init();
    if (easy == nullptr) return false;
    transfer->easy = easy;
    transfer->statusSeen = false;
    transfer->discard = false;
    transfer->written = 0;
    transfer->contentRangeStart = -1;
    transfer->errorText[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_URL, transfer->command.url.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 16L);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, urlSessionHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, urlSessionWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer);
    if (transfer->command.timeout > 0) {
        // The request times out after this long without progress, not after a fixed total.
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(transfer->command.timeout));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(transfer->command.timeout));
    }
    transfer->ranged = false;
    if (!transfer->command.partialPath.empty()) {
        transfer->offset = 0;
        if (withRange && transfer->file != nullptr && std::fseek(transfer->file, 0, SEEK_END) == 0) {
            transfer->offset = std::ftell(transfer->file);
        }
        // An empty file asks for no range; 500 bytes kept give "500-", which means from byte 500
        // to the end.
        if (transfer->offset > 0) {
            const std::string range = std::to_string(transfer->offset) + "-";
            curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());  // copied by curl
            transfer->ranged = true;
        }
    }
    transfers[easy] = transfer;
    curl_multi_add_handle(multi, easy);
    return true;
}

// An HTTP error can arrive with code 0, since curl counts a delivered error page as success; the
// receiver has to look at the status too.
void UrlSession::Core::complete(UrlSessionTransfer* transfer, long status, int code, const std::string& text) {
    const uint64_t id = transfer->command.id;
    deliver([id, status, code, text](UrlSessionSink& sink) {
        if (sink.delegate.didComplete) sink.delegate.didComplete(id, status, code, text);
    });
}

void UrlSession::Core::finish(UrlSessionTransfer* transfer, CURLcode result) {
    curl_multi_remove_handle(multi, transfer->easy);
    transfers.erase(transfer->easy);
    // A reply without a body is examined here, before the cleanup frees the handle that is asked.
    seeStatus(transfer);
    curl_easy_cleanup(transfer->easy);
    transfer->easy = nullptr;
    const bool isFile = !transfer->command.partialPath.empty();
    if (result == CURLE_OK && isFile && transfer->status == 416 && transfer->ranged && !transfer->restarted) {
        // The server refuses the range: the partial file is no use, fetch it whole.
        transfer->restarted = true;
        // When the restart begins, the transfer is back in the worker's map, so it is neither
        // completed nor deleted here. The restarted flag limits this to one try.
        if (ftruncate(fileno(transfer->file), 0) == 0 && begin(transfer, false)) return;
    }
    // Closing flushes buffered bytes, so a full disk may show only now. A success then turns into
    // a write error, while an earlier error keeps its code.
    if (isFile && transfer->file != nullptr && std::fclose(transfer->file) != 0 && result == CURLE_OK) {
        result = CURLE_WRITE_ERROR;
    }
    transfer->file = nullptr;
    if (result != CURLE_OK) {
        std::string text = transfer->errorText[0] != '\0' ? transfer->errorText : curl_easy_strerror(result);
        if (transfer->failedWrite && transfer->ranged && transfer->status == 206) {
            text = "the server sent another range than the one asked for";
        }
        complete(transfer, transfer->status, static_cast<int>(result), text);
    } else {
        complete(transfer, transfer->status, 0, std::string());
    }
    delete transfer;
}

void UrlSession::Core::run() {
    for (;;) {
        std::deque<UrlSessionCommand> incoming;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Commands still queued at this point are dropped without a completion.
            if (stopping) break;
            incoming.swap(commands);
        }
        for (UrlSessionCommand& command : incoming) {
            auto* transfer = new UrlSessionTransfer();
            transfer->core = this;
            transfer->command = std::move(command);
            if (!transfer->command.partialPath.empty()) {
                const std::string& path = transfer->command.partialPath;
                // Append mode puts each write at the current end, also after ftruncate has cut the
                // file, so no seek is needed before writing.
                if (urlSessionMakeParents(path)) transfer->file = std::fopen(path.c_str(), "ab");
                if (transfer->file == nullptr) {
                    complete(transfer, 0, CURLE_WRITE_ERROR, "cannot open " + path + ": " + std::strerror(errno));
                    delete transfer;
                    continue;
                }
            }
            if (!begin(transfer, true)) {
                if (transfer->file != nullptr) std::fclose(transfer->file);
                complete(transfer, 0, CURLE_OUT_OF_MEMORY, "cannot start the transfer");
                delete transfer;
            }
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            UrlSessionTransfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            // finish removes the handle, which invalidates message, so the result is passed by
            // value and message is not read afterwards.
            finish(transfer, message->data.result);
        }
        // Waits up to a second for socket activity. A wakeup sent before this call is kept and
        // ends it at once, so a new command does not sit out the wait.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Cancelled: partial files stay as they are, for a later resume.
    for (auto& entry : transfers) {
        curl_multi_remove_handle(multi, entry.first);
        curl_easy_cleanup(entry.first);
        if (entry.second->file != nullptr) std::fclose(entry.second->file);
        delete entry.second;
    }
    transfers.clear();
}

UrlSession::UrlSession(const UrlSessionDelegate& delegate, Poster post) : _core(std::make_shared<Core>()) {
    std::call_once(s_urlSessionCurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    _core->post = std::move(post);
    _core->sink = std::make_shared<UrlSessionSink>();
    _core->sink->delegate = delegate;
    _core->multi = curl_multi_init();
    Core* core = _core.get();
    // Started last, because run uses post, sink and multi without a lock. The plain pointer stays
    // valid since the destructor joins the worker before releasing the core.
    _core->worker = std::thread([core] { core->run(); });
}

UrlSession::~UrlSession() {
    // Comes first, so that events already posted do nothing when they run.
    _core->sink->alive = false;
    {
        std::lock_guard<std::mutex> lock(_core->mutex);
        _core->stopping = true;
    }
    curl_multi_wakeup(_core->multi);
    // The worker frees its remaining transfers before it returns; only then may multi be cleaned
    // up.
    _core->worker.join();
    curl_multi_cleanup(_core->multi);
}

uint64_t UrlSession::startDataTransfer(const std::string& url, unsigned timeoutSeconds) {
    return startFileTransfer(url, std::string(), timeoutSeconds);
}

uint64_t UrlSession::startFileTransfer(const std::string& url, const std::string& partialPath,
                                       unsigned timeoutSeconds) {
    UrlSessionCommand command;
    {
        std::lock_guard<std::mutex> lock(_core->mutex);
        command.id = _core->nextId++;
        command.url = url;
        command.partialPath = partialPath;
        command.timeout = timeoutSeconds;
        _core->commands.push_back(command);
    }
    curl_multi_wakeup(_core->multi);
    return command.id;
}

} // namespace host
} // namespace tessera
