// UtilityExtension: salted MD5 checked against Python's hashlib, and avatar downloads from
// a local HTTP server that serves a PNG with alpha made by ImageMagick
// (convert -size 6x4 xc:'rgba(200,40,40,0.5)' PNG32:avatar.png); identify checks the
// saved file.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "support/LocalServer.h"
#include "support/TempDir.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/network/TSHttpClient.h"
#include "tessera/network/TSHttpRequest.h"
#include "tessera/network/TSHttpResponse.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/scripting/lua-bindings/manual/TSUtilityExtension.h"

namespace tessera {
namespace {

// Runs a shell command and returns what it prints, without trailing line breaks. The exit status
// is not looked at: a command that fails shows only through output that differs from the expected
// text.
std::string utilityTestCommandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[256];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// MD5 of text + salt by Python's hashlib, the text passed as hexadecimal bytes.
std::string utilityTestReferenceMD5(const std::string& bytes) {
    // Hexadecimal carries any byte through the command line: an argument cannot hold a zero byte,
    // and the digits need no quoting inside the single quotes.
    std::string hex;
    // The element type must be unsigned: as a negative char, 0xe4 would widen to ffffffe4, and the
    // two-digit buffer would keep only "ff".
    for (unsigned char c : bytes) {
        // Two digits and the terminating zero.
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", c);
        hex += pair;
    }
    return utilityTestCommandOutput(
        "/usr/bin/python3 -c 'import hashlib,sys; "
        "print(hashlib.md5(bytes.fromhex(sys.argv[1]) + sys.argv[2].encode()).hexdigest())' '" +
        hex + "' '" + TESSERA_MD5_SALT + "'");
}

TEST(UtilityExtensionTest, DigestIsTheSaltedMD5OfThePrefix) {
    UtilityExtension* utility = UtilityExtension::getInstance();
    EXPECT_EQ(UtilityExtension::getInstance(), utility);
    const struct {
        std::string text;
        int length;
        std::string digested;
    } cases[] = {
        {"", 0, ""},                               // the salt alone
        {"abcdef", 3, "abc"},                      // only the first bytes
        {"password123", 11, "password123"},
        {std::string("a\0b", 3), 3, std::string("a\0b", 3)},  // bytes, not a C string
        {"\xe4\xb8\xad\xe6\x96\x87", 6, "\xe4\xb8\xad\xe6\x96\x87"},
        {"xyz", -5, ""},                           // a negative length counts as 0
    };
    for (const auto& c : cases) {
        // The length goes in separately from the text, so it may be shorter than the text or
        // negative; the reference digest is taken over the prefix expected for it.
        const std::string digest = utility->generateMD5(c.text.data(), c.length);
        EXPECT_EQ(digest.size(), 32u);
        EXPECT_EQ(digest, utilityTestReferenceMD5(c.digested)) << c.text << " / " << c.length;
    }
    UtilityExtension::destroyInstance();
    UtilityExtension::destroyInstance();  // nothing when there is none
}

class UtilityExtensionDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Made first and reset last in TearDown, so that a pool is still there while the extension
        // and the HTTP client are destroyed.
        _pool.reset(new AutoreleasePool("utility extension test"));
        // Avatars are written below this directory, so each test starts without files left by
        // another.
        FileUtils::getInstance()->setWritablePath(_writable.path() + "/");
        std::filesystem::copy_file(std::string(TESSERA_TEST_FIXTURES) + "/avatar.png", _served.path() + "/avatar.png");
        std::FILE* text = std::fopen((_served.path() + "/notimage.png").c_str(), "wb");
        std::fputs("this is not a picture", text);
        std::fclose(text);
    }
    void TearDown() override {
        // The path is process-wide, while the directory it named goes away with the fixture.
        FileUtils::getInstance()->setWritablePath("");
        UtilityExtension::destroyInstance();
        network::HttpClient::destroyInstance();
        _pool.reset();
    }

    // Runs the main thread's queue until `path` exists; false after 5 s.
    static bool pumpUntilFile(const std::string& path) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!std::filesystem::exists(path)) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            // A finished download is completed from the scheduler's queue; merely sleeping here
            // would never produce the file.
            Director::getInstance()->getScheduler()->update(1.0f / 60);
            std::this_thread::yield();
        }
        return true;
    }

    std::string serverBase(const testing::LocalServer& server) const {
        return "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    }

    testing::TempDir _writable{"utility-writable"};
    testing::TempDir _served{"utility-served"};
    std::unique_ptr<AutoreleasePool> _pool;
};

