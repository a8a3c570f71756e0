// The debug console over real TCP on 127.0.0.1: a listening socket of the test's own
// handed to the console, POSIX clients reading with a deadline, and the main-thread
// queue drained by hand where a command posts its work.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/SceneFrame.h"
#include "support/TempDir.h"
#include "tessera/director/TSConsole.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/events/TSEventListenerTouch.h"
#include "tessera/events/TSTouch.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/scene2d/TSLayer.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {
namespace {

using Clock = std::chrono::steady_clock;
// Upper bound for each client wait and for the loops that poll the console's state. When it
// passes, the wait ends with whatever has arrived, so a missing reply fails a comparison instead
// of hanging the run.
constexpr auto kDeadline = std::chrono::seconds(3);

// A listening socket on 127.0.0.1 and a port the system picked; -1 on failure.
int listenOnLoopback(int* port) {
    // On success the caller owns the returned descriptor: it either hands it to the console or
    // closes it.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    // Zeroing the address leaves port 0, which asks the system to pick a free port when the socket
    // is bound.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The order matters: getsockname() can report the chosen port only after bind(), and it
    // overwrites the address that the port is then read from.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 8) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

// A terminal client: sends bytes, reads what arrives until a deadline.
class Client {
public:
    // A refused connection leaves _fd at -1, which connected() reports. A successful one shows
    // that the system queued it, not that the console has accepted it yet; connectClient() reads
    // the greeting for that.
    explicit Client(int port) {
        _fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            close(_fd);
            _fd = -1;
        }
    }
    ~Client() { closeNow(); }

    bool connected() const { return _fd >= 0; }
    // Writing to a connection the console has closed would raise SIGPIPE and end the test process;
    // MSG_NOSIGNAL turns that into an error return.
    void send(const std::string& bytes) { ::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Setting _fd to -1 makes a second call do nothing, so the destructor cannot close a
    // descriptor number that was reused in the meantime.
    void closeNow() {
        if (_fd >= 0) close(_fd);
        _fd = -1;
    }

    // Reads until `count` bytes have arrived (or the deadline passes); `pump` runs
    // between reads, for answers made on the main thread.
    std::string read(size_t count, const std::function<void()>& pump = nullptr) {
        const auto end = Clock::now() + kDeadline;
        // Bytes left over from an earlier read count first, so a reply that arrived together with
        // the previous one is returned without touching the socket.
        while (_buffer.size() < count && Clock::now() < end) {
            if (pump) pump();
            // With a pump the wait is a short 5 ms, so that work posted to the main thread is run
            // often; without one there is nothing to do between reads and 50 ms is enough.
            if (!waitReadable(pump ? 5 : 50)) continue;
            char chunk[4096];
            const ssize_t n = recv(_fd, chunk, sizeof(chunk), 0);
            // End of stream or an error ends the read early, and the caller gets fewer bytes than
            // it asked for.
            if (n <= 0) break;
            _buffer.append(chunk, size_t(n));
        }
        // Just the requested bytes are handed out. If five bytes arrived and two were asked for,
        // three stay in _buffer for the next read, so a surplus shows up there instead of being
        // lost.
        const std::string out = _buffer.substr(0, count);
        _buffer.erase(0, out.size());
        return out;
    }

    // True when the console closed the connection before the deadline.
    bool closedByPeer() {
        const auto end = Clock::now() + kDeadline;
        while (Clock::now() < end) {
            if (!waitReadable(50)) continue;
            char byte;
            const ssize_t n = recv(_fd, &byte, 1, 0);
            // A return of 0 is an orderly close, while a negative one, such as a reset, does not
            // count as one.
            if (n == 0) return true;
            if (n < 0) return false;
            // Bytes that come before the close are kept, so a later drain() can show what the
            // console sent on its way out.
            _buffer += byte;
        }
        return false;
    }

    // Whatever is buffered or arrives within a short wait: for asserting silence.
    std::string drain(int milliseconds) {
        // The wait starts again after each chunk, so this returns once the line has been quiet for
        // the given time, or at once when the peer has closed.
        while (waitReadable(milliseconds)) {
            char chunk[4096];
            const ssize_t n = recv(_fd, chunk, sizeof(chunk), 0);
            if (n <= 0) break;
            _buffer.append(chunk, size_t(n));
        }
        std::string out;
        out.swap(_buffer);
        return out;
    }

private:
    bool waitReadable(int milliseconds) {
        // poll() also reports a hang-up or an error, though just POLLIN is asked for, so a closed
        // connection counts as readable and the recv() that follows finds the end. A timeout gives
        // 0 and a failed poll -1; both mean not readable.
        pollfd p{_fd, POLLIN, 0};
        return poll(&p, 1, milliseconds) > 0;
    }

    int _fd = -1;
    std::string _buffer;
};

// Some replies include the terminating zero byte of their text. The explicit length keeps that
// byte in the string, where building it from the pointer alone would stop before it.
std::string withZero(const char* text) { return std::string(text, std::strlen(text) + 1); }

// The greeting of a new connection and the end of most replies. It is two bytes long, which is why
// so many tests read exactly 2.
const std::string kPrompt = "> ";
const std::string kUnknown = withZero("Unknown command. Type 'help' for options\n");

// Starts a fresh console on a port of its own for each test, with uploads directed to a temporary
// directory. The console serves from its own thread, so tests synchronise by reading a prompt
// before they look at the effect of a command.
class ConsoleTest : public testing::SceneFrame {
protected:
    void SetUp() override {
        SceneFrame::SetUp();
        _console = new Console();
        _writable.reset(new testing::TempDir("console"));
        FileUtils::getInstance()->setWritablePath(_writable->path() + "/");
        const int fd = listenOnLoopback(&_port);
        ASSERT_GE(fd, 0);
        // Once this succeeds the console has the descriptor and the fixture does not close it;
        // after a refusal it stays with the caller, as
        // ListeningTwiceIsRefusedAndAStoppedConsoleServesAgain shows.
        ASSERT_TRUE(_console->listenOnFileDescriptor(fd));
    }

    void TearDown() override {
        // Stopping comes first so that the update below drains what was posted while the console
        // was still serving, and the release comes after both.
        _console->stop();
        // Answers still queued for the main thread refer to the console.
        Director::getInstance()->getScheduler()->update(0);
        _console->release();
        FileUtils::getInstance()->setWritablePath("");
        _writable.reset();
        SceneFrame::TearDown();
    }

    // A connected client that has read its greeting.
    std::unique_ptr<Client> connectClient() {
        auto client = std::make_unique<Client>(_port);
        EXPECT_TRUE(client->connected());
        // Reading the greeting shows that the console has accepted the client, which the
        // descriptor count and the log forwarding tests rely on. It also keeps these two bytes out
        // of the first reply.
        EXPECT_EQ(client->read(2), kPrompt);
        return client;
    }

    // Runs the functions the console posted to the main thread.
    static void pump() { Director::getInstance()->getScheduler()->update(0); }

    Console* _console = nullptr;
    // The port connectClient() dials. A test that makes the console listen elsewhere has to store
    // the new port here first.
    int _port = 0;
    std::unique_ptr<testing::TempDir> _writable;
};

// The director's console is a separate object from the one the fixture creates.
TEST_F(ConsoleTest, DirectorOwnsOneFromInit) { EXPECT_NE(Director::getInstance()->getConsole(), nullptr); }

TEST_F(ConsoleTest, HelpListsTheBuiltinsInNameOrderWithTabs) {
    const std::pair<const char*, const char*> builtins[] = {
        {"allocator", "Display allocator diagnostics for all allocators"},
        {"config", "Print the Configuration object"},
        {"debugmsg", "Whether or not to forward the debug messages on the console. Args: [on | off]"},
        {"director", "director commands, type -h or [director help] to list supported directives"},
        {"exit", "Close connection to the console"},
        {"fileutils", "Flush or print the FileUtils info. Args: [flush | ] "},
        {"fps", "Turn on / off the FPS. Args: [on | off] "},
        {"help", "Print this message"},
        {"projection", "Change or print the current projection. Args: [2d | 3d]"},
        {"resolution", "Change or print the window resolution. Args: [width height resolution_policy | ]"},
        {"scenegraph", "Print the scene graph"},
        {"texture", "Flush or print the TextureCache info. Args: [flush | ] "},
        {"touch", "simulate touch event via console, type -h or [touch help] to list supported directives"},
        {"upload", "upload file. Args: [filename base64_encoded_data]"},
        {"version", "print version string "},
    };
    std::string expected = withZero("\nAvailable commands:\n");
    // The text has 21 characters, and the zero byte makes 22.
    ASSERT_EQ(expected.size(), 22u);
    for (const auto& builtin : builtins) {
        const std::string name = builtin.first;
        // The descriptions line up at column 32 with tab stops of eight. After the leading tab,
        // "director" (8 letters) ends at column 16 and needs two tabs, while "config" (6 letters)
        // ends at 14 and needs three.
        const std::string tabs = name.size() >= 8 ? "\t\t" : "\t\t\t";
        expected += "\t" + name + tabs + builtin.second + "\n";
    }
    expected += kPrompt;

    auto client = connectClient();
    // A carriage return before the line feed is trimmed away.
    for (const char* line : {"help\n", "help\r\n"}) {
        client->send(line);
        // Reading exactly the expected length leaves any extra byte in the client's buffer, where
        // it would shift the second round's answer and fail it.
        EXPECT_EQ(client->read(expected.size()), expected) << line;
    }
}

TEST_F(ConsoleTest, RepliesOnTheConsoleThreadByteForByte) {
    const char* kDirectorHelp =
        "available director directives:\n"
        "\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption\n"
        "\tend, exit this app.\n"
        "\tresume, resume all scheduled timers\n"
        "\tstop, Stops the animation. Nothing will be drawn.\n"
        "\tstart, Restart the animation again, Call this function only if [director stop] was called earlier\n";
    const char* kTouchHelp =
        "available touch directives:\n"
        "\ttap x y: simulate touch tap at (x,y)\n"
        "\tswipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).\n";
    // The length checks pin the texts above, so an accidental edit to one of them is noticed here
    // before it is compared with the console's answer.
    ASSERT_EQ(std::strlen(kDirectorHelp), 329u);
    ASSERT_EQ(std::strlen(kTouchHelp), 132u);
    // The rows share one connection and run in order, so a surplus byte in one reply breaks the
    // next row. An unknown command is reported, but an unknown directive of "director" or "touch"
    // gets just the prompt. Some texts end with a line feed, some with a zero byte and some with
    // neither.
    const struct {
        std::string line;
        std::string reply;
    } cases[] = {
        {"\r\n", kUnknown + kPrompt},
        {"\n", kUnknown + kPrompt},
        {"HELP\n", kUnknown + kPrompt},
        {"version\n", "tessera-3.10\n" + kPrompt},
        {"allocator\n",
         "allocator diagnostics not available. TS_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in tsConfig" + kPrompt},
        {"debugmsg\n", "Debug message is: off\n" + kPrompt},
        // Two blanks leave an empty word: the argument text is " on", which is not "on".
        {"fps  on\n", "FPS is: off\n" + kPrompt},
        {"projection 4d\n", "Unsupported argument: '4d'. Supported arguments: '2d' or '3d'\n" + kPrompt},
        {"texture dump\n", "Unsupported argument: 'dump'. Supported arguments: 'flush' or nothing" + kPrompt},
        {"fileutils On\n", "Unsupported argument: 'On'. Supported arguments: 'flush' or nothing" + kPrompt},
        {"director help\n", kDirectorHelp + kPrompt},
        {"director -h\n", kDirectorHelp + kPrompt},
        {"director sleep\n", kPrompt},
        {"touch help\n", kTouchHelp + kPrompt},
        {"touch tap 1 2 3\n", "touch: invalid arguments.\n" + kPrompt},
        {"touch tap x 2\n", "touch: invalid arguments.\n" + kPrompt},
        {"touch swipe 0 0 inf 0\n", "touch: invalid arguments.\n" + kPrompt},
        {"touch jump\n", kPrompt},
        {"upload\n", withZero("upload: invalid args! Type 'help' for options\n") + kPrompt},
        // What follows "upload" and its seventh byte is read as the next line.
        {"uploads\n", withZero("upload: invalid args! Type 'help' for options\n") + kPrompt + kUnknown + kPrompt},
    };
    auto client = connectClient();
    for (const auto& c : cases) {
        client->send(c.line);
        EXPECT_EQ(client->read(c.reply.size()), c.reply) << c.line;
    }
    // Nothing more than the replies above came.
    client->send("version\n");
    // 13 bytes of version line and 2 of prompt make the 15 that many tests below read.
    EXPECT_EQ(client->read(15), "tessera-3.10\n" + kPrompt);
    EXPECT_EQ(client->drain(20), "");
}

TEST_F(ConsoleTest, ALongLineIsCutAfter511Bytes) {
    // 511 bytes of "version" and blanks, then 88 more bytes and the line feed.
    const std::string line = "version" + std::string(504, ' ') + std::string(88, 'x') + "\n";
    // 7 + 504 blanks fill the 511 bytes, then 88 and the line feed make 600.
    ASSERT_EQ(line.size(), 600u);
    auto client = connectClient();
    client->send(line);
    // The first 511 bytes are answered as a command of their own, with the blanks after "version"
    // ignored. The remaining 88 letters and the line feed are then taken as a second, unknown
    // command, so two replies come for one line.
    const std::string expected = "tessera-3.10\n" + kPrompt + kUnknown + kPrompt;
    EXPECT_EQ(client->read(expected.size()), expected);
}

TEST_F(ConsoleTest, HalfALineHoldsUpNoOtherClient) {
    auto slow = connectClient();
    auto quick = connectClient();
    // An unfinished line belongs to its own connection: "vers" waits there while the other client
    // is served, and "ion" later completes it to "version".
    slow->send("vers");
    quick->send("version\n");
    EXPECT_EQ(quick->read(15), "tessera-3.10\n" + kPrompt);
    EXPECT_EQ(slow->drain(20), "");
    slow->send("ion\n");
    EXPECT_EQ(slow->read(15), "tessera-3.10\n" + kPrompt);
}

// Counts the entries of /proc/self/fd, so it needs Linux. The descriptor that the iteration itself
// opens is in each count and cancels out when two counts are compared.
size_t openDescriptors() {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

TEST_F(ConsoleTest, APeerThatClosedIsDroppedAndItsSocketClosed) {
    const size_t before = openDescriptors();
    {
        auto gone = connectClient();
        // The console runs in this process, so both ends of the connection appear in the count.
        EXPECT_EQ(openDescriptors(), before + 2);  // our end and the console's
    }
    // The console notices the closed peer on its own thread, at a moment the test cannot know, so
    // the count is polled until it returns to its old value.
    const auto end = Clock::now() + kDeadline;
    while (openDescriptors() != before && Clock::now() < end) std::this_thread::yield();
    EXPECT_EQ(openDescriptors(), before);
    auto other = connectClient();
    other->send("version\n");
    EXPECT_EQ(other->read(15), "tessera-3.10\n" + kPrompt);
}

TEST_F(ConsoleTest, ExitClosesOnlyThatClient) {
    auto leaving = connectClient();
    auto staying = connectClient();
    leaving->send("exit\n");
    EXPECT_TRUE(leaving->closedByPeer());
    // closedByPeer() has put whatever came before the close into the buffer, so an empty drain
    // here means that nothing was sent.
    EXPECT_EQ(leaving->drain(0), "");  // not even the prompt
    staying->send("version\n");
    EXPECT_EQ(staying->read(15), "tessera-3.10\n" + kPrompt);
}

TEST_F(ConsoleTest, ListeningTwiceIsRefusedAndAStoppedConsoleServesAgain) {
    int port = 0;
    const int second = listenOnLoopback(&port);
    ASSERT_GE(second, 0);
    // The refusal leaves the descriptor with the test, which closes it, and the first listener
    // goes on serving, as the client below checks.
    EXPECT_FALSE(_console->listenOnFileDescriptor(second));
    close(second);
    auto client = connectClient();
    client->send("version\n");
    EXPECT_EQ(client->read(15), "tessera-3.10\n" + kPrompt);

    _console->stop();
    EXPECT_FALSE(_console->isRunning());
    // Stopping also ends the connections that are open, not just the listening.
    EXPECT_TRUE(client->closedByPeer());

    // The new port goes into _port, so connectClient() reaches the restarted console.
    const int again = listenOnLoopback(&_port);
    ASSERT_GE(again, 0);
    ASSERT_TRUE(_console->listenOnFileDescriptor(again));
    auto next = connectClient();
    next->send("version\n");
    EXPECT_EQ(next->read(15), "tessera-3.10\n" + kPrompt);
}

TEST_F(ConsoleTest, AddedCommandsReplaceBuiltinsAndMayStopTheConsole) {
    // A command with a name already in use takes the place of the old one. The callback receives
    // the text after the name, so "version" alone gives arguments that differ from "halt" and the
    // console keeps running.
    _console->addCommand({"version", "mine", [this](int, const std::string& args) {
                              if (args == "halt") _console->stop();  // on the console's own thread
                          }});
    auto client = connectClient();
    client->send("version\n");
    EXPECT_EQ(client->read(2), kPrompt);  // the built-in's answer is gone
    client->send("version halt\n");
    EXPECT_TRUE(client->closedByPeer());
    // The connection can be closed before the console thread has finished, so the end of
    // isRunning() is waited for separately.
    const auto end = Clock::now() + kDeadline;
    while (_console->isRunning() && Clock::now() < end) std::this_thread::yield();
    EXPECT_FALSE(_console->isRunning());
}

TEST_F(ConsoleTest, ListenOnTCPBindsTheLoopbackUnlessToldOtherwise) {
    _console->stop();
    int port = 0;
    const int probe = listenOnLoopback(&port);
    ASSERT_GE(probe, 0);
    // The probe has to be closed before listenOnTCP() can bind the same port.
    close(probe);  // a port just found free

    {
        testing::LogCapture log;
        ASSERT_TRUE(_console->listenOnTCP(port));
        EXPECT_TRUE(log.contains("Console: listening on  127.0.0.1 : " + std::to_string(port)));
        // A second listen closes what it bound: the port is free again afterwards.
        EXPECT_FALSE(_console->listenOnTCP(0));
        EXPECT_TRUE(log.contains("Console already started. 'stop' it before calling 'listen' again"));
    }
    _port = port;
    auto client = connectClient();
    client->send("version\n");
    EXPECT_EQ(client->read(15), "tessera-3.10\n" + kPrompt);
    // Without this stop the next listen would be refused for already running, and the bad address
    // would not be what is tested.
    _console->stop();

    _console->setBindAddress("not-an-address");
    EXPECT_FALSE(_console->listenOnTCP(port));
    EXPECT_FALSE(_console->isRunning());
}

TEST_F(ConsoleTest, UploadWritesTheDecodedFileWhenItsLineEnds) {
    auto client = connectClient();
    // Split across writes: the content lands only once the line feed arrives.
    client->send("upload a.txt aGVs");
    // "aGVs" already decodes to "hel", yet neither a reply nor the target file may appear before
    // the line is complete.
    EXPECT_EQ(client->drain(30), "");
    EXPECT_FALSE(std::filesystem::exists(_writable->path() + "/a.txt"));
    client->send("bG8=\n");
    EXPECT_EQ(client->read(2), kPrompt);
    EXPECT_EQ(testing::readAll(_writable->path() + "/a.txt"), "hello");

    // An incomplete last group is dropped.
    client->send("upload b.bin YWJj ZA\n");
    EXPECT_EQ(client->read(2), kPrompt);
    // "YWJj" gives "abc", the blank is skipped, and "ZA" is two characters of a group of four, so
    // it adds nothing.
    EXPECT_EQ(testing::readAll(_writable->path() + "/b.bin"), "abc");
}

TEST_F(ConsoleTest, UploadRefusesNamesThatLeaveTheWritableDirectory) {
    // The name is refused as soon as it has been read. The data after it stays in the stream and
    // is answered as an unknown command, hence the second half of each reply.
    const std::string invalid = withZero("upload: invalid file name!\n");
    const struct {
        std::string line;
        std::string reply;  // the rest of a refused line is read as the next command line
    } cases[] = {
        {"upload ../x YQ==\n", invalid + kPrompt + kUnknown + kPrompt},
        {"upload a/b YQ==\n", invalid + kPrompt + kUnknown + kPrompt},
        {"upload .profile YQ==\n", invalid + kPrompt + kUnknown + kPrompt},
        {"upload .. YQ==\n", invalid + kPrompt + kUnknown + kPrompt},
        {"upload a:b YQ==\n", invalid + kPrompt + kUnknown + kPrompt},
    };
    // The writable directory one level down, so that "../x" would land in a directory of
    // this test's own.
    const std::string inner = _writable->path() + "/inner";
    std::filesystem::create_directory(inner);
    FileUtils::getInstance()->setWritablePath(inner + "/");
    auto client = connectClient();
    for (const auto& c : cases) {
        client->send(c.line);
        EXPECT_EQ(client->read(c.reply.size()), c.reply) << c.line;
    }
    // An empty directory covers the names that would have landed inside it, such as ".profile";
    // the check after it covers "../x", which would have landed one level up.
    EXPECT_TRUE(std::filesystem::is_empty(inner));
    EXPECT_FALSE(std::filesystem::exists(_writable->path() + "/x"));
}

TEST_F(ConsoleTest, AnUploadThatDoesNotFinishLeavesTheOldFile) {
    const std::string target = _writable->path() + "/keep.txt";
    testing::writeAll(target, "old");
    {
        auto client = connectClient();
        // There is no line feed, so the upload is still open when the client goes out of scope and
        // disconnects.
        client->send("upload keep.txt bmV3IGNvbnRlbnQ");
        EXPECT_EQ(client->drain(30), "");
    }  // the peer goes before the line ends
    auto other = connectClient();
    other->send("version\n");
    EXPECT_EQ(other->read(15), "tessera-3.10\n" + kPrompt);
    EXPECT_EQ(testing::readAll(target), "old");
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(_writable->path())) {
        (void)entry;
        ++files;
    }
    // The one file is keep.txt itself; a leftover temporary file would make the count 2.
    EXPECT_EQ(files, 1u);  // no partial file left behind
}

TEST_F(ConsoleTest, AnUploadPast16MiBIsRefused) {
    const std::string target = _writable->path() + "/big.bin";
    testing::writeAll(target, "old");
    auto client = connectClient();
    // 16 MiB and three bytes, as Base64 "AAAA" groups (three zero bytes each).
    const size_t groups = Console::MAX_UPLOAD_BYTES / 3 + 2;
    client->send("upload big.bin ");
    // 65536 groups of four characters. Sending in such pieces keeps each send made of whole
    // groups, and the last one is cut to the groups that remain.
    const std::string chunk(4 * 65536, 'A');
    for (size_t sent = 0; sent < groups; sent += 65536) {
        client->send(chunk.substr(0, 4 * std::min<size_t>(65536, groups - sent)));
    }
    client->send("\n");
    const std::string expected = withZero("can't create file!\n") + kPrompt;
    // One reply comes after the line feed, with no unknown-command text: unlike after a bad name,
    // the rest of an oversized upload is consumed and not read as commands.
    EXPECT_EQ(client->read(expected.size()), expected);
    EXPECT_EQ(testing::readAll(target), "old");
}

TEST_F(ConsoleTest, ForwardedLogLinesReachEveryClient) {
    auto first = connectClient();
    auto second = connectClient();
    first->send("debugmsg on\n");
    // The prompt comes after the command has taken effect, so the line logged next is sure to be
    // forwarded.
    EXPECT_EQ(first->read(2), kPrompt);
    tessera::log("to every client");
    EXPECT_EQ(first->read(16), "to every client\n");
    // The switch is for the whole console: the second client gets the line without having asked
    // for it.
    EXPECT_EQ(second->read(16), "to every client\n");

    first->send("debugmsg off\n");
    EXPECT_EQ(first->read(2), kPrompt);
    tessera::log("to nobody");
    first->send("debugmsg\n");
    // Had "to nobody" been forwarded, it would stand before this report and the exact comparison
    // would fail. The second client, which expects no reply, is checked for silence instead.
    EXPECT_EQ(first->read(24), "Debug message is: off\n" + kPrompt);
    EXPECT_EQ(second->drain(20), "");
}

TEST_F(ConsoleTest, MainThreadCommandsChangeTheDirectorAtTheNextUpdate) {
    Director* director = Director::getInstance();
    auto client = connectClient();

    ASSERT_FALSE(director->isDisplayStats());
    client->send("fps on\n");
    // The prompt says that the command was read, not that it was carried out; the change itself
    // waits for pump().
    EXPECT_EQ(client->read(2), kPrompt);
    EXPECT_FALSE(director->isDisplayStats());  // posted, not yet run
    pump();
    EXPECT_TRUE(director->isDisplayStats());
    client->send("fps\n");
    EXPECT_EQ(client->read(13), "FPS is: on\n" + kPrompt);

    client->send("projection 2d\n");
    EXPECT_EQ(client->read(2), kPrompt);
    pump();
    EXPECT_EQ(director->getProjection(), Director::Projection::_2D);
    // Set directly because the console command takes just 2d or 3d, while its report also has to
    // name a custom projection.
    director->setProjection(Director::Projection::CUSTOM);
    client->send("projection\n");
    EXPECT_EQ(client->read(29), "Current projection: custom\n" + kPrompt);

    const double interval = director->getAnimationInterval();
    // Two lines in one write give two prompts. A single pump() then runs both posted functions in
    // the order they were sent; the other way round the director would end up paused.
    client->send("director pause\ndirector resume\n");
    EXPECT_EQ(client->read(4), kPrompt + kPrompt);
    pump();
    EXPECT_FALSE(director->isPaused());
    // Pausing lowers the frame rate, so resuming has to bring back the interval from before.
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), interval);
}

