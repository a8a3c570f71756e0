// The console's server: the serving thread, the line protocol and the upload.
// The built-in commands live in TSConsoleCommands.cpp.

#include "tessera/director/TSConsole.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tessera/director/TSDirector.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/core/TSUtils.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/host/TSHostSocket.h"

namespace tessera {

namespace {

const char kConsolePrompt[] = "> ";
const char kConsoleDefaultBindAddress[] = "127.0.0.1";
// One select period.
constexpr int kConsolePassMicroseconds = 16000;
// The first read of a line: long enough to recognise "upload".
constexpr size_t kConsoleHeadBytes = 6;
// A command line: 510 characters and its line feed.
constexpr size_t kConsoleLineBytes = 511;
constexpr size_t kConsoleMaxNameBytes = 511;
// Read at most this much of one client per pass, so a long upload does not starve the others.
constexpr size_t kConsoleReadChunk = 64 * 1024;

// Every live console, for the log sink: a line logged on any thread reaches each.
std::mutex s_consolesMutex;
std::vector<Console*> s_consoles;

void consoleLogSink(const char* text) {
    std::lock_guard<std::mutex> lock(s_consolesMutex);
    for (Console* console : s_consoles) console->log(text);
}

bool isConsoleForbiddenNameByte(char c) {
    return std::strchr(":/\\?%*<>\"|\r\n\t", c) != nullptr && c != '\0';
}

bool isConsoleBase64Alphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

std::vector<std::string> splitConsoleArguments(const std::string& text) {
    std::vector<std::string> words;
    if (text.empty()) return words;
    size_t start = 0;
    for (;;) {
        const size_t blank = text.find(' ', start);
        if (blank == std::string::npos) {
            words.push_back(text.substr(start));
            return words;
        }
        words.push_back(text.substr(start, blank - start));
        start = blank + 1;
    }
}

std::string trimConsoleSpaces(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

} // namespace

struct Console::Client {
    enum class Mode { COMMAND, UPLOAD_NAME, UPLOAD_DATA };

