#pragma once
#include "tessera/core/TSRef.h"

namespace tessera {

// What the GPU can do. Only the capability queries exist so far; the answers are
// those of an OpenGL ES 2 device without extensions until the GL view reports its
// own. Decoding threads read the flags; they are written on the main thread only,
// before any texture is loaded.
class Configuration : public Ref {
public:
    static Configuration* getInstance();
    static void destroyInstance();

    bool supportsNPOT() const { return _supportsNPOT; }
    bool supportsPVRTC() const { return _supportsPVRTC; }
    bool supportsATITC() const { return _supportsATITC; }
    bool supportsBGRA8888() const { return _supportsBGRA8888; }
    // The device never samples ETC1 or S3TC data, whatever its extension list says.
    bool supportsETC() const { return false; }
    bool supportsS3TC() const { return false; }

    // For the GL view's capability probe and for tests.
    void setSupportsNPOT(bool value) { _supportsNPOT = value; }
    void setSupportsPVRTC(bool value) { _supportsPVRTC = value; }
    void setSupportsATITC(bool value) { _supportsATITC = value; }
    void setSupportsBGRA8888(bool value) { _supportsBGRA8888 = value; }

private:
    Configuration() = default;

    bool _supportsPVRTC = false;
    bool _supportsATITC = false;
    bool _supportsNPOT = true;
    bool _supportsBGRA8888 = false;
};

} // namespace tessera
