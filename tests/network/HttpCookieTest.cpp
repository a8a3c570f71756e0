// Cookies: the client's store (matching, learning, the cookie file), the platform's
// Set-Cookie parser, and both at work in the client against a local server.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <limits>

#include "NetworkTestSupport.h"
#include "support/TempDir.h"
#include "tessera/network/TSHttpCookieStorage.h"
#include "tessera/network/TSHttpCookieStore.h"

namespace tessera {
namespace testing {
namespace {

using network::CookieEntry;
using network::HttpClient;
using network::HttpCookieStore;
using network::HttpRequest;

// Exercises cookie handling at three levels: a store filled with hand-built entries, the function
// that turns response fields into cookies for a request URL at a given time, and the shared client
// talking to a local server. The helper here supplies the entries for the store tests; its
// defaults are the root path, plain HTTP allowed and an expiry of "0", which stands for no expiry.
// The client tests must name a cookie file before the first request, because a client without one
// neither learns nor sends cookies. Destroying the client is what writes that file.
CookieEntry cookieEntry(const std::string& domain, const std::string& name, const std::string& value,
                        const std::string& path = "/", bool secure = false, const std::string& expires = "0") {
    // tailMatch keeps its default here; the file test below relies on that default being true.
    CookieEntry entry;
    entry.domain = domain;
    entry.path = path;
    entry.secure = secure;
    entry.name = name;
    entry.value = value;
    entry.expires = expires;
    return entry;
}

TEST(HttpCookieStoreTest, FindMatchTakesTheHostThePathTheSchemeAndTheExpiryIntoAccount) {
    HttpCookieStore store("unused");
    store.updateOrAdd(cookieEntry("example.com", "site", "1"));
    store.updateOrAdd(cookieEntry(".shop.test", "shop", "2", "/cart"));
    store.updateOrAdd(cookieEntry("bank.test", "secret", "3", "/", true));
    store.updateOrAdd(cookieEntry("", "anywhere", "4"));
    // Expiry is a decimal string of Unix seconds. A time already past, such as "1", would keep the
    // entry from being added at all.
    store.updateOrAdd(cookieEntry("future.test", "later", "5", "/", false, "4102444800"));  // 2100

    struct Case {
        const char* url;
        const char* name;  // null: no match
    };
    // Both near misses share text with an entry but not a boundary. "notexample.com" ends in
    // "example.com" without a dot before it, and "/cartoon" starts with "/cart" but goes on with a
    // letter instead of a slash.
    const Case cases[] = {
        {"http://example.com/", "site"},
        {"http://www.example.com/a", "site"},
        {"http://EXAMPLE.com/", "site"},
        // The domain text inside another URL is not that domain.
        {"http://evil.test/?example.com", nullptr},
        {"http://notexample.com/", nullptr},
        {"http://example.com.evil.test/", nullptr},
        {"http://shop.test/cart", "shop"},
        {"http://shop.test/cart/items", "shop"},
        {"http://shop.test/cartoon", nullptr},
        {"http://shop.test/", nullptr},
        {"http://bank.test/", nullptr},
        {"https://bank.test/", "secret"},
        {"http://future.test/", "later"},
        // An empty domain matches nothing.
        {"http://other.test/", nullptr},
    };
    for (const Case& c : cases) {
        const CookieEntry* found = store.findMatch(c.url);
        if (c.name == nullptr) {
            // The message may dereference found because gtest evaluates the streamed part only
            // when the expectation fails, and then found is not null.
            EXPECT_EQ(found, nullptr) << c.url << " matched " << found->name;
        } else {
            // Has to be an ASSERT, since the next line dereferences found; a miss therefore ends
            // the test and skips the remaining cases.
            ASSERT_NE(found, nullptr) << c.url;
            EXPECT_EQ(found->name, c.name) << c.url;
        }
    }
}

TEST(HttpCookieStoreTest, OneEntryPerDomainInOrderOfFirstArrivalAndExpiredOnesDropped) {
    HttpCookieStore store("unused");
    store.updateOrAdd(cookieEntry("a.test", "first", "1"));
    store.updateOrAdd(cookieEntry("b.test", "other", "2"));
    // The domain alone decides what is replaced, so a different name still overwrites the first
    // entry. The new cookie takes over the old slot: the order stays a.test, b.test.
    store.updateOrAdd(cookieEntry("a.test", "second", "3"));
    ASSERT_EQ(store.getCookies().size(), 2u);
    EXPECT_EQ(store.getCookies()[0].name, "second");
    EXPECT_EQ(store.getCookies()[1].name, "other");

    // An expired cookie deletes its domain's entry and is never added.
    store.updateOrAdd(cookieEntry("a.test", "second", "", "/", false, "1"));
    // c.test has no entry to delete, so this call shows the other half: an expired cookie leaves
    // the store as it was.
    store.updateOrAdd(cookieEntry("c.test", "gone", "", "/", false, "1"));
    ASSERT_EQ(store.getCookies().size(), 1u);
    EXPECT_EQ(store.getCookies()[0].domain, "b.test");
}

TEST(HttpCookieStoreTest, TheCookieFileKeepsItsLayoutAndOnlyItsOwnerReadsIt) {
    TempDir dir("cookie-file");
    const std::string path = dir.path() + "/cookies.txt";
    // Starting from an existing, world-readable file shows that writeFile replaces old content and
    // narrows old permissions, not only that it creates new files correctly.
    writeAll(path, "an older file");
    chmod(path.c_str(), 0644);

    HttpCookieStore store(path);
    // The space in the value must survive as it is, because tabs separate the columns of the file.
    store.updateOrAdd(cookieEntry("a.test", "id", "x y", "/"));
    CookieEntry host = cookieEntry("b.test", "k", "v", "/app", true, "4102444800");
    // Feeds the second column of the file: this entry is written with FALSE there, the default one
    // above with TRUE.
    host.tailMatch = false;
    store.updateOrAdd(host);
    ASSERT_TRUE(store.writeFile());

    const std::string text = readAll(path);
    const std::string header = "# Netscape HTTP Cookie File\n";
    ASSERT_EQ(text.compare(0, header.size(), header), 0);
    // Two newlines in a row mark the end of the header: the first ends the last comment line, the
    // second is the empty line itself. The count below includes the first of them, hence the + 1.
    const size_t blank = text.find("\n\n");
    ASSERT_NE(blank, std::string::npos);
    // Three comment lines after the first, then the empty line.
    EXPECT_EQ(std::count(text.begin(), text.begin() + static_cast<long>(blank) + 1, '\n'), 4);
    // Skipping both newlines lands on the first entry. The columns are domain, tail match, path,
    // secure, expiry, name and value, in the order in which the entries were added.
    EXPECT_EQ(text.substr(blank + 2),
              "a.test\tTRUE\t/\tFALSE\t0\tid\tx y\n"
              "b.test\tFALSE\t/app\tTRUE\t4102444800\tk\tv\n");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask removes the file type bits, leaving only the permissions to compare.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A store without entries still writes its header and the empty line, and counts as a success.
    HttpCookieStore empty(dir.path() + "/empty.txt");
    ASSERT_TRUE(empty.writeFile());
    const std::string emptyText = readAll(dir.path() + "/empty.txt");
    EXPECT_EQ(emptyText.substr(emptyText.size() - 2), "\n\n");
}

TEST(HttpCookieStoreTest, AFileThatCannotBeWrittenIsReportedAndLeavesNothing) {
    TempDir dir("cookie-file");
    // The parent directory does not exist, so the file cannot be created; the last check makes
    // sure that writeFile does not create the directory either.
    HttpCookieStore store(dir.path() + "/missing/cookies.txt");
    store.updateOrAdd(cookieEntry("a.test", "id", "1"));
    EXPECT_FALSE(store.writeFile());
    EXPECT_FALSE(fileExists(dir.path() + "/missing"));
}

TEST(HttpSetCookieTest, ResponseFieldsBecomeCookiesForTheRequestUrl) {
    // A fixed time makes the Max-Age results exact, since the parser takes the current time as an
    // argument.
    const long long now = 1700000000;
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"Set-Cookie", "plain=1"},
        {"set-cookie", "scoped=2; Domain=.Example.com; Path=/x; Secure; HttpOnly"},
        {"Set-Cookie", "dated=3; Expires=Wed, 21 Oct 2037 07:28:00 GMT"},
        {"Set-Cookie", "aged=4; Max-Age=60; Expires=Wed, 21 Oct 2037 07:28:00 GMT"},
        {"Set-Cookie", "gone=5; Max-Age=0"},
        {"Set-Cookie", "lasting=7; Max-Age=99999999999999999999999"},
        {"Set-Cookie", "foreign=6; Domain=other.test"},
        {"Set-Cookie", "novalue"},
        {"Set-Cookie", "=anonymous"},
        {"X-Other", "not=cookie"},
    };
    const auto cookies = network::cookiesWithResponseHeaderFields(fields, "http://www.example.com/dir/page?q", now);
    // Ten fields go in and four yield nothing: a Domain that does not cover the request host, a
    // field without '=', one with an empty name, and a header that is not Set-Cookie. The others
    // keep their order, which the indexes below depend on.
    ASSERT_EQ(cookies.size(), 6u);
    EXPECT_EQ(cookies[0].name, "plain");
    EXPECT_EQ(cookies[0].domain, "www.example.com");
    // Without a Path attribute the path is that of the URL up to its last slash, without the
    // query: "/dir/page?q" gives "/dir".
    EXPECT_EQ(cookies[0].path, "/dir");
    EXPECT_EQ(cookies[0].expiresDate, 0);
    // The Domain attribute loses its leading dot and is lowercased: ".Example.com" becomes
    // "example.com". The lowercase field name was accepted too.
    EXPECT_EQ(cookies[1].domain, "example.com");
    EXPECT_EQ(cookies[1].path, "/x");
    EXPECT_TRUE(cookies[1].secure);
    EXPECT_EQ(cookies[2].expiresDate, 2139722880);
    // Max-Age wins over Expires when both are present: 1700000000 + 60, not the date in 2037.
    EXPECT_EQ(cookies[3].expiresDate, now + 60);
    EXPECT_EQ(cookies[4].name, "gone");
    // A cookie that is already expired is still returned, not filtered out, so the caller can see
    // that it is to be removed.
    EXPECT_TRUE(cookies[4].isExpired(now));
    // A lifetime past the clock's range lasts to its end rather than wrapping into the past.
    EXPECT_EQ(cookies[5].name, "lasting");
    EXPECT_EQ(cookies[5].expiresDate, std::numeric_limits<long long>::max());
    EXPECT_FALSE(cookies[5].isExpired(now));
}

class HttpCookieClientTest : public HttpClientFixture {
protected:
    void SetUp() override {
        HttpClientFixture::SetUp();
        _dir.reset(new TempDir("cookie-client"));
        _cookieFile = _dir->path() + "/cookies.txt";
        // Must come before the first request of a test. The base SetUp has already emptied the
        // shared cookie storage, so each test starts without cookies.
        HttpClient::getInstance()->setCookieFilename(_cookieFile);
    }

