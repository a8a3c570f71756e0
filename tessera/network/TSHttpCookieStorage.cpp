/*
 * Turns Set-Cookie fields into cookies and picks the stored cookies that go with a URL.
 * cookiesWithResponseHeaderFields splits the URL, parses each field and drops cookies meant for a
 * foreign host; cookieHeaderForUrl later applies the same domain rule, plus path, expiry and
 * scheme, to the shared list. The parsing functions keep no state, and the list is guarded by the
 * storage's mutex. The time is passed in as seconds since 1970, with an expiry of 0 kept for
 * session cookies and 1 used for "already expired".
 */
#include "tessera/network/TSHttpCookieStorage.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <strings.h>

namespace tessera {
namespace network {

namespace {

std::string cookieLower(std::string text) {
    // The cast matters: tolower is undefined for negative values, which a plain char above 127 can
    // have.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string cookieTrim(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

bool cookieIsAddress(const std::string& host) {
    // splitHttpUrl has already removed the port and brackets, so a colon left in the host belongs
    // to the address.
    if (host.find(':') != std::string::npos) return true;  // IPv6
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return c == '.' || std::isdigit(static_cast<unsigned char>(c));
    });
}

// An HTTP date in any of the three forms servers send; -1 when it is none of them.
long long cookieParseDate(const std::string& text) {
    static const char* const kFormats[] = {
        "%a, %d %b %Y %H:%M:%S",   // Sun, 06 Nov 1994 08:49:37 GMT
        "%a, %d-%b-%Y %H:%M:%S",   // Sun, 06-Nov-1994 08:49:37 GMT
        "%A, %d-%b-%y %H:%M:%S",   // Sunday, 06-Nov-94 08:49:37 GMT
        "%a %b %d %H:%M:%S %Y",    // Sun Nov  6 08:49:37 1994
    };
    for (const char* format : kFormats) {
        // Fresh for each format, because a failed attempt may leave some fields filled.
        std::tm tm{};
        const char* end = strptime(text.c_str(), format, &tm);
        if (end == nullptr) continue;
        // strptime stops where the format ends, so a trailing " GMT" is not read, and timegm takes
        // the fields as UTC. "Sun, 06 Nov 1994 08:49:37 GMT" gives 784111777.
        return static_cast<long long>(timegm(&tm));
    }
    return -1;
}

std::string cookieDefaultPath(const std::string& requestPath) {
    // "/shop/cart/view" gives "/shop/cart", while "/shop" has its only slash at 0 and gives "/".
    const size_t slash = requestPath.rfind('/');
    if (requestPath.empty() || requestPath[0] != '/' || slash == 0 || slash == std::string::npos) return "/";
    return requestPath.substr(0, slash);
}

// One Set-Cookie value; false when it gives no cookie for this host.
bool cookieParseOne(const std::string& text, const HttpUrlParts& url, long long now, HttpPlatformCookie* cookie) {
    size_t start = 0;
    size_t semicolon = text.find(';');
    const std::string pair = text.substr(0, semicolon);
    // The first '=' splits, so "a=b=c" is the cookie "a" with the value "b=c".
    const size_t equals = pair.find('=');
    if (equals == std::string::npos) return false;
    cookie->name = cookieTrim(pair.substr(0, equals));
    cookie->value = cookieTrim(pair.substr(equals + 1));
    if (cookie->name.empty()) return false;

    bool haveMaxAge = false;
    std::string domain;
    std::string path;
    // Takes one attribute per pass: "id=7; Path=/shop; Secure" yields "Path=/shop", then "Secure",
    // whose missing '=' leaves its value empty. `semicolon` moves on at the top, so the `continue`
    // below goes to the next attribute.
    while (semicolon != std::string::npos) {
        start = semicolon + 1;
        semicolon = text.find(';', start);
        const std::string attribute = text.substr(start, semicolon == std::string::npos ? std::string::npos
                                                                                        : semicolon - start);
        const size_t eq = attribute.find('=');
        const std::string key = cookieLower(cookieTrim(attribute.substr(0, eq)));
        const std::string value = eq == std::string::npos ? "" : cookieTrim(attribute.substr(eq + 1));
        if (key == "domain") {
            domain = value;
        } else if (key == "path") {
            path = value;
        } else if (key == "secure") {
            cookie->secure = true;
        } else if (key == "max-age") {
            char* end = nullptr;
            const long long seconds = std::strtoll(value.c_str(), &end, 10);
            // The whole value must be a number: "60s" is skipped and leaves `haveMaxAge` false, so
            // Expires still counts.
            if (value.empty() || end == nullptr || *end != '\0') continue;
            // Shuts out a later Expires; an earlier one is overwritten below, so the order of the
            // two does not matter.
            haveMaxAge = true;
            // Zero or less deletes the cookie: the earliest time there is.
            // A lifetime past the end of the clock's range is kept until then, not wrapped.
            const long long latest = std::numeric_limits<long long>::max();
            // At 1000, a Max-Age of 60 gives 1060 and 0 gives 1, since 0 would mean a session
            // cookie. Taking at least 0 for `now` keeps the subtraction from overflowing on a
            // negative time.
            cookie->expiresDate = seconds <= 0 ? 1 : seconds > latest - std::max(now, 0LL) ? latest : now + seconds;
        } else if (key == "expires" && !haveMaxAge) {
            const long long date = cookieParseDate(value);
            // An unreadable date leaves the expiry as it was. The date 0 becomes 1, or the cookie
            // would turn into a session cookie.
            if (date >= 0) cookie->expiresDate = date <= 0 ? 1 : date;
        }
    }
    if (!domain.empty()) {
        // Stored without the dot and in lower case: ".Example.com" is kept as "example.com".
        if (domain[0] == '.') domain.erase(0, 1);
        domain = cookieLower(domain);
        if (!cookieDomainMatches(url.host, domain)) return false;
        cookie->domain = domain;
    } else {
        cookie->domain = url.host;
    }
    cookie->path = !path.empty() && path[0] == '/' ? path : cookieDefaultPath(url.path);
    return !cookie->domain.empty();
}

} // namespace

HttpUrlParts splitHttpUrl(const std::string& url) {
    HttpUrlParts parts;
    size_t rest = 0;
    const size_t schemeEnd = url.find("://");
    if (schemeEnd != std::string::npos) {
        parts.scheme = cookieLower(url.substr(0, schemeEnd));
        rest = schemeEnd + 3;
    }
    const size_t authorityEnd = url.find_first_of("/?#", rest);
    std::string authority = url.substr(rest, authorityEnd == std::string::npos ? std::string::npos : authorityEnd - rest);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);
    // An IPv6 address stands in brackets; cutting at the first colon, as below, would break it.
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        parts.host = authority.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else {
        parts.host = authority.substr(0, authority.find(':'));
    }
    parts.host = cookieLower(parts.host);
    if (authorityEnd != std::string::npos && url[authorityEnd] == '/') {
        const size_t pathEnd = url.find_first_of("?#", authorityEnd);
        parts.path = url.substr(authorityEnd, pathEnd == std::string::npos ? std::string::npos : pathEnd - authorityEnd);
    } else {
        parts.path = "/";
    }
    return parts;
}

