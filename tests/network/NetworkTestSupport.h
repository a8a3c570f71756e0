#pragma once
// What the network tests share: driving the main thread's scheduler until something
// happened (with a deadline), and one HTTP exchange through the client, waited for.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/LocalServer.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/network/TSHttpClient.h"
#include "tessera/network/TSHttpCookieStorage.h"

namespace tessera {
namespace testing {

// Runs scheduler updates (as the main loop would) until `done` holds; false after the
// deadline.
inline bool pumpUntil(const std::function<bool()>& done, double seconds = 10.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Director::getInstance()->getScheduler()->update(1.0f / 60);
        std::this_thread::yield();
    }
    return true;
}

// Runs a program to its end; its exit status (-1 when it could not run).
inline int runProgram(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A self-signed certificate for `names` (a subjectAltName list) made by openssl in `dir`:
// <name>.pem (certificate), <name>-key.pem and <name>.der.
inline bool makeSelfSignedCertificate(const std::string& dir, const std::string& name,
                                      const std::string& names = "DNS:localhost,IP:127.0.0.1") {
    const std::string pem = dir + "/" + name + ".pem";
    return runProgram({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                       "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj", "/CN=tessera test",
                       "-addext", "subjectAltName=" + names, "-keyout",
                       dir + "/" + name + "-key.pem", "-out", pem}) == 0 &&
           runProgram({"/usr/bin/openssl", "x509", "-in", pem, "-outform", "DER", "-out",
                       dir + "/" + name + ".der"}) == 0;
}

// A response copied out of its callback.
struct HttpOutcome {
    bool called = false;
    bool succeed = false;
    long code = 0;
    std::string header;
    std::string body;
    std::string error;
};

inline void recordHttpOutcome(network::HttpResponse* response, HttpOutcome* outcome) {
    outcome->called = true;
    outcome->succeed = response->isSucceed();
    outcome->code = response->getResponseCode();
    outcome->header.assign(response->getResponseHeader()->begin(), response->getResponseHeader()->end());
    outcome->body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
    outcome->error = response->getErrorBuffer();
}

// Sends the request (the caller keeps its reference) and waits for its callback.
inline HttpOutcome performHttp(network::HttpRequest* request, double seconds = 10.0) {
    auto outcome = std::make_shared<HttpOutcome>();
    request->setResponseCallback(
        [outcome](network::HttpClient*, network::HttpResponse* response) { recordHttpOutcome(response, outcome.get()); });
    network::HttpClient::getInstance()->sendOnDetachedThread(request);
    EXPECT_TRUE(pumpUntil([&] { return outcome->called; }, seconds)) << "no callback for " << request->getUrl();
    return *outcome;
}

// A fresh request for the test to fill; released by the fixture.
class HttpClientFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_server = new LocalServer(LocalServer::python("http_test_server.py"));
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(s_server->port(), 0) << s_server->output();
        network::HttpCookieStorage::shared().removeAll();
    }

    void TearDown() override {
        for (network::HttpRequest* request : _requests) request->release();
        _requests.clear();
        network::HttpClient::destroyInstance();
    }

    static std::string url(const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(s_server->port()) + path;
    }

    network::HttpRequest* newRequest(network::HttpRequest::Type type, const std::string& path) {
        auto* request = new network::HttpRequest();
        request->setRequestType(type);
        request->setUrl(url(path));
        _requests.push_back(request);
        return request;
    }

    static LocalServer* s_server;

private:
    std::vector<network::HttpRequest*> _requests;
};

inline LocalServer* HttpClientFixture::s_server = nullptr;

} // namespace testing
} // namespace tessera
