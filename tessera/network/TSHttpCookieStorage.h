#pragma once
// The platform side of cookies, as the system's URL loading has it: the parser that turns
// a response's Set-Cookie fields into cookies for the request's URL, and the shared
// cookie storage from which a connection sends the cookies that match its URL. The
// client puts cookies into the storage; nothing else fills it. Any thread.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tessera {
namespace network {

// The parts of an "http://" or "https://" URL that cookies look at; `host` in lower case,
// `path` "/" when the URL has none (query and fragment left out).
struct HttpUrlParts {
    std::string scheme;
    std::string host;
    std::string path;
};
HttpUrlParts splitHttpUrl(const std::string& url);

// True when `host` is `domain` or one of its subdomains (a leading '.' of the domain is
// ignored; an empty domain matches nothing, an address only itself).
bool cookieDomainMatches(const std::string& host, const std::string& domain);
// The cookie path rule: equal, or a prefix ending at a '/'.
bool cookiePathMatches(const std::string& requestPath, const std::string& cookiePath);

struct HttpPlatformCookie {
    std::string name;
    std::string value;
    std::string domain;
    std::string path;
    bool secure = false;
    // Seconds since 1970; 0 for a session cookie, which never expires here.
    long long expiresDate = 0;

    bool isExpired(long long now) const { return expiresDate != 0 && expiresDate <= now; }
};

// The cookies of every "Set-Cookie" field (names compare without case) for `url`, in
// field order. A cookie whose Domain the URL's host is not inside is refused; a missing
// Path is the directory of the URL's path; Max-Age wins over Expires.
std::vector<HttpPlatformCookie> cookiesWithResponseHeaderFields(
    const std::vector<std::pair<std::string, std::string>>& fields, const std::string& url, long long now);

class HttpCookieStorage {
public:
    static HttpCookieStorage& shared();

    // Replaces a cookie of the same name, domain and path; an expired one removes it.
    void setCookie(const HttpPlatformCookie& cookie, long long now);
    // "name=value; name=value" of the unexpired cookies for the URL (secure ones only
    // over https), or "" when none match.
    std::string cookieHeaderForUrl(const std::string& url, long long now) const;
    void removeAll();

private:
    mutable std::mutex _mutex;
    std::vector<HttpPlatformCookie> _cookies;
};

} // namespace network
} // namespace tessera
