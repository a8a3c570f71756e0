#pragma once
// A WAV file written through a pipe, for a writer that takes only a file name and keeps its
// write failures to itself (the sound library's wave writer drops its device without a word
// when a write fails). The writer opens writerPath(); a thread of ours copies what comes
// through to the file, so a failed write is known at once, with the system's reason.
//
// A writer cannot seek a pipe, so the RIFF and data sizes it leaves in its header are filled
// in here when the copy ends, as it would have done on a file of its own. A file that cannot
// seek either (a FIFO, a terminal) keeps the sizes the writer wrote.

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace tessera {
namespace host {

class WaveFileCopy {
public:
    WaveFileCopy() = default;
    // Finishes the file when it was not.
    ~WaveFileCopy();
    WaveFileCopy(const WaveFileCopy&) = delete;
    WaveFileCopy& operator=(const WaveFileCopy&) = delete;

    // Opens `path` for writing (created when missing, emptied when the first bytes come), makes
    // the pipe and starts the copy. False, with the system's reason in `why`, when the file
    // cannot be opened for writing or no pipe can be had.
    bool open(const std::string& path, std::string* why);
    // The name by which the writer opens the pipe, until closeWriterEnd().
    const std::string& writerPath() const { return _writerPath; }
    // Gives up our own end of the pipe once the writer holds its own (or will not come):
    // the copy then ends when the writer closes. From then on the name leads to /dev/null
    // for the rest of the process (one descriptor kept).
    void closeWriterEnd();
    // The system's reason for the first write that failed, or empty. What comes after a failed
    // write is read and dropped, so that the writer never waits on the pipe. Any thread.
    std::string failure() const;
    // Waits up to `wait` for the writer to close, fills in the header's sizes and closes the
    // file. A writer still open then is cut off: the rest of what it writes is dropped. False,
    // with the reason in `why`, when any write, the sizes or the closing failed.
    bool finish(std::string* why, std::chrono::milliseconds wait = std::chrono::seconds(1));

private:
    struct Shared;  // what the copying thread shares with us, and keeps once cut off
    std::shared_ptr<Shared> _shared;
    int _writeEnd = -1;
    std::string _writerPath;
    std::thread _copier;
};

} // namespace host
} // namespace tessera