TEST_F(ConsoleTest, ScenegraphPrintsEachNodeByDepthOnTheMainThread) {
    Scene* scene = Scene::create();
    Node* child = Node::create();
    child->addChild(Node::create());
    scene->addChild(child);
    scene->addChild(Node::create());
    runOneFrame(scene);

    // Depth first, each node before its children, in child-list order (the scene's
    // default camera included).
    std::string expected = "\n";
    int count = 0;
    std::function<void(Node*, int)> walk = [&](Node* node, int depth) {
        // One dash for each level: the scene has none, its children one, its grandchildren two.
        expected += std::string(size_t(depth), '-') + " " + node->getDescription() + "\n";
        ++count;
        for (Node* c : node->getChildren()) walk(c, depth + 1);
    };
    walk(scene, 0);
    // The four are the scene, its two children and the grandchild. The default camera may add to
    // them, so the total is counted and not fixed.
    ASSERT_GE(count, 4);
    expected += "Total Nodes: " + std::to_string(count) + "\n" + kPrompt;
    // Checks the expected text itself, so that a walk that missed the grandchild could not agree
    // with a console that missed it too.
    EXPECT_NE(expected.find("\n-- " + child->getChildren().at(0)->getDescription()), std::string::npos);

    auto client = connectClient();
    client->send("scenegraph\n");
    EXPECT_EQ(client->read(2), kPrompt);  // the parser's, before the posted answer
    // The answer is made on the main thread, which is this one. Without the pump between reads
    // nothing would produce it and the read would run into its deadline. It ends with a prompt of
    // its own.
    EXPECT_EQ(client->read(expected.size(), &pump), expected);
}

