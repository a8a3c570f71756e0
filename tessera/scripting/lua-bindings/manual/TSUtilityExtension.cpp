/*
 * Starts an image download on a request tagged with the decimal id and, when the response comes
 * back, writes the decoded picture under a file name built from that tag; separately, it hashes
 * text with the build's salt. The tag is what links the two halves of a download, so saveAvatar
 * and avatarPath must go on building the same name. A download uses no member of the instance, so
 * its completion does not depend on the singleton still existing.
 */
#include "tessera/scripting/lua-bindings/manual/TSUtilityExtension.h"

#include <openssl/evp.h>

#include <cstdio>

#include "tessera/network/TSHttpClient.h"
#include "tessera/network/TSHttpRequest.h"
#include "tessera/network/TSHttpResponse.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/TSImage.h"

// The digest's salt is a setting of the build (TESSERA_MD5_SALT in CMake), never a literal here.
#ifndef TESSERA_MD5_SALT
#error "TESSERA_MD5_SALT must come from the build"
#endif

namespace tessera {

namespace {
UtilityExtension* s_utilityExtension = nullptr;
constexpr const char kUtilityExtensionSalt[] = TESSERA_MD5_SALT;

} // namespace

void UtilityExtension::saveAvatar(network::HttpResponse* response) {
    if (response == nullptr || !response->isSucceed() || response->getHttpRequest() == nullptr) return;
    std::vector<char>* body = response->getResponseData();
    if (body->empty()) return;
    Image* image = new Image();
    if (image->initWithImageData(reinterpret_cast<const unsigned char*>(body->data()), ssize_t(body->size()))) {
        image->saveToFile(FileUtils::getInstance()->getWritablePath() + "head_img_" +
                              response->getHttpRequest()->getTag() + ".png",
                          true);
    }
    // Balances the new above on both paths, decoded or not.
    image->release();
}

UtilityExtension* UtilityExtension::getInstance() {
    if (s_utilityExtension == nullptr) s_utilityExtension = new UtilityExtension();
    return s_utilityExtension;
}

void UtilityExtension::destroyInstance() {
    if (s_utilityExtension == nullptr) return;
    UtilityExtension* instance = s_utilityExtension;
    // Cleared before the release, so that getInstance called during destruction cannot return the
    // dying object.
    s_utilityExtension = nullptr;
    instance->release();
}

std::string UtilityExtension::generateMD5(const char* text, int length) {
    // A null text is hashed as an empty one, which leaves a digest of the salt alone.
    if (text == nullptr || length < 0) length = 0;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_md5(), nullptr);
    if (length > 0) EVP_DigestUpdate(context, text, size_t(length));
    // The minus 1 leaves out the array's terminating zero, which would change the digest.
    EVP_DigestUpdate(context, kUtilityExtensionSalt, sizeof(kUtilityExtensionSalt) - 1);
    EVP_DigestFinal_ex(context, digest, &digestLength);
    EVP_MD_CTX_free(context);
    std::string hex;
    hex.reserve(digestLength * 2);
    for (unsigned int i = 0; i < digestLength; ++i) {
        // Two digits and the terminating zero; byte 10 gives "0a".
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

void UtilityExtension::httpDownloadImage(const char* url, int id) {
    auto* request = new network::HttpRequest();
    request->setRequestType(network::HttpRequest::Type::GET);
    request->setUrl(url != nullptr ? url : "");
    char tag[16];
    // Sixteen bytes are enough for a 32-bit id: "-2147483648" takes 11 characters and a zero.
    std::snprintf(tag, sizeof tag, "%d", id);
    request->setTag(tag);
    request->setResponseCallback(
        [](network::HttpClient*, network::HttpResponse* response) { saveAvatar(response); });
    network::HttpClient::getInstance()->sendOnDetachedThread(request);
    // Ends the creation reference, so the request must not be touched here afterwards.
    request->release();
}

std::string UtilityExtension::avatarPath(int id) {
    return FileUtils::getInstance()->getWritablePath() + "head_img_" + std::to_string(id) + ".png";
}

} // namespace tessera
