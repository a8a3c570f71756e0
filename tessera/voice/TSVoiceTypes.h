#pragma once
// Result commands, error codes and the HTTP layer's records of the voice library.

#include <cstdint>
#include <string>

namespace tessera {
namespace parlokit {

enum SdkResponseCmd : int32_t {
    SDK_RESPONSE_UPLOAD_VOICE = 25,
    SDK_RESPONSE_PLAY_STARTED = 26,
    SDK_RESPONSE_UPLOAD_IMAGE = 32,
    SDK_RESPONSE_DOWNLOAD_IMAGE = 33,
    SDK_RESPONSE_RECORD_POWER = 34,
    SDK_RESPONSE_PLAY_FINISHED = 35,
    SDK_RESPONSE_RECOGNIZED = 37,
};

enum SdkErrorCode : int32_t {
    SDK_ERROR_SUCCESS = 0,
    SDK_ERROR_FAILURE = 1,
};

enum HttpDirection : int32_t {
    HTTP_DOWNLOAD = 0,
    HTTP_UPLOAD = 1,
};

// Upload request, and the result record of both directions. `data` of a result points
// into storage that lives only for the callback.
struct StCallBackInfo {
    const char* data = nullptr;
    uint64_t dataLen = 0;
    uint32_t labelId = 0;
    std::string url;
    int32_t duration = 0;
    int32_t type = 1;  // 1 voice message, 2 video
};

struct StDownloadInfo {
    uint32_t labelId = 0;
    std::string url;
    int32_t type = 1;
};

// The endpoints of the build (their host is a deployment value), overridden by the host
// settings' "voice" "uploadUrl" and "imageUploadUrl".
std::string voiceUploadUrl();
std::string imageUploadUrl();

// `text` as the inside of a JSON string: quote, backslash and control characters escaped,
// nothing else changed.
std::string jsonEscape(const std::string& text);

} // namespace parlokit
} // namespace tessera
