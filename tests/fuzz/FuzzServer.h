#pragma once
// A server on 127.0.0.1 for the fuzz targets of network clients: each connection is read up
// to the end of its request head, answered with bytes the target chose for that head (the
// fuzz input), then closed. As a proxy (http_proxy, https_proxy) it also takes every redirect
// to another host, so nothing leaves the machine. One connection at a time, on a thread of
// its own, for the life of the process. A server that cannot listen, or a client that never
// ends its exchange, stops the run (see FuzzSetUp.h).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "FuzzSetUp.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScheduler.h"

class FuzzServer {
public:
    using Answer = std::function<std::string(const std::string& requestHead)>;

    static FuzzServer* start(bool asProxy) {
        auto* server = new FuzzServer();
        if (server->_listener < 0) fuzzSetUpFailed("no port on 127.0.0.1 for the fuzz server");
        const std::string proxy = "http://127.0.0.1:" + std::to_string(server->_port);
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"}) {
            if (asProxy) setenv(name, proxy.c_str(), 1);
            else unsetenv(name);
        }
        unsetenv("no_proxy");
        unsetenv("NO_PROXY");
        std::thread([server] { server->serve(); }).detach();
        return server;
    }

    int port() const { return _port; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

    void setAnswer(Answer answer) {
        std::lock_guard<std::mutex> lock(_mutex);
        _answer = std::move(answer);
    }

private:
    FuzzServer() {
        _listener = socket(AF_INET, SOCK_STREAM, 0);
        if (_listener < 0) return;
        const int on = 1;
        setsockopt(_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(_listener, 16) != 0 ||
            getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            close(_listener);
            _listener = -1;
            return;
        }
        _port = ntohs(address.sin_port);
    }

    void serve() {
        for (;;) {
            const int client = accept(_listener, nullptr, nullptr);
            if (client < 0) continue;
            // A client that stalls cannot hold the server: reads give up after a second.
            timeval wait{1, 0};
            setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
            std::string head;
            char buffer[4096];
            while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
                const ssize_t n = recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                head.append(buffer, static_cast<size_t>(n));
            }
            Answer answer;
            {
                std::lock_guard<std::mutex> lock(_mutex);
                answer = _answer;
            }
            const std::string reply = answer ? answer(head) : std::string();
            size_t sent = 0;
            while (sent < reply.size()) {
                const ssize_t n = send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            // Requests here carry no body: nothing is left unread, so the close is a plain end.
            shutdown(client, SHUT_WR);
            close(client);
        }
    }

    int _listener = -1;
    int _port = 0;
    std::mutex _mutex;
    Answer _answer;
};

// Runs the main thread's queue (where network clients deliver) until `done`. A client still
// busy at the deadline hangs on this input: the run stops there, naming `what` it waited for
// (the deadline is below libFuzzer's -timeout of 10 s, so the message is this one).
inline void fuzzPumpUntil(const char* what, const std::function<bool()>& done, double seconds = 8.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            fuzzStop("fuzz target pump timed out: " + std::string(what) + " not done after " +
                     std::to_string(static_cast<int>(seconds)) + " s");
        tessera::Director::getInstance()->getScheduler()->update(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}