TEST_F(ConsoleTest, ResolutionReportsAndChangesTheDesignSize) {
    auto client = connectClient();
    client->send("resolution\n");
    const std::string report =
        "Window Size:\n\t64 x 48 (points)\n\t64 x 48 (pixels)\n\t64 x 48 (design resolution)\n"
        "Resolution Policy: 0\nVisible Rect:\n\torigin: 0 x 0\n\tsize: 64 x 48\n";
    // The report comes without a pump, while the change below is posted and needs one.
    EXPECT_EQ(client->read(report.size() + 2), report + kPrompt);

    client->send("resolution 32 24 2\n");
    EXPECT_EQ(client->read(2), kPrompt);
    pump();
    EXPECT_EQ(_view->getDesignResolutionSize().width, 32);
    EXPECT_EQ(_view->getDesignResolutionSize().height, 24);
    EXPECT_EQ(_view->getResolutionPolicy(), ResolutionPolicy::SHOW_ALL);
}

// Records every touch a layer of the running scene is offered.
struct TouchRecord {
    std::string phase;
    int id;
    // In view coordinates, so it compares directly with the numbers typed in the command.
    Vec2 at;
};

// Adds a running scene whose layer listens for touches, and one client to send the commands. The
// simulated touches go through the event dispatcher, so the records show what a game's listener
// would see.
class ConsoleTouchTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        Scene* scene = Scene::create();
        Layer* layer = Layer::create();
        scene->addChild(layer);
        auto* listener = EventListenerTouchOneByOne::create();
        // Returning true claims the touch, so that the listener is also given its moves and its
        // end.
        listener->onTouchBegan = [this](Touch* t, Event*) {
            _touches.push_back({"began", t->getID(), t->getLocationInView()});
            return true;
        };
        listener->onTouchMoved = [this](Touch* t, Event*) {
            _touches.push_back({"moved", t->getID(), t->getLocationInView()});
        };
        listener->onTouchEnded = [this](Touch* t, Event*) {
            _touches.push_back({"ended", t->getID(), t->getLocationInView()});
        };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, layer);
        runOneFrame(scene);
        _client = connectClient();
    }
    void TearDown() override {
        // The client disconnects before the base class stops the console.
        _client.reset();
        ConsoleTest::TearDown();
    }

    // Sends a touch command, waits for its prompt and runs what it posted.
    void touch(const std::string& args) {
        _client->send("touch " + args + "\n");
        // Waiting for the prompt ensures that the touches have been posted; a pump before that
        // could find the queue still empty.
        EXPECT_EQ(_client->read(2), kPrompt);
        pump();
    }

    std::vector<TouchRecord> _touches;
    std::unique_ptr<Client> _client;
};

