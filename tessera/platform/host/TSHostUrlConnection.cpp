/*
 * Carries out one HTTP request with curl on the calling thread and turns curl's callbacks into
 * delegate calls. sendUrlRequest sets up a handle and blocks in curl_easy_perform; meanwhile
 * header lines and body chunks reach two callbacks that share one UrlExchange on the stack. That
 * record collects the header fields, passes over interim and redirect responses and lets body
 * bytes through only after a response was reported. When curl returns, the delegate gets either
 * the failure or the end of loading. A separate lookup gives the phrase for a status code.
 */
#include "tessera/platform/host/TSHostUrlConnection.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace tessera {
namespace host {

namespace {

std::once_flag s_curlInitOnce;

bool urlNameEquals(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string urlTrimBlanks(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.substr(begin, end - begin);
}

// The connection's own record of the response that is arriving. Redirects that the
// transport follows and interim (1xx) responses are never reported.
struct UrlExchange {
    UrlConnectionDelegate* delegate = nullptr;
    long status = 0;
    bool hasLocation = false;
    UrlHeaderFields fields;
    // Guards two rules: body bytes are dropped until it is set, and a response is reported only
    // once.
    bool reported = false;

    // curl hands over one header line per call with its line ending. The ending is stripped first,
    // so the blank line that closes a header becomes an empty string.
    void headerLine(std::string line) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.compare(0, 5, "HTTP/") == 0) {
            // A new response: its status line starts it.
            const size_t blank = line.find(' ');
            // For "HTTP/1.1 404 Not Found" the blank is at index 8 and strtol reads 404; a status
            // line without a blank gives 0.
            status = blank == std::string::npos ? 0 : std::strtol(line.c_str() + blank + 1, nullptr, 10);
            // Forgets the previous response, so the fields of a redirect or interim response do
            // not mix with those of the final one.
            hasLocation = false;
            fields.clear();
            return;
        }
        if (line.empty()) {
            endOfHeader();
            return;
        }
        if ((line[0] == ' ' || line[0] == '\t') && !fields.empty()) {
            // An obsolete folded continuation of the previous field.
            fields.back().second += " " + urlTrimBlanks(line);
            return;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos) return;
        std::string name = line.substr(0, colon);
        if (urlNameEquals(name, "Location")) hasLocation = true;
        // Split at the first colon only: "X-Time: 10:30" becomes the name "X-Time" and the value
        // "10:30".
        fields.emplace_back(std::move(name), urlTrimBlanks(line.substr(colon + 1)));
    }

    void endOfHeader() {
        if (status >= 100 && status < 200) return;
        // One of these codes without a Location field gives curl nowhere to go, so it counts as
        // the final response and is reported.
        const bool followed = hasLocation && (status == 301 || status == 302 || status == 303 || status == 307 ||
                                              status == 308);
        if (followed || reported) return;
        reported = true;
        delegate->didReceiveResponse(status, fields);
    }
};

size_t urlHeaderCallback(char* bytes, size_t size, size_t count, void* user) {
    const size_t length = size * count;
    static_cast<UrlExchange*>(user)->headerLine(std::string(bytes, length));
    // Returning any other number would make curl abort the transfer.
    return length;
}

size_t urlDataCallback(char* bytes, size_t size, size_t count, void* user) {
    const size_t length = size * count;
    auto* exchange = static_cast<UrlExchange*>(user);
    if (exchange->reported && length > 0) exchange->delegate->didReceiveData(bytes, length);
    return length;
}

std::string urlPemFromDer(const std::vector<unsigned char>& der) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string base64;
    // Three bytes become four characters: 30 82 01 gives the indices 12, 8, 8, 1, that is "MIIB".
    // One leftover byte ends in "==", two end in "=".
    for (size_t i = 0; i < der.size(); i += 3) {
        const unsigned value = (der[i] << 16) | (i + 1 < der.size() ? der[i + 1] << 8 : 0) |
                               (i + 2 < der.size() ? der[i + 2] : 0);
        base64 += kAlphabet[(value >> 18) & 63];
        base64 += kAlphabet[(value >> 12) & 63];
        base64 += i + 1 < der.size() ? kAlphabet[(value >> 6) & 63] : '=';
        base64 += i + 2 < der.size() ? kAlphabet[value & 63] : '=';
    }
    std::string pem = "-----BEGIN CERTIFICATE-----\n";
    for (size_t i = 0; i < base64.size(); i += 64) pem += base64.substr(i, 64) + "\n";
    pem += "-----END CERTIFICATE-----\n";
    return pem;
}

// curl keeps at most CURL_ERROR_SIZE - 1 bytes of its message and may cut a UTF-8
// sequence (a host name in the text) in two: drop a trailing partial sequence.
std::string urlWholeUtf8(std::string text) {
    size_t end = text.size();
    size_t lead = end;
    while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80 && end - lead < 3) --lead;
    if (lead == 0) return text;
    const auto first = static_cast<unsigned char>(text[lead - 1]);
    size_t expected = 1;
    if ((first & 0xE0) == 0xC0) expected = 2;
    else if ((first & 0xF0) == 0xE0) expected = 3;
    else if ((first & 0xF8) == 0xF0) expected = 4;
    // Text ending in E2 82 announces three bytes but has two, so both are cut; a complete last
    // character stays.
    if (expected > 1 && end - (lead - 1) < expected) text.resize(lead - 1);
    return text;
}

} // namespace

