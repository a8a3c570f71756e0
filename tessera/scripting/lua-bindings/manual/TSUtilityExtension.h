#pragma once
// Two services the scripts cannot do alone: a salted MD5 digest of a text, and the
// download of an avatar image into the writable directory as "head_img_<id>.png".

#include <string>

#include "tessera/core/TSRef.h"

namespace tessera {

namespace network {
class HttpResponse;
}

class UtilityExtension : public Ref {
public:
    // The process-wide instance, made on first use (not autoreleased).
    static UtilityExtension* getInstance();
    // Releases the instance; nothing when there is none.
    static void destroyInstance();

    UtilityExtension() = default;
    ~UtilityExtension() override = default;

    // MD5 of the first `length` bytes of `text` followed by the build's salt, as 32
    // lowercase hexadecimal digits. A negative length counts as 0.
    std::string generateMD5(const char* text, int length);

    // Starts a GET of `url`; on success the body, decoded as an image, is saved without
    // its alpha channel as <writable path>head_img_<id>.png. Returns at once; failures
    // (no answer, an unsuccessful one, a body that is no image) leave no file and no trace.
    void httpDownloadImage(const char* url, int id);

    // The path a download for `id` writes.
    static std::string avatarPath(int id);
    // A download's completion (main thread): saves a successful response's image under
    // the request's tag; anything else is dropped silently.
    static void saveAvatar(network::HttpResponse* response);
};

} // namespace tessera
