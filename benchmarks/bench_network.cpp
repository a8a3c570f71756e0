/*
 * Times the same transfers through the engine's network classes and through a plain client,
 * against two local servers that start on first use and stay shared by the later benchmarks. In
 * the engine's cases callbacks only set flags and numbers, while the benchmark loop keeps running
 * scheduler updates until it sees them. The plain cases simply block, in libcurl or on a pipe.
 * HTTP cases are timed by the library's wall clock; WebSocket cases report the difference of two
 * time stamps themselves. A server whose port is 0 counts as not started, so its benchmarks are
 * skipped.
 */
#include <benchmark/benchmark.h>

#include <curl/curl.h>
#include <stdio.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/LocalServer.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/network/TSHttpClient.h"
#include "tessera/network/TSWebSocket.h"

// The price of the network classes' designs against a plain client doing the same:
//  - HTTP: 200 GET requests of a 16 KB body, one after another, through HttpClient (a
//    thread, a fresh connection and a main-thread hand-over per request) and through one
//    reused libcurl easy handle.
//  - WebSocket: one 64 KB text message from send to the arrival of its last frame at the
//    frame server, through WebSocket (2048-byte frames, one per 50 ms worker pass) and
//    through the python3-websockets client (one frame).
// Both servers are the test servers of tests/network on 127.0.0.1.
namespace {

using namespace tessera;
using tessera::testing::LocalServer;

constexpr int kRequests = 200;
constexpr int kBodyBytes = 16 * 1024;
// 65,536 bytes. At 2048 bytes a frame that is 32 frames, so with one frame per 50 ms a message
// needs about 1.6 s, well inside benchPump's 10 s limit.
constexpr int kMessageBytes = 64 * 1024;
constexpr int kMessages = 3;

LocalServer& benchHttpServer() {
    static LocalServer server(LocalServer::python("http_test_server.py"));
    return server;
}

LocalServer& benchFrameServer() {
    static LocalServer server(LocalServer::python("ws_frame_server.py"));
    return server;
}

// The size is part of the path, "/bytes/16384", so the callers can compare what arrives with
// kBodyBytes.
std::string benchBodyUrl() {
    return "http://127.0.0.1:" + std::to_string(benchHttpServer().port()) + "/bytes/" + std::to_string(kBodyBytes);
}

// The zero point of steady_clock is unspecified, so this count means something only beside another
// stamp of the same clock.
long long benchNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs scheduler updates until `done`; false after 10 s.
template <typename Done>
bool benchPump(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before the deadline, so one that already holds returns true without
    // an update.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // The scheduler is told 1/60 s on every pass however little real time went by, so its time
        // does not follow the 10 s deadline, which is wall-clock time.
        Director::getInstance()->getScheduler()->update(1.0f / 60);
        std::this_thread::yield();
    }
    return true;
}

void BM_HttpClientGet16K(benchmark::State& state) {
    if (benchHttpServer().port() == 0) {
        state.SkipWithError("the HTTP server did not start");
        return;
    }
    network::HttpClient* client = network::HttpClient::getInstance();
    auto* request = new network::HttpRequest();
    request->setRequestType(network::HttpRequest::Type::GET);
    request->setUrl(benchBodyUrl());
    size_t received = 0;
    bool done = false;
    // The callback writes to this function's locals by reference. It stores the size before it
    // raises the flag, so a finished pump sees this request's size and `received` needs no reset.
    request->setResponseCallback([&](network::HttpClient*, network::HttpResponse* response) {
        received = response->getResponseData()->size();
        done = true;
    });
    for (auto _ : state) {
        // Without this reset the flag of the previous request would end the pump at once.
        done = false;
        client->sendOnDetachedThread(request);
        if (!benchPump([&] { return done; }) || received != kBodyBytes) {
            state.SkipWithError("a request failed");
            break;
        }
    }
    // Gives back the reference held since `new`; the one request object served all iterations.
    request->release();
    state.SetItemsProcessed(state.iterations());
}
// The transfer runs on another thread, so wall-clock time is reported instead of this thread's CPU
// time.
BENCHMARK(BM_HttpClientGet16K)->Iterations(kRequests)->Unit(benchmark::kMicrosecond)->UseRealTime();

// libcurl may deliver a body in several pieces, so the sizes are added up. Returning any other
// number than the bytes offered would make libcurl abort the transfer.
size_t benchCountBytes(char*, size_t size, size_t count, void* user) {
    *static_cast<size_t*>(user) += size * count;
    return size * count;
}

