/*
 * Completes a request with cookies and, when `sslFile` is set, the pinned certificate, then hands
 * it to the host's URL loading with this object as the delegate. The delegate methods gather the
 * answer into public fields, which the caller reads once startRequest has returned. A bad status
 * sets `hasResponseError` and the exchange goes on, while didFail sets `hasConnError` and ends it.
 */
#include "tessera/network/TSHttpAsynConnection.h"

#include <ctime>
#include <fstream>
#include <iterator>
#include <strings.h>

#include "tessera/network/TSHttpCookieStorage.h"
#include "tessera/platform/host/TSHostPaths.h"

namespace tessera {
namespace network {

void HttpAsynConnection::startRequest(host::UrlRequest request) {
    finish = false;
    responseData.clear();
    getDataTime = 0;
    hasResponseError = false;
    hasConnError = false;

    // A certificate that cannot be read ends the request before anything is sent, rather than
    // sending it without the pin.
    if (!sslFile.empty() && !loadAnchorCertificate(&request.anchorCertificateDer)) {
        didFail("the pinned certificate " + sslFile + ".der cannot be read from the bundle");
        return;
    }
    bool hasCookieField = false;
    for (const auto& field : request.headerFields) {
        if (strcasecmp(field.first.c_str(), "Cookie") == 0) hasCookieField = true;
    }
    if (!hasCookieField) {
        const std::string cookies =
            HttpCookieStorage::shared().cookieHeaderForUrl(request.url, static_cast<long long>(std::time(nullptr)));
        if (!cookies.empty()) request.setHeaderField("Cookie", " " + cookies);
    }
    host::sendUrlRequest(request, *this);
}

bool HttpAsynConnection::loadAnchorCertificate(std::vector<unsigned char>* der) {
    const std::string path = host::bundlePathForResource(host::getBundleDirectory(), sslFile + ".der", "");
    if (path.empty()) return false;
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields no bytes, so the check below covers it as well as an
    // empty file.
    der->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !der->empty();
}

void HttpAsynConnection::didReceiveResponse(long statusCode, const host::UrlHeaderFields& headerFields) {
    responseHeaderFields = headerFields;
    responseHeader.clear();
    // "Vary" with "a" followed by "vary" with "b" becomes one entry, "Vary" with "a, b".
    for (const auto& field : headerFields) {
        bool merged = false;
        for (auto& entry : responseHeader) {
            if (strcasecmp(entry.first.c_str(), field.first.c_str()) == 0) {
                entry.second += ", " + field.second;
                merged = true;
                break;
            }
        }
        if (!merged) responseHeader.push_back(field);
    }
    responseCode = statusCode;
    statusString = statusCode == 200 ? "OK" : host::localizedStringForStatusCode(statusCode);
    if (statusCode < 200 || statusCode > 299) {
        hasResponseError = true;
        responseError = HttpConnectionError{kBackendDomain, statusCode, "Bad HTTP Response Code"};
    }
    // Bytes gathered before this response are dropped, so the body is that of the latest response.
    responseData.clear();
}

void HttpAsynConnection::didReceiveData(const char* bytes, size_t size) {
    responseData.insert(responseData.end(), bytes, bytes + size);
    // Counts the chunks received, not bytes or time.
    ++getDataTime;
}

void HttpAsynConnection::didFail(const std::string& description) {
    hasConnError = true;
    connError = HttpConnectionError{"TSURLErrorDomain", -1, description};
    finish = true;
}

void HttpAsynConnection::didFinishLoading() { finish = true; }

} // namespace network
} // namespace tessera
