// The WebSocket client against two local servers: python3-websockets as an echo server,
// and a frame-level server of ours that records each frame and sends what a test asks.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "NetworkTestSupport.h"
#include "tessera/network/TSWebSocket.h"

namespace tessera {
namespace testing {
namespace {

using network::WebSocket;

// Records what the socket reports, in order: "open", "message:<text>" or
// "binary:<bytes>", "error", "close".
class RecordingDelegate : public WebSocket::Delegate {
public:
    void onOpen(WebSocket*) override { events.push_back("open"); }
    void onMessage(WebSocket* socket, const WebSocket::Data& data) override {
        // Built from the explicit length, so zero bytes inside a binary message are kept.
        const std::string bytes(data.bytes, static_cast<size_t>(data.length));
        if (!data.isBinary) {
            // Looks one byte past the reported length, where a text message must carry a zero.
            // Once false, the flag stays false, so a single check at the end covers the earlier
            // messages.
            terminated = terminated && data.bytes[data.length] == '\0';
            messages.push_back(bytes);
        }
        events.push_back((data.isBinary ? "binary:" : "message:") + bytes);
        // Must stay last: the hook may delete the socket, and nothing here touches the socket or
        // its data afterwards.
        if (onMessageHook) onMessageHook(socket);
    }
    void onClose(WebSocket*) override { events.push_back("close"); }
    void onError(WebSocket*, const WebSocket::ErrorCode& code) override {
        // Any other code gets a text that does not start with "error", so neither has("error") nor
        // count("error") takes it for a connection failure.
        events.push_back(code == WebSocket::ErrorCode::CONNECTION_FAILURE ? "error" : "other error");
    }

    bool has(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }
    size_t count(const std::string& prefix) const {
        size_t n = 0;
        // The comparison adds 1 or 0. A prefix such as "binary:" counts messages whatever their
        // bytes.
        for (const std::string& event : events) n += event.compare(0, prefix.size(), prefix) == 0;
        return n;
    }

    std::vector<std::string> events;
    std::vector<std::string> messages;
    bool terminated = true;
    std::function<void(WebSocket*)> onMessageHook;
};

class WebSocketTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_echo = new LocalServer(LocalServer::python("ws_echo_server.py"));
        s_frames = new LocalServer(LocalServer::python("ws_frame_server.py"));
    }
    static void TearDownTestSuite() {
        delete s_echo;
        delete s_frames;
        s_echo = s_frames = nullptr;
    }

    void SetUp() override {
        // Port 0 means that the server did not come up; its output then explains why.
        ASSERT_NE(s_echo->port(), 0) << s_echo->output();
        ASSERT_NE(s_frames->port(), 0) << s_frames->output();
    }

    static std::string echoUrl() { return "ws://127.0.0.1:" + std::to_string(s_echo->port()) + "/echo"; }
    static std::string framesUrl() { return "ws://127.0.0.1:" + std::to_string(s_frames->port()) + "/frames"; }

    // A socket connected to `url`, open when the test body starts.
    std::unique_ptr<WebSocket> open(const std::string& url, RecordingDelegate& delegate,
                                    const std::vector<std::string>* protocols = nullptr) {
        std::unique_ptr<WebSocket> socket(new WebSocket());
        // The socket reports to this delegate until it is destroyed, and destroying an open one
        // calls onClose. The delegate must therefore outlive it, which is why the tests declare
        // the delegate first.
        socket->init(delegate, url, protocols);
        // Waits for any event, not just "open", so a failed connection ends the wait at once and
        // shows up in the state check.
        EXPECT_TRUE(pumpUntil([&] { return !delegate.events.empty(); }));
        EXPECT_EQ(socket->getReadyState(), WebSocket::State::OPEN);
        return socket;
    }

    // Sends a text and waits for the next text message.
    static std::string ask(WebSocket& socket, RecordingDelegate& delegate, const std::string& text) {
        // Taken before sending, so that an earlier message is not mistaken for the answer.
        const size_t before = delegate.messages.size();
        socket.send(text);
        EXPECT_TRUE(pumpUntil([&] { return delegate.messages.size() > before; })) << "no answer to " << text;
        // Index before is the first message that arrived after the count was taken. After a
        // timeout there is none, and an empty string is returned instead of reading past the end.
        return delegate.messages.size() > before ? delegate.messages[before] : "";
    }