void BM_ReusedEasyHandleGet16K(benchmark::State& state) {
    if (benchHttpServer().port() == 0) {
        state.SkipWithError("the HTTP server did not start");
        return;
    }
    CURL* curl = curl_easy_init();
    const std::string url = benchBodyUrl();
    size_t received = 0;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, benchCountBytes);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    for (auto _ : state) {
        // The write callback adds to this count: without the reset the second request would end at
        // 32,768 and fail the comparison with 16,384.
        received = 0;
        if (curl_easy_perform(curl) != CURLE_OK || received != kBodyBytes) {
            state.SkipWithError("a request failed");
            break;
        }
    }
    curl_easy_cleanup(curl);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReusedEasyHandleGet16K)->Iterations(kRequests)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Waits for the frame server's "got LENGTH NANOSECONDS" answers.
class BenchFrameDelegate : public network::WebSocket::Delegate {
public:
    void onOpen(network::WebSocket*) override { open = true; }
    // For 64 KB the accepted answer starts with "got 65536 " and the arrival time. Answers of
    // another form or length leave lastArrival as it is, so the sender keeps waiting.
    void onMessage(network::WebSocket*, const network::WebSocket::Data& data) override {
        long long length = 0;
        long long arrived = 0;
        if (sscanf(data.bytes, "got %lld %lld", &length, &arrived) == 2 && length == kMessageBytes) {
            lastArrival = arrived;
        }
    }
    void onClose(network::WebSocket*) override { closed = true; }
    // An error sets the same flag as a close, so the wait for the connection ends in either case
    // instead of running to the time limit.
    void onError(network::WebSocket*, const network::WebSocket::ErrorCode&) override { closed = true; }

    bool open = false;
    bool closed = false;
    // 0 means no answer yet; it has to be cleared before each send.
    long long lastArrival = 0;
};

void BM_WebSocketSend64KText(benchmark::State& state) {
    if (benchFrameServer().port() == 0) {
        state.SkipWithError("the frame server did not start");
        return;
    }
    // Declared before the socket that is given it, so it is destroyed after the socket.
    BenchFrameDelegate delegate;
    network::WebSocket socket;
    socket.init(delegate, "ws://127.0.0.1:" + std::to_string(benchFrameServer().port()) + "/");
    if (!benchPump([&] { return delegate.open || delegate.closed; }) || !delegate.open) {
        state.SkipWithError("no connection");
        return;
    }
    const std::string message(kMessageBytes, 'm');
    for (auto _ : state) {
        delegate.lastArrival = 0;
        // Taken before send, so the time a message spends queued and split into frames counts.
        const long long sent = benchNowNs();
        socket.send(message);
        if (!benchPump([&] { return delegate.lastArrival != 0; })) {
            state.SkipWithError("the message did not arrive");
            break;
        }
        // The end is the server's own arrival stamp, so the way back of the answer and the pump's
        // delay are left out. SetIterationTime takes seconds: 1,600,000,000 ns becomes 1.6.
        state.SetIterationTime(static_cast<double>(delegate.lastArrival - sent) / 1e9);
    }
    socket.close();
}
BENCHMARK(BM_WebSocketSend64KText)->Iterations(kMessages)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PythonWebSocketsSend64KText(benchmark::State& state) {
    if (benchFrameServer().port() == 0) {
        state.SkipWithError("the frame server did not start");
        return;
    }
    // The client is told the iteration count, because the loop below reads one result line per
    // iteration.
    const std::string command = std::string("/usr/bin/python3 ") + TESSERA_BENCHMARK_DIR +
                                "/ws_bench_client.py ws://127.0.0.1:" + std::to_string(benchFrameServer().port()) +
                                "/ " + std::to_string(kMessageBytes) + " " + std::to_string(state.max_iterations);
    FILE* client = popen(command.c_str(), "r");
    // popen starts a shell, so a missing interpreter or script does not give null here; it shows
    // up as a failed read in the loop.
    if (client == nullptr) {
        state.SkipWithError("the Python client did not start");
        return;
    }
    for (auto _ : state) {
        long long sent = 0;
        long long arrived = 0;
        long long length = 0;
        // Blocks until the client has printed its next three numbers. An ended client gives end of
        // file, which is not 3 either.
        if (fscanf(client, "%lld %lld %lld", &sent, &arrived, &length) != 3 || length != kMessageBytes) {
            state.SkipWithError("the Python client failed");
            break;
        }
        state.SetIterationTime(static_cast<double>(arrived - sent) / 1e9);
    }
    // Closes the pipe and waits for the client process to end.
    pclose(client);
}
BENCHMARK(BM_PythonWebSocketsSend64KText)->Iterations(kMessages)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
