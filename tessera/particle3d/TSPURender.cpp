#include "tessera/particle3d/TSPURender.h"

namespace tessera {

void PURender::copyAttributesTo(PURender* render) const {
    if (render == nullptr) return;
    Particle3DRender::copyAttributesTo(render);
    render->_renderType = _renderType;
}

} // namespace tessera