    static LocalServer* s_echo;
    static LocalServer* s_frames;
};

LocalServer* WebSocketTest::s_echo = nullptr;
LocalServer* WebSocketTest::s_frames = nullptr;

TEST(WebSocketUrlTest, HostPortAndPathComeFromTheUrl) {
    struct Case {
        const char* url;
        const char* host;
        int port;
        const char* path;
        bool secure;
    };
    // The port is read up to the first character that is not a digit: "12ab" gives 12 and an empty
    // port gives 0. A URL without a scheme is still parsed, as not secure.
    const Case cases[] = {
        {"ws://example.com", "example.com", 80, "/", false},
        {"wss://example.com/chat", "example.com", 80, "/chat", true},
        {"ws://example.com:8080", "example.com", 8080, "/", false},
        {"ws://example.com:8080/", "example.com", 8080, "/", false},
        {"ws://example.com/a/b?x=1&y=2", "example.com", 80, "/a/b?x=1&y=2", false},
        // A ':' in the path is not a port separator.
        {"ws://example.com/time/12:30", "example.com", 80, "/time/12:30", false},
        {"ws://example.com:9000/time/12:30", "example.com", 9000, "/time/12:30", false},
        {"ws://example.com:/x", "example.com", 0, "/x", false},
        {"ws://example.com:12ab/x", "example.com", 12, "/x", false},
        {"example.com:81/plain", "example.com", 81, "/plain", false},
    };
    for (const Case& c : cases) {
        std::string host;
        std::string path;
        // No case expects -1, so a port that parseUrl failed to set would be noticed.
        int port = -1;
        bool secure = false;
        WebSocket::parseUrl(c.url, &host, &port, &path, &secure);
        EXPECT_EQ(host, c.host) << c.url;
        EXPECT_EQ(port, c.port) << c.url;
        EXPECT_EQ(path, c.path) << c.url;
        EXPECT_EQ(secure, c.secure) << c.url;
    }
}

TEST_F(WebSocketTest, TextAndBinaryMessagesComeBackAsSent) {
    RecordingDelegate delegate;
    auto socket = open(echoUrl(), delegate);
    EXPECT_EQ(delegate.events, std::vector<std::string>{"open"});

    EXPECT_EQ(ask(*socket, delegate, "h\xC3\xA9llo w\xC3\xB6rld"), "h\xC3\xA9llo w\xC3\xB6rld");
    // Longer than one outgoing frame of 2048 bytes, so it leaves in pieces and must still come
    // back as one message.
    const std::string big(5000, 'x');
    EXPECT_EQ(ask(*socket, delegate, big), big);
    EXPECT_TRUE(delegate.terminated) << "a text message lacks its terminating zero";

    const unsigned char bytes[] = {1, 0, 2};
    socket->send(bytes, 3);
    // ask() cannot be used here because it waits for text messages only.
    ASSERT_TRUE(pumpUntil([&] { return delegate.count("binary:") == 1; }));
    // The explicit length is needed: built from the literal alone, the string would end at its
    // zero byte.
    EXPECT_TRUE(delegate.has("binary:" + std::string("\x01\x00\x02", 3)));

    socket->send("?binary");
    // The echoed bytes above were the first binary message, so the reply to this command is the
    // second.
    ASSERT_TRUE(pumpUntil([&] { return delegate.count("binary:") == 2; }));
    EXPECT_TRUE(delegate.has("binary:" + std::string("\x00\xFF\x80", 3)));
}

TEST_F(WebSocketTest, MessagesSentBeforeTheOpenAreDroppedAndLaterOnesKeepTheirOrder) {
    RecordingDelegate delegate;
    WebSocket socket;
    socket.init(delegate, echoUrl());
    // The open is delivered by scheduler updates, and none has run since init, so the state cannot
    // have been reported as open yet.
    EXPECT_EQ(socket.getReadyState(), WebSocket::State::CONNECTING);
    socket.send("too early");
    ASSERT_TRUE(pumpUntil([&] { return delegate.has("open"); }));
    for (const char* text : {"one", "two", "three"}) socket.send(text);
    ASSERT_TRUE(pumpUntil([&] { return delegate.messages.size() == 3; }));
    // Had the early text been queued instead of dropped, it would come first in this list.
    EXPECT_EQ(delegate.messages, (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(WebSocketTest, TheHandshakeOffersTheProtocolsJoinedAndPermessageDeflate) {
    RecordingDelegate delegate;
    const std::vector<std::string> protocols = {"superchat", "chat"};
    auto socket = open(echoUrl(), delegate, &protocols);
    EXPECT_EQ(socket->getJoinedProtocolNames(), "superchat, chat");
    const std::string headers = ask(*socket, delegate, "?headers");
    EXPECT_NE(headers.find("Sec-WebSocket-Protocol: superchat, chat"), std::string::npos) << headers;
    // Host and Origin are the host (the library writes the origin as a URL).
    EXPECT_NE(headers.find("Host: 127.0.0.1\n"), std::string::npos) << headers;
    EXPECT_NE(headers.find("Origin: http://127.0.0.1\n"), std::string::npos) << headers;
    // A loose check: "superchat" contains "chat", so either of the offered protocols passes.
    EXPECT_NE(ask(*socket, delegate, "?protocol").find("chat"), std::string::npos);
    EXPECT_EQ(ask(*socket, delegate, "?extensions"), "permessage-deflate");

    RecordingDelegate plain;
    // Without a protocol list the socket falls back to one default name.
    auto defaultSocket = open(echoUrl(), plain);
    EXPECT_EQ(defaultSocket->getJoinedProtocolNames(), "default-protocol");
}

TEST_F(WebSocketTest, LongMessagesGoOutInFramesOf2048Bytes) {
    RecordingDelegate delegate;
    auto socket = open(framesUrl(), delegate);
    struct Case {
        size_t size;
        bool binary;
        const char* frames;
    };
    // Each frame is listed as opcode, payload length and final flag, where 1 is text, 2 is binary
    // and 0 continues a message. 5000 bytes split into 2048 + 2048 + 904, with only the last
    // marked final. Exactly 2048 bytes need one frame with no empty one after it, while 2049 leave
    // a second frame of a single byte.
    const Case cases[] = {
        {5000, false, "1,2048,0;0,2048,0;0,904,1"},
        {2048, false, "1,2048,1"},
        {2049, true, "2,2048,0;0,1,1"},
        {3, true, "2,3,1"},
    };
    for (const Case& c : cases) {
        const std::string body(c.size, 'z');
        if (c.binary) {
            socket->send(reinterpret_cast<const unsigned char*>(body.data()), static_cast<unsigned>(body.size()));
        } else {
            socket->send(body);
        }
        // The server confirms every message it received whole.
        ASSERT_TRUE(pumpUntil([&] { return !delegate.messages.empty() && delegate.messages.back().rfind("got ", 0) == 0; }));
        // Compares "got ", the digits and the following space, 9 characters for 5000. The space
        // keeps a longer number with the same first digits from passing.
        EXPECT_EQ(delegate.messages.back().substr(0, 4 + std::to_string(c.size).size() + 1),
                  "got " + std::to_string(c.size) + " ");
        // This answer also becomes the last message, so the next round's wait cannot be satisfied
        // by the old "got" line.
        EXPECT_EQ(ask(*socket, delegate, "cmd:frames"), c.frames) << c.size;
    }
}

TEST_F(WebSocketTest, FragmentsOfAnIncomingMessageArriveAsOneMessageOfTheFirstFramesKind) {
    RecordingDelegate delegate;
    auto socket = open(framesUrl(), delegate);
    // Each fragment starts again at 'a', so sizes 3, 4 and 5 give "abc", "abcd" and "abcde",
    // joined in that order.
    EXPECT_EQ(ask(*socket, delegate, "cmd:fragments:text:3,4,5"), "abcabcdabcde");

    socket->send("cmd:fragments:binary:2,1,3");
    ASSERT_TRUE(pumpUntil([&] { return delegate.count("binary:") == 1; }));
    // Sizes 2, 1 and 3, each counting up from zero: 00 01, then 00, then 00 01 02.
    EXPECT_TRUE(delegate.has("binary:" + std::string("\x00\x01\x00\x00\x01\x02", 6)));
}

TEST_F(WebSocketTest, AMessageOverTheLimitEndsTheConnectionAsAFailure) {
    RecordingDelegate delegate;
    WebSocket socket;
    // Set before init, so the limit is in place when the connection starts.
    socket.setMaxMessageSize(4096);
    socket.init(delegate, framesUrl());
    ASSERT_TRUE(pumpUntil([&] { return delegate.has("open"); }));
    // The limit itself is still allowed; one byte more, as sent next, is not.
    EXPECT_EQ(ask(socket, delegate, "cmd:big:4096"), std::string(4096, 'b'));
    socket.send("cmd:big:4097");
    ASSERT_TRUE(pumpUntil([&] { return delegate.has("close"); }));
    EXPECT_EQ(delegate.events.back(), "close");
    // The error comes directly before the close, and the count below shows that it is reported
    // once.
    EXPECT_EQ(delegate.events[delegate.events.size() - 2], "error");
    EXPECT_EQ(delegate.count("error"), 1u);
    EXPECT_EQ(socket.getReadyState(), WebSocket::State::CLOSED);
}

TEST_F(WebSocketTest, AServerCloseEndsInOnCloseOnce) {
    RecordingDelegate delegate;
    auto socket = open(framesUrl(), delegate);
    socket->send("cmd:close");
    ASSERT_TRUE(pumpUntil([&] { return delegate.has("close"); }));
    // Comparing the whole list also shows that an orderly close by the server raises no error.
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"open", "close"}));
    EXPECT_EQ(socket->getReadyState(), WebSocket::State::CLOSED);
    // A local close afterwards changes nothing.
    socket->close();
    EXPECT_EQ(delegate.count("close"), 1u);
}

TEST_F(WebSocketTest, FailedConnectionsReportAnErrorThenAClose) {
    const int framesPort = s_frames->port();
    // Starting a server and stopping it again yields a port on which nothing listens any more. The
    // port is read before the stop.
    LocalServer gone(LocalServer::python("ws_frame_server.py"));
    const int refusedPort = gone.port();
    gone.stop();
    const std::string urls[] = {
        "ws://127.0.0.1:" + std::to_string(refusedPort) + "/",
        // No TLS in this client.
        "wss://127.0.0.1:" + std::to_string(framesPort) + "/",
    };
    for (const std::string& url : urls) {
        RecordingDelegate delegate;
        WebSocket socket;
        socket.init(delegate, url);
        ASSERT_TRUE(pumpUntil([&] { return delegate.has("close"); })) << url;
        // No "open" appears: neither connection got as far as a finished handshake.
        EXPECT_EQ(delegate.events, (std::vector<std::string>{"error", "close"})) << url;
        // A failed connection stays closing; close() then does nothing.
        EXPECT_EQ(socket.getReadyState(), WebSocket::State::CLOSING) << url;
        socket.close();
        EXPECT_EQ(delegate.count("close"), 1u);
    }
}

// Waits, without delivering anything, until the worker has `count` events queued.
bool waitForBacklog(const WebSocket& socket, size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Only polls the counter. Waiting with pumpUntil would run the scheduler, which delivers the
    // queued events and so empties the backlog the callers need.
    while (socket.getPendingDeliveries() < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST_F(WebSocketTest, ALocalCloseCallsOnCloseDuringTheCallAndDropsWhatWasQueued) {
    RecordingDelegate delegate;
    auto socket = open(framesUrl(), delegate);
    socket->send("cmd:burst:3");
    // Makes sure that there is something to drop; without it, close() might run before the
    // messages arrive.
    ASSERT_TRUE(waitForBacklog(*socket, 3));
    socket->close();
    // No update has run since close(), so "close" was recorded during the call itself. None of the
    // three queued messages appears.
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"open", "close"}));
    EXPECT_EQ(socket->getReadyState(), WebSocket::State::CLOSED);
    socket->close();
    // The condition never holds, so this simply runs updates for 0.2 seconds to let late events
    // show up; the false result is expected.
    pumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"open", "close"}));
}

