#pragma once
// The host's stand-in for the system's URL loading: one HTTP exchange performed on the
// calling thread, reported to a delegate the way the system's connection reports it
// (the final response's status and header fields, the body in chunks, then either a
// failure or the end of loading). Redirects are followed; only the last response is
// reported. Server certificates are always verified, host name included: against the
// system's CA store, or against the one certificate the request pins. Any thread.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace tessera {
namespace host {

using UrlHeaderFields = std::vector<std::pair<std::string, std::string>>;

struct UrlRequest {
    std::string url;
    // Empty: the system's default method (GET).
    std::string method;
    // Sent in this order. setHeaderField keeps one field per name (names compare
    // without case), as the system's request does.
    UrlHeaderFields headerFields;
    // Only POST and PUT carry one; `hasBody` false sends none.
    std::vector<char> body;
    bool hasBody = false;
    // The longest time without progress (connecting, waiting or receiving), seconds.
    double timeoutInterval = 60.0;
    // DER bytes of a certificate; when set, the only trust anchor of the connection.
    std::vector<unsigned char> anchorCertificateDer;

    // Replaces the value of a field of the same name in place, else appends the field.
    void setHeaderField(const std::string& name, const std::string& value);
};

class UrlConnectionDelegate {
public:
    virtual ~UrlConnectionDelegate() = default;
    // The final response's status code and its header fields in arrival order, every
    // field of a repeated name kept. Called once, before any body data.
    virtual void didReceiveResponse(long statusCode, const UrlHeaderFields& headerFields) = 0;
    // One chunk of the body as it arrives.
    virtual void didReceiveData(const char* bytes, size_t size) = 0;
    // The exchange failed; `description` is the transport's text for the failure.
    virtual void didFail(const std::string& description) = 0;
    virtual void didFinishLoading() = 0;
};

// Performs the request; returns after didFail or didFinishLoading.
void sendUrlRequest(const UrlRequest& request, UrlConnectionDelegate& delegate);

// The system's phrase for an HTTP status code (lower case, as the system gives it).
std::string localizedStringForStatusCode(long statusCode);

} // namespace host
} // namespace tessera