TEST_F(UtilityExtensionDownloadTest, AvatarIsSavedWithoutAlphaAndReplacesAnOlderOne) {
    // Port 0 lets the system pick a free port, which server.port() then gives; -u keeps Python
    // from holding its output back in a buffer.
    testing::LocalServer server({"/usr/bin/python3", "-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                                 _served.path(), "0"});
    ASSERT_GT(server.port(), 0) << server.output();
    const std::string path = UtilityExtension::avatarPath(7);
    EXPECT_EQ(path, _writable.path() + "/head_img_7.png");
    {
        std::FILE* old = std::fopen(path.c_str(), "wb");
        std::fputs("older", old);
        std::fclose(old);
    }
    // The file exists from the start, so pumpUntilFile() would return at once. The size tells the
    // two apart: "older" has 5 bytes, while a PNG's signature alone takes 8.
    const auto oldSize = std::filesystem::file_size(path);
    UtilityExtension::getInstance()->httpDownloadImage((serverBase(server) + "avatar.png").c_str(), 7);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::filesystem::file_size(path) == oldSize && std::chrono::steady_clock::now() < deadline) {
        Director::getInstance()->getScheduler()->update(1.0f / 60);
        std::this_thread::yield();
    }
    // "srgb" rather than "srgba" shows that the alpha channel is gone; the size is still the 6 by
    // 4 of the served picture.
    EXPECT_EQ(utilityTestCommandOutput("identify -format '%m %w %h %[channels]' '" + path + "'"), "PNG 6 4 srgb");
}

TEST_F(UtilityExtensionDownloadTest, FailedDownloadsLeaveNoFile) {
    testing::LocalServer server({"/usr/bin/python3", "-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                                 _served.path(), "0"});
    ASSERT_GT(server.port(), 0) << server.output();
    UtilityExtension* utility = UtilityExtension::getInstance();
    // Each request has its own id, so a file written by mistake tells which failure caused it.
    utility->httpDownloadImage((serverBase(server) + "missing.png").c_str(), 8);    // 404 page, no image
    utility->httpDownloadImage((serverBase(server) + "notimage.png").c_str(), 9);   // a body that is no image
    utility->httpDownloadImage("http://127.0.0.1:1/avatar.png", 10);                // no answer at all
    // A later download that succeeds: by then the others have long been answered.
    utility->httpDownloadImage((serverBase(server) + "avatar.png").c_str(), 11);
    ASSERT_TRUE(pumpUntilFile(UtilityExtension::avatarPath(11)));
    // Id 11 may be saved while another completion is still queued; these extra passes let it run
    // before the files are looked for.
    for (int i = 0; i < 30; ++i) Director::getInstance()->getScheduler()->update(1.0f / 60);
    for (int id : {8, 9, 10}) EXPECT_FALSE(std::filesystem::exists(UtilityExtension::avatarPath(id))) << id;
}

// The completion alone: a response the HTTP client marks unsuccessful writes nothing,
// even with a picture in its body.
TEST_F(UtilityExtensionDownloadTest, UnsuccessfulResponseIsDropped) {
    auto* request = new network::HttpRequest();
    // The tag carries the avatar id: saveAvatar() gets nothing but the response, and the file
    // appears under avatarPath(12).
    request->setTag("12");
    auto* response = new network::HttpResponse(request);
    std::FILE* file = std::fopen((std::string(TESSERA_TEST_FIXTURES) + "/avatar.png").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<char> body(4096);
    // Cut down to the bytes read, so no zero padding follows the picture. A fixture larger than
    // 4096 bytes would be read only in part.
    body.resize(std::fread(body.data(), 1, body.size(), file));
    std::fclose(file);
    response->setResponseData(&body);
    response->setSucceed(false);
    UtilityExtension::saveAvatar(response);
    EXPECT_FALSE(std::filesystem::exists(UtilityExtension::avatarPath(12)));
    // Same response, same body: only the flag changed, so the flag alone kept the file from being
    // written before.
    response->setSucceed(true);
    UtilityExtension::saveAvatar(response);
    EXPECT_TRUE(std::filesystem::exists(UtilityExtension::avatarPath(12)));
    // A null response must be accepted without a crash.
    UtilityExtension::saveAvatar(nullptr);
    // Both objects were made with new, so the test gives up its own references here.
    response->release();
    request->release();
}

} // namespace
} // namespace tessera
