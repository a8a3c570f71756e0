// libFuzzer entry: bytes served as the whole HTTP response (status line, header fields with
// folded lines, Location, Content-Range, body) by a server on 127.0.0.1 to one of the engine's
// clients, chosen by the first byte: the HTTP client's exchange with its header text and
// cookies, a script's XMLHttpRequest with its response-header parsing, or the downloader
// resuming a partial file with a Range request. Every redirect comes back to the same server.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "FuzzServer.h"
#include "tessera/network/TSHttpClient.h"
#include "tessera/network/TSHttpRequest.h"
#include "tessera/network/TSHttpResponse.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaXMLHttpRequest.h"
#include "tessera/updater/TSDownloader.h"

namespace {

using namespace tessera;

void exchange(const std::string& url)
{
    network::HttpClient* client = network::HttpClient::getInstance();
    auto* request = new network::HttpRequest();
    request->setRequestType(network::HttpRequest::Type::GET);
    request->setUrl(url);
    auto* response = new network::HttpResponse(request);
    std::string errorText;
    client->processResponse(response, errorText);
    (void)client->getCookies();
    response->release();
    request->release();
}

void scriptRequest(const std::string& url)
{
    auto* xhr = new LuaMinXmlHttpRequest();
    xhr->open("GET", url, true);
    xhr->send(nullptr, 0);
    fuzzPumpUntil("XMLHttpRequest",
                  [xhr] { return xhr->getReadyState() == LuaMinXmlHttpRequest::DONE || xhr->hasError(); });
    std::string value;
    (void)xhr->getAllResponseHeaders();
    (void)xhr->getResponseHeader("Content-Type", &value);
    (void)xhr->getStatusText();
    xhr->release();
}

void resumedDownload(const std::string& url)
{
    const std::string storage = fuzzScratchDir() + "/download.bin";
    std::remove(storage.c_str());
    // A partial file from an earlier run: the download asks for the rest with a Range.
    if (!fuzzWriteFile(storage + ".tmp", "0123456789", 10)) fuzzSetUpFailedErrno("writing " + storage + ".tmp");
    network::DownloaderHints hints;
    hints.timeoutInSeconds = 2;
    network::Downloader downloader(hints);
    auto ended = std::make_shared<bool>(false);
    downloader.onFileTaskDone = [ended](const network::DownloadTask&) { *ended = true; };
    downloader.onTaskError = [ended](const network::DownloadTask&, int, int, const std::string&) { *ended = true; };
    downloader.createDownloadFileTask(url, storage);
    fuzzPumpUntil("resumed download", [ended] { return *ended; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzServer* server = [] {
        FuzzServer* started = FuzzServer::start(true);
        // A redirect to a port where nothing answers must not wait half a minute.
        network::HttpClient::getInstance()->setTimeoutForConnect(2);
        return started;
    }();
    if (size < 1) return 0;
    const std::string reply(reinterpret_cast<const char*>(data) + 1, size - 1);
    server->setAnswer([reply](const std::string&) { return reply; });
    switch (data[0] % 3) {
    case 0: exchange(server->url("/exchange")); break;
    case 1: scriptRequest(server->url("/xhr")); break;
    default: resumedDownload(server->url("/download.bin")); break;
    }
    return 0;
}
