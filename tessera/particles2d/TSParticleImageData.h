#pragma once
// The image that a particle property list may carry inside itself ("textureImageData"):
// base64 text of a zlib or gzip stream of an image file.

#include <string>
#include <sys/types.h>

namespace tessera {

class Image;

// The most bytes an embedded image may inflate to: the largest texture the GPU takes,
// at 4 bytes a pixel (4096 on a side while the GPU has not been asked yet).
ssize_t particleImageDataLimit();

// Decodes base64, inflates (zlib or gzip, told apart by the header; at most `limit`
// bytes) and decodes the image file in any format the image decoder knows. A new image
// (reference count 1) or null, with a log line saying which step failed.
Image* decodeParticleImageData(const std::string& base64Text, ssize_t limit);

} // namespace tessera