TEST_F(ConsoleTouchTest, TapIsOneBeganAndOneEndedForOneTouch) {
    touch("tap 10 20");
    ASSERT_EQ(_touches.size(), 2u);
    EXPECT_EQ(_touches[0].phase, "began");
    EXPECT_EQ(_touches[1].phase, "ended");
    // The same id shows that the end belongs to the touch that began.
    EXPECT_EQ(_touches[0].id, _touches[1].id);
    EXPECT_EQ(_touches[0].at, Vec2(10, 20));
    EXPECT_EQ(_touches[1].at, Vec2(10, 20));
}

TEST_F(ConsoleTouchTest, SwipeMovesOnePointAtATimeAlongTheLongerAxis) {
    touch("swipe 0 0 10 5");
    // The longer axis covers 10 points, so there are 10 steps: a began at the start, nine moves
    // and an ended that takes the last step.
    ASSERT_EQ(_touches.size(), 11u);
    EXPECT_EQ(_touches.front().phase, "began");
    EXPECT_EQ(_touches.front().at, Vec2(0, 0));
    for (int i = 1; i <= 9; ++i) {
        EXPECT_EQ(_touches[i].phase, "moved");
        EXPECT_FLOAT_EQ(_touches[i].at.x, float(i));
        // Ten points across for five down gives half a point of y for each step.
        EXPECT_FLOAT_EQ(_touches[i].at.y, 0.5f * i);
        EXPECT_EQ(_touches[i].id, _touches.front().id);
    }
    EXPECT_EQ(_touches.back().phase, "ended");
    EXPECT_EQ(_touches.back().at, Vec2(10, 5));

    _touches.clear();
    touch("swipe 0 0 0.5 0.5");
    // Less than one point of distance leaves no room for a move between began and ended.
    ASSERT_EQ(_touches.size(), 2u);
    EXPECT_EQ(_touches[0].phase, "began");
    EXPECT_EQ(_touches[1].phase, "ended");
}

TEST_F(ConsoleTouchTest, TouchesLeaveTheCRandomSequenceAlone) {
    std::srand(1234);
    // The first number after this seed. Seeding again rewinds the sequence, so the same number
    // must come out after the touches unless they drew from it.
    const int first = std::rand();
    std::srand(1234);
    touch("tap 1 1");
    touch("swipe 1 1 3 3");
    EXPECT_EQ(std::rand(), first);
    // Two for the tap, and three for the swipe over two points: began, one move, ended.
    EXPECT_EQ(_touches.size(), 5u);
}

} // namespace
} // namespace tessera
