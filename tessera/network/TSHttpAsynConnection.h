#pragma once
// One HTTP exchange for HttpClient, run on the client's request thread: it hands the
// request to the system's URL loading, collects the final response's status, header
// fields and body, and records either a connection error or, for a status outside 200
// to 299, a bad-status error that does not fail the exchange.

#include <string>
#include <utility>
#include <vector>

#include "tessera/platform/host/TSHostUrlConnection.h"

namespace tessera {
namespace network {

struct HttpConnectionError {
    std::string domain;
    long code = 0;
    std::string localizedDescription;
};

class HttpAsynConnection : public host::UrlConnectionDelegate {
public:
    // The domain of the bad-status error.
    static constexpr const char* kBackendDomain = "TSBackendDomain";

    // URL text of the request; informational.
    std::string srcURL;
    // Bundle resource name of a DER certificate ("<sslFile>.der") that becomes the only
    // trust anchor; empty: the system's CA store.
    std::string sslFile;

    // Header fields of the response as a dictionary: one entry per name (names compare
    // without case, first spelling and position kept), repeated fields joined by ", ".
    std::vector<std::pair<std::string, std::string>> responseHeader;
    // Every field as it arrived, repeats kept; the client reads cookies from these.
    host::UrlHeaderFields responseHeaderFields;
    std::vector<char> responseData;
    long long getDataTime = 0;
    long long responseCode = 0;
    std::string statusString;
    bool hasResponseError = false;
    HttpConnectionError responseError;
    bool hasConnError = false;
    HttpConnectionError connError;
    bool finish = false;

    // Performs the request on the calling thread; returns with `finish` set. Adds the
    // shared storage's cookies for the URL unless the request carries a Cookie field.
    void startRequest(host::UrlRequest request);

    void didReceiveResponse(long statusCode, const host::UrlHeaderFields& headerFields) override;
    void didReceiveData(const char* bytes, size_t size) override;
    void didFail(const std::string& description) override;
    void didFinishLoading() override;

private:
    // The pinned certificate's bytes; false when `sslFile` names none that can be read.
    bool loadAnchorCertificate(std::vector<unsigned char>* der);
};

} // namespace network
} // namespace tessera
