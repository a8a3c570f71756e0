#pragma once
// The HTTP client's own cookie store: one cookie per domain, looked up before a request
// and learned from responses, written to the cookie file when the client ends. The store
// has no lock: HttpClient serialises its request threads' use of it.

#include <string>
#include <vector>

namespace tessera {
namespace network {

struct CookieEntry {
    std::string domain;
    bool tailMatch = true;
    std::string path;
    bool secure = false;
    std::string name;
    std::string value;
    // Whole seconds since 1970 in decimal; "0" for a cookie without expiry date.
    std::string expires = "0";

    bool isExpired(long long now) const;
};

struct HttpPlatformCookie;

// The store's entry for a cookie the platform parsed from a response (tail match on).
CookieEntry cookieEntryFromPlatformCookie(const HttpPlatformCookie& cookie);

class HttpCookieStore {
public:
    explicit HttpCookieStore(const std::string& cookieFilename) : _cookieFilename(cookieFilename) {}

    // The first unexpired entry whose domain holds the URL's host (equal or a parent
    // domain) and whose path is a prefix of the URL's path; secure entries only for
    // https. Null when none does. The pointer lives until the next updateOrAdd.
    const CookieEntry* findMatch(const std::string& url) const;
    // Overwrites the first entry of the same domain text, else appends. An expired
    // entry removes that domain's entry instead.
    void updateOrAdd(const CookieEntry& entry);
    // Writes the unexpired entries to the cookie file, replacing it atomically, readable
    // by the owner only. False (and a log line) when it cannot be written.
    bool writeFile() const;

    const std::vector<CookieEntry>& getCookies() const { return _cookies; }
    const std::string& getCookieFilename() const { return _cookieFilename; }

private:
    std::string _cookieFilename;
    std::vector<CookieEntry> _cookies;
};

} // namespace network
} // namespace tessera
