#pragma once
#include "tessera/core/TSRef.h"

namespace tessera {

// The director as far as image code needs it: the content scale factor (pixels per
// point). The frame step, scene stack and projection come with the main loop.
class Director : public Ref {
public:
    static Director* getInstance();

    float getContentScaleFactor() const { return _contentScaleFactor; }
    void setContentScaleFactor(float scaleFactor) { _contentScaleFactor = scaleFactor; }

private:
    Director() = default;

    float _contentScaleFactor = 1.0f;
};

} // namespace tessera
