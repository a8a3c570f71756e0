// The HTTP client against a local server: header text, methods and bodies, header
// fields, redirects, failures, timeouts, threads, callbacks and reference counts.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include "NetworkTestSupport.h"
#include "support/TempDir.h"
#include "support/ThreadCount.h"

namespace tessera {
namespace testing {
namespace {

using network::HttpClient;
using network::HttpRequest;
using network::HttpResponse;
using Type = network::HttpRequest::Type;

// Tests drive the client in two ways: performHttp sends one request and returns its recorded
// outcome, while sendOnDetachedThread followed by pumpUntil lets several requests overlap or
// exposes the moment a callback runs. Callbacks are delivered while the main thread pumps, so a
// test that sends directly has to pump before it checks anything.
class HttpClientTest : public HttpClientFixture {};

// The lines of an /echo body up to the empty line.
std::vector<std::string> echoLines(const std::string& body) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = body.find('\n', start);
        // Stops at the empty line or when no newline is left, so an unterminated last line is
        // dropped. In "method GET\nlength 0\n\nbody" the newlines at 10 and 19 each end a line;
        // the next search starts at 20 and finds a newline there, which ends the loop.
        if (end == std::string::npos || end == start) break;
        lines.push_back(body.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string echoBody(const std::string& body) {
    // Splits at the first empty line only, so an echoed body may contain empty lines itself. A
    // missing separator gives the same empty string as an empty body, which is why callers also
    // check the "length" line.
    const size_t split = body.find("\n\n");
    return split == std::string::npos ? "" : body.substr(split + 2);
}

bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(HttpClientTest, StatusLineSaysOkForEveryTwoHundredWhateverTheServerSent) {
    HttpOutcome outcome = performHttp(newRequest(Type::GET, "/status/200?reason=Splendid"));
    EXPECT_TRUE(outcome.succeed);
    EXPECT_EQ(outcome.code, 200);
    EXPECT_EQ(outcome.body, "status 200");
    // The prefix is 16 characters including the newline, so a phrase that merely begins with OK
    // would not match. The server was asked for "Splendid", which must not show up here.
    EXPECT_EQ(outcome.header.compare(0, 16, "HTTP/1.1 200 OK\n"), 0) << outcome.header;
    // The leading newline ties the match to the start of a field line; 10 is the length of "status
    // 200".
    EXPECT_NE(outcome.header.find("\nContent-Length: 10"), std::string::npos) << outcome.header;
    // Newlines separate the lines of the header text and do not terminate it: the last field ends
    // the string.
    EXPECT_NE(outcome.header.back(), '\n');
    EXPECT_TRUE(outcome.error.empty());
}

TEST_F(HttpClientTest, EveryArrivingStatusSucceedsWithItsBodyAndThePlatformPhrase) {
    struct Case {
        int code;
        const char* statusLine;
    };
    // Unlike the 200 case, the expected phrases are in lower case. 599 has no phrase of its own
    // and gets the general one for its range.
    const Case cases[] = {
        {201, "HTTP/1.1 201 created\n"},
        {404, "HTTP/1.1 404 not found\n"},
        {500, "HTTP/1.1 500 internal server error\n"},
        {599, "HTTP/1.1 599 server error\n"},
    };
    for (const Case& c : cases) {
        HttpOutcome outcome =
            performHttp(newRequest(Type::GET, "/status/" + std::to_string(c.code) + "?reason=Server+Words"));
        EXPECT_TRUE(outcome.succeed) << c.code;
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.body, "status " + std::to_string(c.code));
        // Compares just the status line, since other fields follow it. The newline in each
        // expected string makes the phrase match to its end.
        EXPECT_EQ(outcome.header.compare(0, strlen(c.statusLine), c.statusLine), 0) << outcome.header;
    }
}

TEST_F(HttpClientTest, HeaderTextIsExactlyTheStatusLineAndTheFieldDictionary) {
    // No field at all: the status line alone, without its newline.
    HttpOutcome bare = performHttp(newRequest(Type::GET, "/raw/noheaders"));
    EXPECT_EQ(bare.header, "HTTP/1.1 200 OK");
    EXPECT_EQ(bare.body, "bare body");

    // A repeated name is one dictionary entry (first spelling and place, values joined).
    HttpOutcome repeated = performHttp(newRequest(Type::GET, "/raw/repeated"));
    // Full equality, so an added, lost or reordered field fails. The second X-Multi value joins
    // the first entry after a comma and a space instead of making a line of its own.
    EXPECT_EQ(repeated.header,
              "HTTP/1.1 201 created\nX-Multi: one, two\nContent-Length: 4\nConnection: close");
    EXPECT_EQ(repeated.body, "made");
}

TEST_F(HttpClientTest, OnlyPostAndPutCarryABody) {
    struct Case {
        Type type;
        const char* data;
        size_t size;
        const char* method;
        const char* body;
    };
    // Holds a zero byte in the middle and no terminator, so the POST body survives only if the
    // given size is used throughout and nothing treats the data as a C string.
    static const char kZero[] = {'a', '\0', 'b'};
    const Case cases[] = {
        {Type::GET, "ignored", 7, "GET", ""},
        {Type::POST, kZero, 3, "POST", "a\0b"},
        {Type::PUT, "put body", 8, "PUT", "put body"},
        {Type::DELETE, "ignored", 7, "DELETE", ""},
        // No method set: the platform's default.
        {Type::UNKNOWN, "ignored", 7, "GET", ""},
    };
    for (const Case& c : cases) {
        HttpRequest* request = newRequest(c.type, "/echo");
        // Data is set for every type, including those that must not send it; their cases then
        // expect length 0 and an empty echo.
        request->setRequestData(c.data, c.size);
        HttpOutcome outcome = performHttp(request);
        const std::vector<std::string> lines = echoLines(outcome.body);
        // strlen would stop at the embedded zero and give 1 for the POST case, so its length is
        // written out as 3.
        const std::string expected(c.body, c.type == Type::POST ? 3 : strlen(c.body));
        EXPECT_TRUE(hasLine(lines, std::string("method ") + c.method)) << outcome.body;
        // The server's own count shows whether body bytes were sent, independently of how echoBody
        // splits the text.
        EXPECT_TRUE(hasLine(lines, "length " + std::to_string(expected.size()))) << outcome.body;
        EXPECT_EQ(echoBody(outcome.body), expected) << c.method;
    }
}

TEST_F(HttpClientTest, PutIsAFormWhateverContentTypeTheCallerSetEvenWithoutABody) {
    HttpRequest* request = newRequest(Type::PUT, "/echo");
    // No request data is set, so the form content type has to come from the PUT method itself and
    // not from the presence of a body.
    request->setHeaders({"Content-Type: text/plain"});
    const std::vector<std::string> lines = echoLines(performHttp(request).body);
    EXPECT_TRUE(hasLine(lines, "header Content-Type: application/x-www-form-urlencoded"));
    EXPECT_FALSE(hasLine(lines, "header Content-Type: text/plain"));
    EXPECT_TRUE(hasLine(lines, "length 0"));
}

TEST_F(HttpClientTest, HeaderElementsAreSentInOrderAsWrittenTheLastOfANameWinning) {
    HttpRequest* request = newRequest(Type::GET, "/echo");
    // Covers a repeated name, a field without a space after its colon and an element without a
    // colon. The repeated X-First keeps its first place but takes the value 3, and "Bare" arrives
    // with its own text as the value.
    request->setHeaders({"X-First: 1", "X-Tight:2", "X-First: 3", "Bare"});
    const std::vector<std::string> lines = echoLines(performHttp(request).body);
    std::vector<std::string> custom;
    for (const std::string& line : lines) {
        // rfind with position 0 can match only at the start, which makes it a prefix test. It
        // leaves out fields the test did not set, so the comparison covers just these names and
        // their order.
        if (line.rfind("header X-", 0) == 0 || line.rfind("header Bare", 0) == 0) custom.push_back(line);
    }
    EXPECT_EQ(custom, (std::vector<std::string>{"header X-First: 3", "header X-Tight:2", "header Bare:Bare"}));
}

TEST_F(HttpClientTest, RedirectsAreFollowedAndOnlyTheLastResponseCounts) {
    HttpOutcome outcome = performHttp(newRequest(Type::GET, "/redirect/3?to=/status/201"));
    EXPECT_TRUE(outcome.succeed);
    EXPECT_EQ(outcome.code, 201);
    EXPECT_EQ(outcome.body, "status 201");
    // A Location field would mean that header text from a redirect answer was kept and mixed into
    // the final one.
    EXPECT_EQ(outcome.header.find("Location"), std::string::npos) << outcome.header;
}

TEST_F(HttpClientTest, ATransportFailureHasMinusOneTheErrorTextAndNothingElse) {
    // A port that was free a moment ago: the connection is refused.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Zero initialisation leaves sin_port at 0, which makes bind choose a free port; getsockname
    // then reads back which one it was. The socket never listens, and closing it leaves the port
    // with nobody to accept.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);

    auto* request = newRequest(Type::GET, "/");
    // Replaces the test server's address given by newRequest. The port is in network byte order
    // and needs ntohs before it is printed.
    request->setUrl("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");
    HttpOutcome outcome = performHttp(request);
    EXPECT_FALSE(outcome.succeed);
    EXPECT_EQ(outcome.code, -1);
    EXPECT_FALSE(outcome.error.empty());
    EXPECT_TRUE(outcome.header.empty());
    EXPECT_TRUE(outcome.body.empty());
}

TEST_F(HttpClientTest, ALongErrorTextArrivesWhole) {
    // A pinned certificate that the bundle lacks fails the request with a text naming it.
    std::string name;
    // Each character is two bytes in UTF-8, so the loop builds 400 bytes and the name with ".der"
    // has 404. An error text that holds it whole must exceed 400 bytes, and one cut at a smaller
    // buffer would fail both checks below.
    for (int i = 0; i < 200; ++i) name += "\xC3\xBC";  // ü
    HttpClient::getInstance()->setSSLVerification(name + ".der");
    HttpOutcome outcome = performHttp(newRequest(Type::GET, "/status/200"));
    EXPECT_FALSE(outcome.succeed);
    EXPECT_EQ(outcome.code, -1);
    EXPECT_GT(outcome.error.size(), 400u);
    EXPECT_NE(outcome.error.find(name + ".der"), std::string::npos) << outcome.error;
}

TEST_F(HttpClientTest, TheTimeoutLimitsTimeWithoutProgressNotTheWholeTransfer) {
    // The same setting also bounds idle time during the transfer. The trickled answer takes 10
    // times 250 ms, or 2.5 s, so a limit on the total time would fail it at 2 s.
    HttpClient::getInstance()->setTimeoutForConnect(2);
    // Two and a half seconds in all, a byte every 0.25 s: never idle for two seconds, with
    // room for a loaded machine's stalls.
    HttpOutcome slow = performHttp(newRequest(Type::GET, "/trickle/10/250"));
    EXPECT_TRUE(slow.succeed) << slow.error;
    EXPECT_EQ(slow.body, "tttttttttt");

    // The counterpart under the same two-second limit: here progress stops, so the request has to
    // fail and not wait on.
    HttpOutcome stalled = performHttp(newRequest(Type::GET, "/stall"));
    EXPECT_FALSE(stalled.succeed);
    EXPECT_EQ(stalled.code, -1);
    EXPECT_FALSE(stalled.error.empty());
}

TEST_F(HttpClientTest, TenRequestsSentInOneFrameRunAtOnce) {
    // Each answer waits until all ten requests are at the server.
    auto done = std::make_shared<std::vector<long>>();
    for (int i = 0; i < 10; ++i) {
        HttpRequest* request = newRequest(Type::GET, "/barrier/10?group=ten");
        request->setResponseCallback(
            [done](HttpClient*, HttpResponse* response) { done->push_back(response->getResponseCode()); });
        HttpClient::getInstance()->sendOnDetachedThread(request);
    }
    // If the client ran fewer than ten requests at once, the barrier would not fill and the
    // callbacks with status 200 would not all come.
    ASSERT_TRUE(pumpUntil([&] { return done->size() == 10; }));
    EXPECT_EQ(*done, std::vector<long>(10, 200));
}

// A request's thread has ended before its callback runs: nothing is left tearing itself
// down when the game goes on, or exits, after the last callback.
TEST_F(HttpClientTest, EveryRequestThreadHasEndedWhenItsCallbackRuns) {
    // Taken before the first send, so threads that already exist in the process do not count
    // against the bound.
    const size_t before = threadsOfThisProcess();
    auto seen = std::make_shared<std::vector<size_t>>();
    const size_t requests = 10;
    for (size_t i = 0; i < requests; ++i) {
        // The barrier holds all ten requests open together, so their threads are alive at the same
        // time before the first callback can run.
        HttpRequest* request = newRequest(Type::GET, "/barrier/10?group=ended");
        request->setResponseCallback([seen](HttpClient*, HttpResponse*) { seen->push_back(threadsOfThisProcess()); });
        HttpClient::getInstance()->sendOnDetachedThread(request);
    }
    ASSERT_TRUE(pumpUntil([&] { return seen->size() == requests; }));
    // The n-th callback sees at most the requests still out, and the one just joined: a join
    // returns as the thread ends, a moment before the kernel drops it from its list.
    for (size_t n = 1; n <= seen->size(); ++n) EXPECT_LE((*seen)[n - 1], before + requests - n + 1) << n;
}

// A server that stays silent or stalls, resets or closes the connection mid-body, or sends
// headers past the transport's limit: each request fails within the timeout, and the client
// serves the next request as before.
TEST_F(HttpClientTest, BrokenAnswersFailWithinTheTimeoutAndTheNextRequestIsServed) {
    HttpClient::getInstance()->setTimeoutForConnect(1);
    for (const char* path :
         {"/fault/silent/10", "/stall", "/fault/drop/200000", "/fault/short/200000", "/fault/headers/400000"}) {
        // The second argument gives the pump more room than the client's one-second timeout, so
        // the client's own failure is what should end the wait.
        HttpOutcome broken = performHttp(newRequest(Type::GET, path), 8.0);
        // Separates a failure the client reported from a wait that ended without any callback.
        EXPECT_TRUE(broken.called) << path;
        EXPECT_FALSE(broken.succeed) << path;
        EXPECT_EQ(broken.code, -1) << path;
        EXPECT_FALSE(broken.error.empty()) << path;
        // Body bytes that came in before the break are not handed out as a partial answer.
        EXPECT_TRUE(broken.body.empty()) << path;
        // Runs after each fault and not once at the end, so the path in the message names the
        // fault that upset the client.
        HttpOutcome next = performHttp(newRequest(Type::GET, "/bytes/1000"));
        EXPECT_TRUE(next.succeed) << path << ": " << next.error;
        EXPECT_EQ(next.body.size(), 1000u) << path;
    }
}

// More body than announced: the answer is the announced bytes, and the surplus never
// reaches the next answer.
TEST_F(HttpClientTest, ABodyLongerThanAnnouncedEndsAtItsLength) {
    HttpOutcome longer = performHttp(newRequest(Type::GET, "/fault/long/1000"));
    EXPECT_TRUE(longer.succeed) << longer.error;
    EXPECT_EQ(longer.body, std::string(1000, 'f'));
    // Surplus bytes left on a reused connection would be read as the start of this answer.
    HttpOutcome next = performHttp(newRequest(Type::GET, "/status/200"));
    EXPECT_EQ(next.body, "status 200");
}

TEST_F(HttpClientTest, CallbacksRunOnTheMainThreadInTheOrderRequestsFinish) {
    auto order = std::make_shared<std::vector<std::string>>();
    const std::thread::id mainThread = std::this_thread::get_id();
    // Starts true and is only ever cleared, so one callback on a wrong thread is enough to fail.
    // It is atomic because such a callback would write it while the main thread runs.
    auto onMain = std::make_shared<std::atomic<bool>>(true);
    // The slowest request is sent first, so the finishing order is the reverse of the sending
    // order and delivery in sending order would fail.
    for (const char* delay : {"800", "400", "0"}) {
        HttpRequest* request = newRequest(Type::GET, std::string("/delay/") + delay);
        request->setTag(delay);
        request->setResponseCallback([order, onMain, mainThread](HttpClient*, HttpResponse* response) {
            order->push_back(response->getHttpRequest()->getTag());
            if (std::this_thread::get_id() != mainThread) *onMain = false;
        });
        HttpClient::getInstance()->sendOnDetachedThread(request);
    }
    ASSERT_TRUE(pumpUntil([&] { return order->size() == 3; }));
    EXPECT_EQ(*order, (std::vector<std::string>{"0", "400", "800"}));
    EXPECT_TRUE(*onMain);
}

// A request that says when it dies.
class CountedRequest : public HttpRequest {
public:
    // The flag must outlive the request, because the destructor writes through this pointer.
    explicit CountedRequest(bool* destroyed) : _destroyed(destroyed) {}
    ~CountedRequest() override { *_destroyed = true; }

private:
    bool* _destroyed;
};

TEST_F(HttpClientTest, ARequestItsCallerDroppedDiesRightAfterItsCallback) {
    bool destroyed = false;
    bool called = false;
    unsigned int countInCallback = 0;
    // Created with new and not through newRequest, so the test itself holds the caller's reference
    // and can give it up.
    auto* request = new CountedRequest(&destroyed);
    request->setUrl(url("/status/200"));
    request->setRequestType(Type::GET);
    request->setResponseCallback([&](HttpClient*, HttpResponse* response) {
        called = true;
        countInCallback = response->getHttpRequest()->getReferenceCount();
        EXPECT_FALSE(destroyed);
    });
    HttpClient::getInstance()->sendOnDetachedThread(request);
    // From here the send's reference keeps the request alive, and the test must not use the
    // pointer again. The count goes from 1 to 2 with the send, back to 1 here, and to 2 once the
    // response holds it too.
    request->release();
    ASSERT_TRUE(pumpUntil([&] { return called; }));
    EXPECT_EQ(countInCallback, 2u);  // the send's and the response's
    // There is no further pumping after the callback, so both remaining references must be gone by
    // the time pumpUntil returns.
    EXPECT_TRUE(destroyed);
}

// The callback clears the request's callback, its own storage, and goes on with what it
// captured.
TEST_F(HttpClientTest, ACallbackMayClearItselfWhileItRuns) {
    HttpRequest* request = newRequest(Type::GET, "/status/200");
    std::vector<std::string> seen;
    const std::string captured = "a capture long enough to live outside the function object";
    request->setResponseCallback([&seen, captured](HttpClient*, HttpResponse* response) {
        // Destroys the function stored in the request. The capture read on the next line stays
        // valid only if the client runs the callback from storage that this does not touch.
        response->getHttpRequest()->setResponseCallback(nullptr);
        seen.push_back(captured + " " + std::to_string(response->getResponseCode()));
    });
    HttpClient::getInstance()->sendOnDetachedThread(request);
    ASSERT_TRUE(pumpUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen, std::vector<std::string>{captured + " 200"});
    // The cleared callback must stay cleared: the client may not put it back after the call.
    EXPECT_FALSE(static_cast<bool>(request->getCallback()));
}

TEST_F(HttpClientTest, ARequestItsCallerKeepsOutlivesItsCallbackWithOneReference) {
    HttpRequest* request = newRequest(Type::GET, "/status/200");
    performHttp(request);
    // The references of the send and of the response are both released when performHttp returns,
    // leaving the one from creation.
    EXPECT_EQ(request->getReferenceCount(), 1u);
}

// The older callback form.
class SelectorTarget : public Ref {
public:
    void onResponse(HttpClient* client, HttpResponse* response) {
        calledClient = client;
        code = response->getResponseCode();
    }
    HttpClient* calledClient = nullptr;
    // Zero doubles as "not called yet": a status is never 0 and a transport failure gives -1, so
    // the wait ends on failure as well and the comparison with 202 then reports it.
    long code = 0;
};

TEST_F(HttpClientTest, TargetAndSelectorReceiveTheResponseWhenNoCallbackIsSet) {
    SelectorTarget target;
    HttpRequest* request = newRequest(Type::GET, "/status/202");
    request->setResponseCallback(&target, httpresponse_selector(SelectorTarget::onResponse));
    HttpClient::getInstance()->sendOnDetachedThread(request);
    ASSERT_TRUE(pumpUntil([&] { return target.code != 0; }));
    EXPECT_EQ(target.code, 202);
    EXPECT_EQ(target.calledClient, HttpClient::getInstance());
}

TEST_F(HttpClientTest, NullIsIgnoredAndTheDefaultsAreThePlatformOnes) {
    HttpClient::getInstance()->sendOnDetachedThread(nullptr);
    // Other tests lower the connect timeout, so these values hold only for a client created since
    // then.
    EXPECT_EQ(HttpClient::getInstance()->getTimeoutForConnect(), 30);
    EXPECT_EQ(HttpClient::getInstance()->getTimeoutForRead(), 60);
    EXPECT_TRUE(HttpClient::getInstance()->getCookieFilename().empty());
    EXPECT_TRUE(HttpClient::getInstance()->getSSLVerification().empty());
}

TEST_F(HttpClientTest, DestroyingTheClientWithARequestInFlightEndsItAfterTheCallback) {
    TempDir dir("http-client");
    // The file serves as a sign that the client has really ended, since it is written at that
    // point.
    const std::string cookieFile = dir.path() + "/cookies.txt";
    HttpClient::getInstance()->setCookieFilename(cookieFile);
    auto outcome = std::make_shared<HttpOutcome>();
    HttpRequest* request = newRequest(Type::GET, "/delay/200");
    request->setResponseCallback(
        [outcome](HttpClient*, HttpResponse* response) { recordHttpOutcome(response, outcome.get()); });
    HttpClient::getInstance()->sendOnDetachedThread(request);
    // The answer is still about 200 ms away, so this call returns with the request's thread
    // running. The file cannot exist yet, because the main thread has not pumped since.
    HttpClient::destroyInstance();
    EXPECT_FALSE(fileExists(cookieFile));
    // The last thread hands the client's end to the main thread, which writes the file.
    ASSERT_TRUE(pumpUntil([&] { return outcome->called && fileExists(cookieFile); }));
    // The request in flight is completed and not cancelled: its callback gets the full body.
    EXPECT_EQ(outcome->body, "delayed");
}

} // namespace
} // namespace testing
} // namespace tessera