TEST_F(WebSocketTest, ADelegateMayDeleteTheSocketInTheMiddleOfABatch) {
    RecordingDelegate delegate;
    // A raw pointer, because the hook deletes the socket; a smart pointer would delete it a second
    // time.
    auto* socket = new WebSocket();
    socket->init(delegate, framesUrl());
    ASSERT_TRUE(pumpUntil([&] { return delegate.has("open"); }));
    delegate.onMessageHook = [](WebSocket* s) { delete s; };
    socket->send("cmd:burst:3");
    // All three messages must be queued first, so that the single update below has more to deliver
    // after the socket is gone.
    ASSERT_TRUE(waitForBacklog(*socket, 3));
    // One update hands over the batch; the first message deletes the socket.
    Director::getInstance()->getScheduler()->update(1.0f / 60);
    // The deletion in the hook reports "close" at once, and the second and third messages of the
    // batch are dropped.
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"open", "message:burst1", "close"}));
    pumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(delegate.messages.size(), 1u);
}

// The number of ended connections the frame server lists.
size_t endedConnections(const std::string& log) {
    // Entries are separated by ';', so there is one more entry than separators: "a;b" gives 2. An
    // empty log needs its own case, or it would count as 1.
    return log.empty() ? 0 : static_cast<size_t>(std::count(log.begin(), log.end(), ';')) + 1;
}

TEST_F(WebSocketTest, DeletingAnOpenSocketEndsItsConnection) {
    // Belongs to the socket that gets deleted; the second delegate serves the observer, whose own
    // connection stays open to query the server.
    RecordingDelegate observed;
    auto socket = open(framesUrl(), observed);
    RecordingDelegate delegate;
    auto observer = open(framesUrl(), delegate);
    // A baseline is needed because the server is shared by the suite and may already list
    // connections that earlier tests ended.
    const size_t before = endedConnections(ask(*observer, delegate, "cmd:log"));
    socket.reset();
    // Checked without running an update: onClose is called during the deletion.
    EXPECT_EQ(observed.events, (std::vector<std::string>{"open", "close"}));
    // The server may notice the end a little later, so each check asks for a fresh log until
    // exactly one more connection is listed.
    EXPECT_TRUE(pumpUntil([&] { return endedConnections(ask(*observer, delegate, "cmd:log")) == before + 1; }));
}

} // namespace
} // namespace testing
} // namespace tessera