bool cookieDomainMatches(const std::string& host, const std::string& domainText) {
    std::string domain = cookieLower(domainText);
    if (!domain.empty() && domain[0] == '.') domain.erase(0, 1);
    if (domain.empty() || host.empty()) return false;
    const std::string lowerHost = cookieLower(host);
    if (lowerHost == domain) return true;
    if (cookieIsAddress(lowerHost)) return false;
    // "shop.example.com" (16) ends in "example.com" (11) and has '.' at index 4, so it matches;
    // "myexample.com" has 'y' before the ending and does not. The size check comes first because
    // the subtractions would wrap for a shorter host.
    return lowerHost.size() > domain.size() &&
           lowerHost.compare(lowerHost.size() - domain.size(), domain.size(), domain) == 0 &&
           lowerHost[lowerHost.size() - domain.size() - 1] == '.';
}

bool cookiePathMatches(const std::string& requestPath, const std::string& cookiePath) {
    if (cookiePath.empty() || cookiePath == "/") return true;
    if (requestPath.compare(0, cookiePath.size(), cookiePath) != 0) return false;
    // "/shop" covers "/shop" and "/shop/cart" but not "/shopping", where index 5 is 'p'. The
    // prefix has matched and the sizes differ by then, so that index exists.
    return requestPath.size() == cookiePath.size() || cookiePath.back() == '/' ||
           requestPath[cookiePath.size()] == '/';
}

std::vector<HttpPlatformCookie> cookiesWithResponseHeaderFields(
    const std::vector<std::pair<std::string, std::string>>& fields, const std::string& url, long long now) {
    std::vector<HttpPlatformCookie> cookies;
    const HttpUrlParts parts = splitHttpUrl(url);
    if (parts.host.empty()) return cookies;
    for (const auto& field : fields) {
        if (strcasecmp(field.first.c_str(), "Set-Cookie") != 0) continue;
        // A new cookie per field, so that attributes of one, such as Secure, do not carry over to
        // the next.
        HttpPlatformCookie cookie;
        if (cookieParseOne(field.second, parts, now, &cookie)) cookies.push_back(cookie);
    }
    return cookies;
}

HttpCookieStorage& HttpCookieStorage::shared() {
    // The language makes this initialization thread-safe, so request threads may be the first to
    // call.
    static HttpCookieStorage s_storage;
    return s_storage;
}

void HttpCookieStorage::setCookie(const HttpPlatformCookie& cookie, long long now) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Domains compare without case, but names and paths exactly, so "ID" and "id" are two cookies.
    auto same = std::find_if(_cookies.begin(), _cookies.end(), [&](const HttpPlatformCookie& c) {
        return c.name == cookie.name && cookieLower(c.domain) == cookieLower(cookie.domain) && c.path == cookie.path;
    });
    if (cookie.isExpired(now)) {
        if (same != _cookies.end()) _cookies.erase(same);
        return;
    }
    // Replacing in place keeps the cookie's position, and with it the order in the Cookie header.
    if (same != _cookies.end()) {
        *same = cookie;
    } else {
        _cookies.push_back(cookie);
    }
}

std::string HttpCookieStorage::cookieHeaderForUrl(const std::string& url, long long now) const {
    const HttpUrlParts parts = splitHttpUrl(url);
    std::string header;
    std::lock_guard<std::mutex> lock(_mutex);
    for (const HttpPlatformCookie& cookie : _cookies) {
        // Expired cookies are passed over but stay in the list, as this method is const. A URL
        // without a scheme gets no secure cookies.
        if (cookie.isExpired(now) || (cookie.secure && parts.scheme != "https")) continue;
        if (!cookieDomainMatches(parts.host, cookie.domain) || !cookiePathMatches(parts.path, cookie.path)) continue;
        if (!header.empty()) header += "; ";
        header += cookie.name + "=" + cookie.value;
    }
    return header;
}

void HttpCookieStorage::removeAll() {
    std::lock_guard<std::mutex> lock(_mutex);
    _cookies.clear();
}

} // namespace network
} // namespace tessera
