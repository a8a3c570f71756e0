// libFuzzer target: arbitrary bytes as a URL handed over by the operating system to the
// messaging client, which turns it into a request or response for its delegate.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tessera/platform/host/TSHostShell.h"

namespace {

class FuzzMessagingDelegate : public tessera::host::MessagingDelegate {
public:
    void onReq(const tessera::host::MessagingRequest& request) override {
        seen += request.title.size() + request.description.size() + request.extInfo.size() + request.thumbLength;
    }
    void onResp(const tessera::host::MessagingResponse& response) override {
        seen += response.code.size() + size_t(response.errCode != 0);
    }
    size_t seen = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessera::host;
    resetShellHost();
    messaging::registerApp("wxfuzz");
    FuzzMessagingDelegate delegate;
    const std::string text(reinterpret_cast<const char*>(data), size);
    messaging::handleOpenURL(text, &delegate);
    messaging::handleOpenURL("wxfuzz://" + text, &delegate);
    resetShellHost();
    return 0;
}
