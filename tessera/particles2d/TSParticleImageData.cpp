/*
 * Takes the image text out of a particle property list in three steps, base64 decode, inflate up
 * to a limit, then image decode, each working on the buffer the step before produced. The two
 * intermediate buffers belong to smart pointers, so an early return frees whatever has been made
 * so far.
 */
#include "tessera/particles2d/TSParticleImageData.h"

#include <cstdlib>
#include <memory>
#include <new>

#include "tessera/platform/TSConfiguration.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSUtils.h"
#include "tessera/core/TSZipUtils.h"
#include "tessera/platform/TSImage.h"

namespace tessera {

namespace {

constexpr ssize_t kParticleImageFallbackSide = 4096;

struct ParticleImageDataFree {
    void operator()(unsigned char* p) const { std::free(p); }
};
using ParticleImageDataBuffer = std::unique_ptr<unsigned char, ParticleImageDataFree>;

} // namespace

ssize_t particleImageDataLimit() {
    const int known = Configuration::getInstance()->getMaxTextureSize();
    const ssize_t side = known > 0 ? known : kParticleImageFallbackSide;
    // A known maximum of 2048 gives 2048 * 2048 * 4 = 16,777,216 bytes; the fallback side gives
    // 67,108,864.
    return side * side * 4;
}

Image* decodeParticleImageData(const std::string& base64Text, ssize_t limit) {
    unsigned char* raw = nullptr;
    const int decodedLength =
        base64Decode(reinterpret_cast<const unsigned char*>(base64Text.data()),
                     static_cast<unsigned int>(base64Text.size()), &raw);
    // Ownership is taken before the checks, so a buffer that comes back with a length of zero or
    // less is still freed.
    ParticleImageDataBuffer decoded(raw);
    if (decoded == nullptr || decodedLength <= 0) {
        log("ParticleSystem: the embedded image is not base64 text");
        return nullptr;
    }

    unsigned char* rawInflated = nullptr;
    ssize_t inflatedLength = 0;
    ZipUtils::inflateMemoryWithHint(decoded.get(), decodedLength, &rawInflated, &inflatedLength,
                                    ZipUtils::kDefaultInflateHint, limit);
    ParticleImageDataBuffer inflated(rawInflated);
    if (inflated == nullptr || inflatedLength <= 0) {
        log("ParticleSystem: the embedded image is not a zlib or gzip stream of at most %zd bytes", limit);
        return nullptr;
    }
    // The image decoder unpacks these containers again, with no bound of ours.
    if (ZipUtils::isGZipBuffer(inflated.get(), inflatedLength) ||
        ZipUtils::isTSZBuffer(inflated.get(), inflatedLength)) {
        log("ParticleSystem: the embedded image is compressed twice");
        return nullptr;
    }

    Image* image = new (std::nothrow) Image();
    if (image == nullptr) return nullptr;
    if (!image->initWithImageData(inflated.get(), inflatedLength)) {
        log("ParticleSystem: the embedded image does not decode");
        // The new image still holds its first reference, which has to be dropped before null is
        // returned.
        image->release();
        return nullptr;
    }
    return image;
}

} // namespace tessera
