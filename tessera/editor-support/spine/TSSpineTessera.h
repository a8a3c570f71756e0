#pragma once
// The engine's side of the skeletal runtime: atlas page textures come from the texture
// cache and files are read through FileUtils (the runtime's glue functions are defined in
// TSSpineTessera.cpp).

#include <string>

namespace tessera {
namespace skeletal {
struct Atlas;
}
}

namespace spine {

// The runtime's atlas read from `atlasFile` with its pages loaded as textures; null with
// the reason in `error` when the atlas cannot be read.
tessera::skeletal::Atlas* createAtlasWithTextures(const std::string& atlasFile, std::string* error);

} // namespace spine
