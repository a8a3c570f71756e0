// HTTPS through the client: the server's certificate is always verified, against the
// system's CA store by default or against the one certificate the bundle pins.

#include <gtest/gtest.h>

#include "NetworkTestSupport.h"
#include "support/TempDir.h"
#include "tessera/platform/host/TSHostPaths.h"

namespace tessera {
namespace testing {
namespace {

using network::HttpClient;
using network::HttpRequest;

// Sends HTTPS requests to a local TLS server and checks in which cases the client accepts its
// certificate. The certificates and the server are made once for the suite, while the request, the
// bundle directory and the client's pin belong to a single test. A pin is a file name looked up in
// the bundle directory, which SetUp points at the folder of generated certificates. It has to be
// set on the shared client before get() sends the request and waits for the outcome.
class HttpsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new TempDir("https-test");
        s_certificates = makeSelfSignedCertificate(s_dir->path(), "server") &&
                         makeSelfSignedCertificate(s_dir->path(), "stranger") &&
                         makeSelfSignedCertificate(s_dir->path(), "elsewhere", "DNS:elsewhere.test");
        if (s_certificates) {
            s_server = new LocalServer(LocalServer::python(
                "http_test_server.py",
                {"--tls", s_dir->path() + "/server.pem", s_dir->path() + "/server-key.pem"}));
        }
    }
    static void TearDownTestSuite() {
        // Still null if the certificates could not be made; deleting null does nothing.
        delete s_server;
        s_server = nullptr;
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override {
        // Has to come first: without certificates there is no server object, and the next line
        // would dereference null.
        ASSERT_TRUE(s_certificates) << "openssl could not make the certificates";
        ASSERT_NE(s_server->port(), 0) << s_server->output();
        // The pinned certificate is read from the bundle.
        _savedBundle = host::getBundleDirectory();
        host::setBundleDirectory(s_dir->path());
        _request = new HttpRequest();
        _request->setRequestType(HttpRequest::Type::GET);
    }

    void TearDown() override {
        _request->release();
        // The pin is kept in the client, so ending it stops one test's pin from reaching the next.
        HttpClient::destroyInstance();
        host::setBundleDirectory(_savedBundle);
    }

    // Port 0 selects the suite's server; another value reaches a server that a test started
    // itself.
    HttpOutcome get(const std::string& host, int port = 0) {
        _request->setUrl("https://" + host + ":" + std::to_string(port != 0 ? port : s_server->port()) +
                         "/status/200");
        return performHttp(_request);
    }

    static TempDir* s_dir;
    static bool s_certificates;
    static LocalServer* s_server;
    HttpRequest* _request = nullptr;
    std::string _savedBundle;
};

TempDir* HttpsTest::s_dir = nullptr;
bool HttpsTest::s_certificates = false;
LocalServer* HttpsTest::s_server = nullptr;

TEST_F(HttpsTest, ASelfSignedServerIsRefusedByDefault) {
    HttpOutcome outcome = get("127.0.0.1");
    EXPECT_FALSE(outcome.succeed);
    // No HTTP status was received, so the code is -1.
    EXPECT_EQ(outcome.code, -1);
    EXPECT_NE(outcome.error.find("certificate"), std::string::npos) << outcome.error;
}

TEST_F(HttpsTest, APinnedCertificateIsTheTrustAnchor) {
    HttpClient::getInstance()->setSSLVerification("server.der");
    // Both names are in the certificate's subjectAltName list, so each passes the name check. The
    // pin holds for both requests.
    for (const char* host : {"127.0.0.1", "localhost"}) {
        HttpOutcome outcome = get(host);
        EXPECT_TRUE(outcome.succeed) << host << ": " << outcome.error;
        EXPECT_EQ(outcome.code, 200);
        EXPECT_EQ(outcome.body, "status 200");
    }
}

TEST_F(HttpsTest, AnotherPinnedCertificateRefusesTheServer) {
    // This file exists and is a valid certificate, so the refusal comes from the mismatch with the
    // server's certificate, not from a failed load.
    HttpClient::getInstance()->setSSLVerification("stranger.der");
    HttpOutcome outcome = get("127.0.0.1");
    EXPECT_FALSE(outcome.succeed);
    EXPECT_EQ(outcome.code, -1);
}

TEST_F(HttpsTest, TheHostNameIsCheckedEvenWithThePinnedCertificate) {
    // Pinned and presented, but made out for another name.
    LocalServer elsewhere(LocalServer::python(
        "http_test_server.py", {"--tls", s_dir->path() + "/elsewhere.pem", s_dir->path() + "/elsewhere-key.pem"}));
    ASSERT_NE(elsewhere.port(), 0) << elsewhere.output();
    HttpClient::getInstance()->setSSLVerification("elsewhere.der");
    HttpOutcome outcome = get("127.0.0.1", elsewhere.port());
    EXPECT_FALSE(outcome.succeed);
    // The chain is good: what fails is the name.
    EXPECT_NE(outcome.error.find("127.0.0.1"), std::string::npos) << outcome.error;
    EXPECT_EQ(outcome.code, -1);
}

TEST_F(HttpsTest, APinnedCertificateTheBundleLacksFailsTheRequest) {
    // No file of this name was generated. The request fails instead of falling back to the
    // system's CA store, and the error names the file.
    HttpClient::getInstance()->setSSLVerification("missing.der");
    HttpOutcome outcome = get("127.0.0.1");
    EXPECT_FALSE(outcome.succeed);
    EXPECT_NE(outcome.error.find("missing.der"), std::string::npos) << outcome.error;
}

} // namespace
} // namespace testing
} // namespace tessera