    // Each call makes a new request, which the fixture keeps and releases in TearDown.
    std::string get(const std::string& path) { return performHttp(newRequest(HttpRequest::Type::GET, path)).body; }

    // Lives until the fixture object is destroyed, which is after TearDown has ended the client,
    // so the client can still write its cookie file into the directory.
    std::unique_ptr<TempDir> _dir;
    std::string _cookieFile;
};

TEST_F(HttpCookieClientTest, ResponsesTeachCookiesAndOneGoesOutWithLaterRequests) {
    // Two cookies for one domain: the store keeps the second.
    EXPECT_EQ(get("/setcookie?c=first%3D1&c=second%3D2"), "");
    const auto cookies = HttpClient::getInstance()->getCookies();
    ASSERT_EQ(cookies.size(), 1u);
    EXPECT_EQ(cookies[0].domain, "127.0.0.1");
    EXPECT_EQ(cookies[0].name, "second");
    // %3D is an encoded '=', so the second parameter sets the cookie "second=2".
    EXPECT_EQ(cookies[0].value, "2");
    // The request path "/setcookie" has no slash but the first, so the default path is "/", which
    // also covers "/cookies" below.
    EXPECT_EQ(cookies[0].path, "/");
    EXPECT_EQ(cookies[0].expires, "0");
    EXPECT_TRUE(cookies[0].tailMatch);
    EXPECT_EQ(get("/cookies"), "second=2");
}

TEST_F(HttpCookieClientTest, SecureAndExpiredCookiesStayHomeOverPlainHttp) {
    get("/setcookie?c=s%3D1%3B%20Secure");
    // Decoded, the parameter reads "s=1; Secure". The cookie is learned even over plain HTTP; it
    // is only held back when a request goes out.
    ASSERT_EQ(HttpClient::getInstance()->getCookies().size(), 1u);
    EXPECT_EQ(get("/cookies"), "");

    // Max-Age=0 deletes the domain's cookie.
    get("/setcookie?c=s%3D1%3B%20Max-Age%3D0");
    EXPECT_TRUE(HttpClient::getInstance()->getCookies().empty());
}

TEST_F(HttpCookieClientTest, TheClientWritesItsCookieFileWhenItEnds) {
    get("/setcookie?c=session%3Dabc");
    // Ending the client writes the file before the call returns, so it can be read straight away.
    HttpClient::destroyInstance();
    const std::string text = readAll(_cookieFile);
    // The newlines at both ends make the search match a whole line, not part of a longer one.
    EXPECT_NE(text.find("\n127.0.0.1\tTRUE\t/\tFALSE\t0\tsession\tabc\n"), std::string::npos) << text;
    struct stat st {};
    ASSERT_EQ(stat(_cookieFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(HttpCookieClientTest, WithoutACookieFileNothingIsLearnedOrSent) {
    // Discards the client that SetUp gave a cookie file; the next getInstance makes one without.
    HttpClient::destroyInstance();
    EXPECT_EQ(get("/setcookie?c=quiet%3D1"), "");
    EXPECT_TRUE(HttpClient::getInstance()->getCookies().empty());
    EXPECT_EQ(get("/cookies"), "");
}

} // namespace
} // namespace testing
} // namespace tessera
