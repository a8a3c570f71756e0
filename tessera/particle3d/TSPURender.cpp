#include "tessera/particle3d/TSPURender.h"

namespace tessera {

void PURender::copyAttributesTo(PURender* render) const {
    if (render == nullptr) return;
    Particle3DRender::copyAttributesTo(render);
    render->_renderType = _renderType;
}

bool PURender::isSafeResourceName(const std::string& name) {
    if (name.empty()) return true;
    if (name[0] == '/' || name[0] == '\\') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (end - start == 2 && name.compare(start, 2, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

} // namespace tessera