    int fd = -1;
    std::string pending;  // received and not parsed yet
    std::atomic<bool> closing{false};  // "exit": no more answers, closed at the end of the pass
    Mode mode = Mode::COMMAND;
    std::string uploadName;
    std::string uploadTarget;
    std::string uploadTemp;
    FILE* uploadFile = nullptr;
    bool uploadFailed = false;
    size_t uploadBytes = 0;
    char group[4] = {};
    size_t groupLength = 0;
};

Console::Console() {
    registerBuiltins();
    std::lock_guard<std::mutex> lock(s_consolesMutex);
    s_consoles.push_back(this);
}

Console::~Console() {
    {
        std::lock_guard<std::mutex> lock(s_consolesMutex);
        s_consoles.erase(std::remove(s_consoles.begin(), s_consoles.end(), this), s_consoles.end());
    }
    stop();
}

bool Console::listenOnTCP(int port) {
    const std::string address = _bindAddress.empty() ? kConsoleDefaultBindAddress : _bindAddress;
    std::string bound;
    const int fd = host::listenTCP(port, address, &bound);
    if (fd < 0) return false;
    tessera::log("Console: listening on  %s : %d", bound.c_str(), port);
    if (!listenOnFileDescriptor(fd)) {
        // Already serving: the socket just bound would otherwise stay open unserved.
        host::closeSocket(fd);
        return false;
    }
    return true;
}

bool Console::listenOnFileDescriptor(int fd) {
    if (_running.load()) {
        tessera::log("Console already started. 'stop' it before calling 'listen' again");
        return false;
    }
    // A thread that was stopped is finished; a new one serves again.
    if (_thread.joinable()) _thread.join();
    if (FileUtils* fileUtils = FileUtils::getInstance()) _writablePath = fileUtils->getWritablePath();
    _listenfd = fd;
    _endThread = false;
    _running = true;
    _thread = std::thread(&Console::loop, this);
    return true;
}

void Console::stop() {
    if (!_running.load() && !_thread.joinable()) return;
    _endThread = true;
    // A command (a script's) may stop the console from its own thread: the loop ends
    // after this pass, and the next listen or the destructor joins it.
    if (_thread.joinable() && _thread.get_id() != std::this_thread::get_id()) _thread.join();
}

void Console::setBindAddress(const std::string& address) { _bindAddress = address; }

void Console::addCommand(const Command& cmd) {
    std::lock_guard<std::mutex> lock(_commandsMutex);
    _commands[cmd.name] = cmd;
}

void Console::log(const char* text) {
    if (text == nullptr || !_sendDebugStrings.load()) return;
    std::lock_guard<std::mutex> lock(_debugStringsMutex);
    _debugStrings.emplace_back(text);
}

// --- the serving thread ------------------------------------------------------------------------

void Console::loop() {
    while (!_endThread.load()) {
        std::vector<int> fds{_listenfd};
        for (const auto& client : _clients) fds.push_back(client->fd);
        const host::ReadyResult ready = host::waitReadable(fds, kConsolePassMicroseconds);
        if (ready.count < 0) {
            if (!ready.interrupted) log("Abnormal error in select()\n");
            continue;
        }

        std::vector<int> gone;
        for (int fd : ready.ready) {
            if (fd == _listenfd) {
                acceptClient();
                continue;
            }
            Client* client = findClient(fd);
            // A client an earlier one's command closed is not visited again.
            if (client == nullptr || client->closing) continue;
            if (!readClient(*client)) gone.push_back(fd);
        }
        for (const auto& client : _clients) {
            if (client->closing) gone.push_back(client->fd);
        }

        if (!gone.empty()) {
            std::lock_guard<std::mutex> lock(_clientsMutex);
            for (int fd : gone) {
                auto it = std::find_if(_clients.begin(), _clients.end(),
                                       [fd](const std::unique_ptr<Client>& c) { return c->fd == fd; });
                if (it == _clients.end()) continue;
                finishUpload(**it, false);
                host::closeSocket(fd);
                _clients.erase(it);
            }
        }

        forwardLogLines();
    }
    closeAll();
    _running = false;
}

void Console::acceptClient() {
    const int fd = host::acceptClient(_listenfd);
    if (fd < 0) return;
    {
        std::lock_guard<std::mutex> lock(_clientsMutex);
        auto client = std::make_unique<Client>();
        client->fd = fd;
        _clients.push_back(std::move(client));
    }
    sendText(fd, kConsolePrompt);
}

Console::Client* Console::findClient(int fd) {
    for (const auto& client : _clients) {
        if (client->fd == fd) return client.get();
    }
    return nullptr;
}

bool Console::readClient(Client& client) {
    // Readable with nothing pending: the peer has closed.
    const int pending = host::pendingBytes(client.fd);
    if (pending <= 0) return false;
    std::string chunk(std::min(static_cast<size_t>(pending), kConsoleReadChunk), '\0');
    const ssize_t n = host::receive(client.fd, &chunk[0], chunk.size());
    if (n <= 0) return false;
    client.pending.append(chunk.data(), static_cast<size_t>(n));
    parseBuffered(client);
    return true;
}

void Console::parseBuffered(Client& client) {
    for (;;) {
        if (client.closing) {
            client.pending.clear();
            return;
        }
        bool progressed = false;
        switch (client.mode) {
        case Client::Mode::COMMAND: progressed = parseCommandLine(client); break;
        case Client::Mode::UPLOAD_NAME: progressed = parseUploadName(client); break;
        case Client::Mode::UPLOAD_DATA: progressed = parseUploadData(client); break;
        }
        if (!progressed) return;
    }
}

bool Console::parseCommandLine(Client& client) {
    std::string& in = client.pending;
    const size_t head = std::min(in.size(), kConsoleHeadBytes);
    const size_t headFeed = in.find('\n');
    if (headFeed != std::string::npos && headFeed < head) {
        // The line ended within the first bytes: its text stops before the line feed.
        const std::string text = in.substr(0, headFeed);
        in.erase(0, headFeed + 1);
        runCommandLine(client, text);
        return true;
    }
    if (in.size() < kConsoleHeadBytes) return false;

    if (in.compare(0, kConsoleHeadBytes, "upload") == 0) {
        if (in.size() < kConsoleHeadBytes + 1) return false;
        const char next = in[kConsoleHeadBytes];
        in.erase(0, kConsoleHeadBytes + 1);
        if (next == ' ') {
            client.mode = Client::Mode::UPLOAD_NAME;
            client.uploadName.clear();
            return true;
        }
        // The rest of such a line is read as the next command line.
        sendText(client.fd, "upload: invalid args! Type 'help' for options\n", true);
        sendText(client.fd, kConsolePrompt);
        return true;
    }

    // The line feed is kept in the text (trimming drops it); a line without one
    // within 511 bytes is cut there.
    const size_t feed = in.find('\n', kConsoleHeadBytes);
    size_t length = 0;
    if (feed != std::string::npos && feed < kConsoleLineBytes) {
        length = feed + 1;
    } else if (in.size() >= kConsoleLineBytes) {
        length = kConsoleLineBytes;
    } else {
        return false;
    }
    const std::string text = in.substr(0, length);
    in.erase(0, length);
    runCommandLine(client, text);
    return true;
}

void Console::runCommandLine(Client& client, const std::string& text) {
    const std::vector<std::string> words = splitConsoleArguments(text);
    bool found = false;
    Command command;
    if (!words.empty()) {
        const std::string name = trimConsoleSpaces(words[0]);
        std::lock_guard<std::mutex> lock(_commandsMutex);
        auto it = _commands.find(name);
        if (it != _commands.end()) {
            command = it->second;
            found = true;
        }
    }
    if (found) {
        std::string args;
        for (size_t i = 1; i < words.size(); ++i) {
            if (i > 1) args += ' ';
            args += trimConsoleSpaces(words[i]);
        }
        if (command.callback) command.callback(client.fd, args);
    } else {
        sendText(client.fd, "Unknown command. Type 'help' for options\n", true);
    }
    sendText(client.fd, kConsolePrompt);
}

void Console::commandExit(int fd, const std::string&) {
    // Closed with the pass's other departures; nothing more is sent to it.
    if (Client* client = findClient(fd)) client->closing = true;
}

// --- upload ------------------------------------------------------------------------------------

bool Console::parseUploadName(Client& client) {
    std::string& in = client.pending;
    size_t used = 0;
    bool done = false;
    bool refused = false;
    while (used < in.size() && !done) {
        const char c = in[used++];
        if (c == ' ') {
            done = true;
        } else if (isConsoleForbiddenNameByte(c) || (client.uploadName.empty() && c == '.')) {
            // A name must stay a plain name in the writable directory: no separators,
            // and nothing hidden, "." or "..".
            refused = true;
            done = true;
        } else {
            client.uploadName += c;
            if (client.uploadName.size() == kConsoleMaxNameBytes) done = true;
        }
    }
    in.erase(0, used);
    if (!done) return false;

    client.mode = Client::Mode::COMMAND;
    if (refused) {
        sendText(client.fd, "upload: invalid file name!\n", true);
        sendText(client.fd, kConsolePrompt);
        return true;
    }

    FileUtils* fileUtils = FileUtils::getInstance();
    FILE* file = nullptr;
    if (!client.uploadName.empty() && fileUtils != nullptr && !_writablePath.empty()) {
        // The content lands in a hidden file of its own and replaces the target only
        // once its line has ended.
        client.uploadTarget = fileUtils->getSuitableFOpen(_writablePath + client.uploadName);
        client.uploadTemp = fileUtils->getSuitableFOpen(_writablePath + "." + client.uploadName + ".upload" +
                                                        std::to_string(++_uploadCounter));
        file = std::fopen(client.uploadTemp.c_str(), "wb");
    }
    if (file == nullptr) {
        sendText(client.fd, "can't create file!\n", true);
        sendText(client.fd, kConsolePrompt);
        return true;
    }
    client.uploadFile = file;
    client.uploadFailed = false;
    client.uploadBytes = 0;
    client.groupLength = 0;
    client.mode = Client::Mode::UPLOAD_DATA;
    return true;
}

void Console::writeUploadGroups(Client& client, const char* text, size_t length) {
    if (client.uploadFailed || length == 0) return;
    unsigned char* decoded = nullptr;
    const int n = base64Decode(reinterpret_cast<const unsigned char*>(text), unsigned(length), &decoded);
    if (n > 0) {
        client.uploadBytes += static_cast<size_t>(n);
        if (client.uploadBytes > MAX_UPLOAD_BYTES ||
            std::fwrite(decoded, 1, static_cast<size_t>(n), client.uploadFile) != static_cast<size_t>(n)) {
            client.uploadFailed = true;
        }
    }
    std::free(decoded);
}

bool Console::parseUploadData(Client& client) {
    std::string& in = client.pending;
    size_t used = 0;
    bool ended = false;
    while (used < in.size()) {
        // Whole groups of plain alphabet decode alike one by one or together: take a
        // run of them at once. A group with padding or other bytes goes alone.
        if (client.groupLength == 0) {
            size_t run = 0;
            while (used + run < in.size() && isConsoleBase64Alphabet(in[used + run])) ++run;
            run -= run % 4;
            if (run > 0) {
                writeUploadGroups(client, in.data() + used, run);
                used += run;
                continue;
            }
        }
        const char c = in[used++];
        if (c == '\n') {
            ended = true;
            break;
        }
        client.group[client.groupLength++] = c;
        if (client.groupLength < 4) continue;
        client.groupLength = 0;
        writeUploadGroups(client, client.group, 4);
    }
    in.erase(0, used);
    if (!ended) return false;
    // The bytes of an incomplete last group are dropped.
    client.groupLength = 0;
    finishUpload(client, true);
    sendText(client.fd, kConsolePrompt);
    return true;
}

void Console::finishUpload(Client& client, bool lineEnded) {
    if (client.uploadFile == nullptr) return;
    const bool closed = std::fclose(client.uploadFile) == 0;
    client.uploadFile = nullptr;
    client.mode = Client::Mode::COMMAND;
    if (lineEnded && closed && !client.uploadFailed &&
        std::rename(client.uploadTemp.c_str(), client.uploadTarget.c_str()) == 0) {
        return;
    }
    std::remove(client.uploadTemp.c_str());
    if (lineEnded) sendText(client.fd, "can't create file!\n", true);
}

// --- output ------------------------------------------------------------------------------------

bool Console::sendToClient(int fd, const void* data, size_t size) {
    std::lock_guard<std::mutex> lock(_clientsMutex);
    for (const auto& client : _clients) {
        if (client->fd == fd) {
            if (client->closing) return false;
            host::sendBytes(fd, data, size);
            return true;
        }
    }
    return false;
}

void Console::sendRaw(int fd, const void* data, size_t size) { sendToClient(fd, data, size); }

void Console::sendText(int fd, const char* text, bool withZero) {
    sendRaw(fd, text, std::strlen(text) + (withZero ? 1 : 0));
}

void Console::sendFormatted(int fd, const char* format, ...) {
    char buffer[16386];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (n < 0) return;
    sendRaw(fd, buffer, std::strlen(buffer));
}

void Console::postToMainThread(std::function<void()> function) {
    Director* director = Director::getInstance();
    if (Scheduler* scheduler = director->getScheduler()) scheduler->performFunctionInMainThread(function);
}

void Console::forwardLogLines() {
    std::vector<std::string> lines;
    {
        std::unique_lock<std::mutex> lock(_debugStringsMutex, std::try_to_lock);
        // A busy lock waits for a later pass rather than stalling the console.
        if (!lock.owns_lock() || _debugStrings.empty()) return;
        lines.swap(_debugStrings);
    }
    std::vector<int> fds;
    {
        std::lock_guard<std::mutex> lock(_clientsMutex);
        for (const auto& client : _clients) fds.push_back(client->fd);
    }
    for (const std::string& line : lines) {
        for (int fd : fds) sendRaw(fd, line.data(), line.size());
    }
}

void Console::closeAll() {
    std::lock_guard<std::mutex> lock(_clientsMutex);
    for (const auto& client : _clients) {
        finishUpload(*client, false);
        host::closeSocket(client->fd);
    }
    _clients.clear();
    host::closeSocket(_listenfd);
    _listenfd = -1;
}

void Console::setForwardLog(bool on) {
    // From the first "on", every engine log line is offered to the consoles.
    if (on) setLogSink(&consoleLogSink);
    _sendDebugStrings = on;
}

} // namespace tessera
