#pragma once
// The debug console: a line-oriented text service on a TCP port for inspecting and
// driving a running game from a terminal (telnet, netcat). The director owns one; it
// stays silent until a script asks it to listen. One thread of its own serves every
// client: it greets with the prompt "> ", reads command lines, runs the named command
// and answers on the client's socket; it can also forward every engine log line.
//
// Wire rules kept for every client: a command line is at most 510 characters and its
// line feed (a longer one is cut after 511 bytes and the rest read as the next line);
// words are split at single blanks and trimmed; a line that begins with "upload"
// carries a file name and Base64 content instead.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tessera/core/TSRef.h"

namespace tessera {

class Console : public Ref {
public:
    struct Command {
        std::string name;
        std::string help;
        // Runs on the console thread with the client's socket and the argument text.
        std::function<void(int fd, const std::string& args)> callback;
    };

    // An upload whose decoded content grows past this is refused.
    static const size_t MAX_UPLOAD_BYTES = 16 * 1024 * 1024;

    Console();
    ~Console() override;

    // Binds to the bind address (127.0.0.1 unless set) and starts serving. False when
    // the port cannot be bound or the console is already running.
    bool listenOnTCP(int port);
    // Serves clients of an already listening socket, which the console then owns and
    // closes when it stops. False (the socket untouched) while running.
    bool listenOnFileDescriptor(int fd);
    // Closes every client and the listening socket and waits for the console thread
    // (within one 16 ms pass). A later listen serves again.
    void stop();
    // Numeric IPv4 address for the next listenOnTCP; empty means the loopback
    // address. "0.0.0.0" opens the console to every interface.
    void setBindAddress(const std::string& address);
    // Adds or replaces (built-ins included) the command of that name.
    void addCommand(const Command& cmd);
    // Queues a log line for the clients while forwarding is on ("debugmsg on").
    // Any thread.
    void log(const char* text);
    // Sends the bytes to the client connected on `fd`. False, and nothing sent, when
    // `fd` is not a client this console serves at this moment (gone, closing, or never
    // one): a number that scripts hand in may name any descriptor of the process.
    // Any thread.
    bool sendToClient(int fd, const void* data, size_t size);

    bool isRunning() const { return _running.load(); }

private:
    struct Client;

    void loop();
    void acceptClient();
    // Reads what the client has pending and handles every complete line; false when
    // the peer has closed or the read failed.
    bool readClient(Client& client);
    void parseBuffered(Client& client);
    // Each returns false when it needs more bytes.
    bool parseCommandLine(Client& client);
    bool parseUploadName(Client& client);
    bool parseUploadData(Client& client);
    void finishUpload(Client& client, bool lineEnded);
    // Decodes whole 4-character groups and appends them to the upload's file.
    void writeUploadGroups(Client& client, const char* text, size_t length);
    void runCommandLine(Client& client, const std::string& text);
    void forwardLogLines();
    void setForwardLog(bool on);
    void closeAll();
    Client* findClient(int fd);

    // Sends to a connected client only: an answer posted to the main thread may find
    // its client gone and the descriptor number reused.
    void sendRaw(int fd, const void* data, size_t size);
    void sendText(int fd, const char* text, bool withZero = false);
    void sendFormatted(int fd, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void postToMainThread(std::function<void()> function);

    void registerBuiltins();
    void commandAllocator(int fd, const std::string& args);
    void commandConfig(int fd, const std::string& args);
    void commandDebugMsg(int fd, const std::string& args);
    void commandDirector(int fd, const std::string& args);
    void commandExit(int fd, const std::string& args);
    void commandFileUtils(int fd, const std::string& args);
    void commandFps(int fd, const std::string& args);
    void commandHelp(int fd, const std::string& args);
    void commandProjection(int fd, const std::string& args);
    void commandResolution(int fd, const std::string& args);
    void commandSceneGraph(int fd, const std::string& args);
    void commandTextures(int fd, const std::string& args);
    void commandTouch(int fd, const std::string& args);
    void commandUpload(int fd, const std::string& args);
    void commandVersion(int fd, const std::string& args);
    void simulateTap(float x, float y);
    void simulateSwipe(float x1, float y1, float x2, float y2);

    int _listenfd = -1;
    std::vector<std::unique_ptr<Client>> _clients;  // in order of acceptance
    std::mutex _clientsMutex;  // guards the list against senders on other threads
    std::thread _thread;
    std::atomic<bool> _running{false};
    std::atomic<bool> _endThread{false};
    std::map<std::string, Command> _commands;  // byte-wise name order
    std::mutex _commandsMutex;
    std::atomic<bool> _sendDebugStrings{false};
    std::mutex _debugStringsMutex;
    std::vector<std::string> _debugStrings;  // log lines waiting for the clients
    intptr_t _touchId = 0;                   // the simulated finger; a new one per command
    std::string _bindAddress;
    std::string _writablePath;  // taken on the listening thread, for uploads
    unsigned _uploadCounter = 0;
};

} // namespace tessera
