#include "tessera/platform/host/TSHostWaveFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace tessera {
namespace host {

namespace {

// Enough of the stream's start to hold the writer's header up to its data chunk.
constexpr size_t kHeadBytes = 4096;

uint32_t readLE32(const unsigned char* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// False, with errno set, when the file took less than all of it.
bool writeLE32(int file, uint64_t offset, uint32_t value) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    ssize_t put;
    do {
        put = pwrite(file, bytes, sizeof bytes, static_cast<off_t>(offset));
    } while (put < 0 && errno == EINTR);
    if (put >= 0 && put != ssize_t(sizeof bytes)) errno = ENOSPC;
    return put == ssize_t(sizeof bytes);
}

} // namespace

struct WaveFileCopy::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    int file = -1;
    int readEnd = -1;
    // Guarded by the mutex. While `busy`, the copier alone touches the file, `written` and
    // `head`; once `copying` is false it never touches them again.
    bool copying = true;
    bool busy = false;
    bool writerClosed = false;
    std::string failure;
    bool emptied = false;
    uint64_t written = 0;
    std::vector<unsigned char> head;

    // Keeps the first reason given (none when empty).
    void fail(const std::string& reason) {
        std::lock_guard<std::mutex> lock(mutex);
        if (failure.empty()) failure = reason;
    }

    // Appends to the file; the system's reason when it did not take it all.
    std::string append(const unsigned char* bytes, size_t size) {
        if (!emptied) {
            struct stat status;
            if (fstat(file, &status) == 0 && S_ISREG(status.st_mode) && ftruncate(file, 0) != 0) {
                return std::strerror(errno);
            }
            emptied = true;
        }
        if (head.size() < kHeadBytes) head.insert(head.end(), bytes, bytes + std::min(size, kHeadBytes - head.size()));
        while (size > 0) {
            const ssize_t put = ::write(file, bytes, size);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return put < 0 ? std::strerror(errno) : std::strerror(ENOSPC);
            bytes += put;
            size -= size_t(put);
            written += uint64_t(put);
        }
        return std::string();
    }

    // Runs on the copier until the writer closes, whether or not we still copy by then. A
    // reader that quits (a pipe, a FIFO) or a file size limit would end the whole process with
    // a signal and no word: on this thread they fail the write instead, with the reason.
    void copy() {
        sigset_t quiet;
        sigemptyset(&quiet);
        sigaddset(&quiet, SIGPIPE);
        sigaddset(&quiet, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &quiet, nullptr);
        std::vector<unsigned char> buffer(64 * 1024);
        for (;;) {
            const ssize_t got = ::read(readEnd, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) fail(std::string("reading the pipe: ") + std::strerror(errno));
            if (got <= 0) break;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (!copying || !failure.empty()) continue;
                busy = true;
            }
            const std::string reason = append(buffer.data(), size_t(got));
            std::lock_guard<std::mutex> lock(mutex);
            busy = false;
            if (failure.empty()) failure = reason;
            changed.notify_all();
        }
        ::close(readEnd);
        std::lock_guard<std::mutex> lock(mutex);
        writerClosed = true;
        changed.notify_all();
    }

    // The RIFF size and the data chunk's size, from what the file holds: the writer's header
    // reaches to the data chunk, whose samples run to the end.
    std::string fillInSizes() {
        struct stat status;
        if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) return std::string();
        if (head.size() < 12 || std::memcmp(head.data(), "RIFF", 4) != 0 || std::memcmp(&head[8], "WAVE", 4) != 0) {
            return std::string();
        }
        uint64_t chunk = 12;
        while (chunk + 8 <= head.size() && std::memcmp(&head[chunk], "data", 4) != 0) {
            const uint64_t size = readLE32(&head[chunk + 4]);
            chunk += 8 + size + (size & 1);
        }
        if (chunk + 8 > head.size() || written > UINT32_MAX) return std::string();
        if (!writeLE32(file, 4, uint32_t(written - 8)) ||
            !writeLE32(file, chunk + 4, uint32_t(written - chunk - 8))) {
            return std::strerror(errno);
        }
        return std::string();
    }
};

WaveFileCopy::~WaveFileCopy() { finish(nullptr); }

bool WaveFileCopy::open(const std::string& path, std::string* why) {
    const auto refuse = [why](const std::string& reason) {
        if (why != nullptr) *why = reason;
        return false;
    };
    if (_shared != nullptr) return refuse("the copy was opened before");
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (file < 0) return refuse(std::strerror(errno));
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        const std::string reason = std::string("no pipe for the copy: ") + std::strerror(errno);
        ::close(file);
        return refuse(reason);
    }
    _shared = std::make_shared<Shared>();
    _shared->file = file;
    _shared->readEnd = ends[0];
    _writeEnd = ends[1];
    _writerPath = "/proc/self/fd/" + std::to_string(_writeEnd);
    std::shared_ptr<Shared> shared = _shared;
    _copier = std::thread([shared] { shared->copy(); });
    return true;
}

void WaveFileCopy::closeWriterEnd() {
    if (_writeEnd < 0) return;
    // The number stays taken, by /dev/null: a writer that opens the name again later (the
    // library reads its settings once and reopens the file with a device) writes nowhere
    // instead of into whatever file the number would go to next.
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere < 0 || dup3(nowhere, _writeEnd, O_CLOEXEC) < 0) ::close(_writeEnd);
    if (nowhere >= 0) ::close(nowhere);
    _writeEnd = -1;
}

std::string WaveFileCopy::failure() const {
    if (_shared == nullptr) return std::string();
    std::lock_guard<std::mutex> lock(_shared->mutex);
    return _shared->failure;
}

bool WaveFileCopy::finish(std::string* why, std::chrono::milliseconds wait) {
    if (_shared == nullptr) return true;
    Shared& shared = *_shared;
    if (shared.file >= 0) {
        closeWriterEnd();
        std::unique_lock<std::mutex> lock(shared.mutex);
        const bool closed = shared.changed.wait_for(lock, wait, [&] { return shared.writerClosed; });
        shared.copying = false;
        shared.changed.wait(lock, [&] { return !shared.busy; });
        lock.unlock();
        // Cut off, the copier reads on until the writer closes, holding what it shares.
        if (closed) {
            _copier.join();
        } else {
            _copier.detach();
        }
        if (failure().empty()) shared.fail(shared.fillInSizes());  // no reason when the sizes went in
        if (::close(shared.file) != 0) shared.fail(std::strerror(errno));
        shared.file = -1;
    }
    const std::string reason = failure();
    if (!reason.empty() && why != nullptr) *why = reason;
    return reason.empty();
}

} // namespace host
} // namespace tessera
