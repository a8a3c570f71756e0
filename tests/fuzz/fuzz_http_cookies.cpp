// libFuzzer target: the cookies of an HTTP response. The first line is the request URL,
// every further line one Set-Cookie field value; the cookies go through the platform's
// storage and the client's store, then both are asked for the URL.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tessera/network/TSHttpCookieStorage.h"
#include "tessera/network/TSHttpCookieStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::pair<std::string, std::string>> fields;
    std::string url;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (url.empty() && start == 0) {
            url = line;
        } else {
            fields.emplace_back("Set-Cookie", line);
        }
        start = end + 1;
    }
    const long long now = 1700000000;
    tessera::network::HttpCookieStore store("");
    tessera::network::HttpCookieStorage& storage = tessera::network::HttpCookieStorage::shared();
    for (const auto& cookie : tessera::network::cookiesWithResponseHeaderFields(fields, url, now)) {
        storage.setCookie(cookie, now);
        store.updateOrAdd(tessera::network::cookieEntryFromPlatformCookie(cookie));
    }
    store.findMatch(url);
    storage.cookieHeaderForUrl(url, now);
    storage.removeAll();
    return 0;
}
