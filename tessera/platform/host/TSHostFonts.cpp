#include "tessera/platform/host/TSHostFonts.h"

namespace tessera {
namespace host {

std::string findFontFile(const std::string& family) {
    (void)family;
    return std::string();
}

std::string systemFontFile() { return std::string(); }

bool measureText(const std::string& utf8, const TextStyle& style, int maxWidth, int* width, int* height) {
    (void)utf8, (void)style, (void)maxWidth, (void)width, (void)height;
    return false;
}

bool drawText(const std::string& utf8, const TextStyle& style, uint8_t* rgba, int width, int height, int x, int y,
              int w, int h) {
    (void)utf8, (void)style, (void)rgba, (void)width, (void)height, (void)x, (void)y, (void)w, (void)h;
    return false;
}

} // namespace host
} // namespace tessera