void UrlRequest::setHeaderField(const std::string& name, const std::string& value) {
    for (auto& field : headerFields) {
        if (urlNameEquals(field.first, name)) {
            // Only the value changes: the field keeps its place and the spelling its name was
            // first given.
            field.second = value;
            return;
        }
    }
    headerFields.emplace_back(name, value);
}

void sendUrlRequest(const UrlRequest& request, UrlConnectionDelegate& delegate) {
    std::call_once(s_curlInitOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        delegate.didFail("the URL loading system could not start a connection");
        return;
    }
    UrlExchange exchange;
    exchange.delegate = &delegate;
    // Zeroed so that a missing message can be recognised after the transfer. curl may write into
    // it as long as the handle lives.
    char errorText[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    // Keeps curl from using signals, which act on the whole process and do not suit requests
    // running on several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // What the system's URL loading speaks: HTTP and HTTPS, nothing else of curl's.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // A seventeenth redirect makes the transfer fail and ends in didFail.
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 16L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, urlHeaderCallback);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, urlDataCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);

    // The system's timeout counts idle time, not the whole exchange.
    const double timeout = std::max(1.0, request.timeoutInterval);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout * 1000));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::ceil(timeout)));

    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Declared outside the block, because CURL_BLOB_NOCOPY makes curl read this string in place
    // while the handle is in use.
    std::string anchorPem;
    if (!request.anchorCertificateDer.empty()) {
        anchorPem = urlPemFromDer(request.anchorCertificateDer);
        curl_blob blob{anchorPem.data(), anchorPem.size(), CURL_BLOB_NOCOPY};
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
        // Without this, a default certificate directory could add further anchors beside the
        // pinned one.
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    }

    // A body always comes from memory: curl's POST without one would read standard input.
    const bool post = request.method == "POST";
    if (post || request.hasBody) {
        const bool body = request.hasBody && !request.body.empty();
        // The explicit size lets a body contain zero bytes. curl does not copy POSTFIELDS, so
        // request.body must stay unchanged until the transfer ends.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body ? request.body.size() : 0));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body ? request.body.data() : "");
    }
    if (!post && !request.method.empty() && request.method != "GET") {
        // Replaces only the method word of the request: a PUT with a body still travels through
        // the POST options set above.
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    curl_slist* headers = nullptr;
    for (const auto& field : request.headerFields) {
        // curl reads "Name:" as "remove the header" and "Name;" as "send it empty".
        std::string line = field.second.empty() ? field.first + ";" : field.first + ":" + field.second;
        // The list copies each line, so the local string may go; the list itself has to live until
        // the transfer is over.
        headers = curl_slist_append(headers, line.c_str());
    }
    // The system never waits for a 100 Continue.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    // Blocks until the exchange ends; the header and body callbacks run inside this call.
    const CURLcode result = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    if (result != CURLE_OK) {
        std::string description = errorText[0] != '\0' ? urlWholeUtf8(errorText) : curl_easy_strerror(result);
        // Can come after a response and part of the body have already been delivered.
        delegate.didFail(description);
        return;
    }
    // Keeps the rule that a response is reported before didFinishLoading.
    if (!exchange.reported) {
        // A response without an end of header (cut off): what arrived is all there is.
        exchange.reported = true;
        delegate.didReceiveResponse(exchange.status, exchange.fields);
    }
    delegate.didFinishLoading();
}

// Looks for the exact code first and then falls back to its class: 302 gives "found", 226 gives
// "success" and 600 gives "unknown".
std::string localizedStringForStatusCode(long statusCode) {
    struct Phrase {
        long code;
        const char* text;
    };
    static const Phrase kPhrases[] = {
        {100, "continue"},
        {101, "switching protocols"},
        {200, "no error"},
        {201, "created"},
        {202, "accepted"},
        {203, "non-authoritative information"},
        {204, "no content"},
        {205, "reset content"},
        {206, "partial content"},
        {300, "multiple choices"},
        {301, "moved permanently"},
        {302, "found"},
        {303, "see other"},
        {304, "not modified"},
        {305, "use proxy"},
        {307, "temporarily redirected"},
        {308, "permanently redirected"},
        {400, "bad request"},
        {401, "unauthorized"},
        {402, "payment required"},
        {403, "forbidden"},
        {404, "not found"},
        {405, "method not allowed"},
        {406, "unacceptable"},
        {407, "proxy authentication required"},
        {408, "request timed out"},
        {409, "conflict"},
        {410, "no longer exists"},
        {411, "length required"},
        {412, "precondition failed"},
        {413, "request too large"},
        {414, "requested URL too long"},
        {415, "unsupported media type"},
        {416, "requested range not satisfiable"},
        {417, "expectation failed"},
        {418, "I'm a teapot"},
        {422, "unprocessable entity"},
        {429, "too many requests"},
        {500, "internal server error"},
        {501, "unimplemented"},
        {502, "bad gateway"},
        {503, "service unavailable"},
        {504, "gateway timed out"},
        {505, "unsupported version"},
    };
    for (const Phrase& phrase : kPhrases) {
        if (phrase.code == statusCode) return phrase.text;
    }
    if (statusCode >= 100 && statusCode < 200) return "informational";
    if (statusCode >= 200 && statusCode < 300) return "success";
    if (statusCode >= 300 && statusCode < 400) return "redirected";
    if (statusCode >= 400 && statusCode < 500) return "client error";
    if (statusCode >= 500 && statusCode < 600) return "server error";
    return "unknown";
}

} // namespace host
} // namespace tessera
