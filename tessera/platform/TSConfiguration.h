#pragma once
// The engine's build facts and what the GPU can do, each also kept as a named Value
// for the debug console's dump. GPU facts are empty (false, 0) until the director
// attaches its GL view and calls gatherGPUInfo. Written on the main thread only; the
// texture loading thread reads the capability flags, which are written once, before
// any texture is loaded.

#include <string>

#include "tessera/core/TSRef.h"
#include "tessera/core/TSValue.h"

namespace tessera {

class EventCustom;

class Configuration : public Ref {
public:
    static Configuration* getInstance();
    static void destroyInstance();

    ~Configuration() override;
    bool init();

    // Needs a current GL context. Defined by the renderer's library, which it wires to the
    // facts (state cache hooks, vertex-array entry points, light limits).
    void gatherGPUInfo();
    // Substring test on the driver's extension text; false before gatherGPUInfo.
    bool checkForGLExtension(const std::string& searchName) const;

    // The stored value, or the caller's default; no entry is created.
    const Value& getValue(const std::string& key, const Value& defaultValue = Value::Null) const;
    // A text dump of every stored value.
    std::string getInfo() const;

    int getMaxTextureSize() const { return _maxTextureSize; }
    int getMaxTextureUnits() const { return _maxTextureUnits; }
    int getMaxSamplesAllowed() const { return _maxSamplesAllowed; }
    bool supportsNPOT() const { return _supportsNPOT; }
    bool supportsPVRTC() const { return _supportsPVRTC; }
    bool supportsATITC() const { return _supportsATITC; }
    bool supportsBGRA8888() const { return _supportsBGRA8888; }
    bool supportsDiscardFramebuffer() const { return _supportsDiscardFramebuffer; }
    bool supportsShareableVAO() const { return _supportsShareableVAO; }
    // The device never samples ETC1 or S3TC data, whatever its extension list says.
    bool supportsETC() const { return false; }
    bool supportsS3TC() const { return false; }
    int getMaxSupportDirLightInShader() const { return _maxDirLightInShader; }
    int getMaxSupportPointLightInShader() const { return _maxPointLightInShader; }
    int getMaxSupportSpotLightInShader() const { return _maxSpotLightInShader; }
    int getAnimate3DQuality() const { return _animate3DQuality; }

    // Overrides for tests that need a capability the context lacks.
    void setSupportsNPOT(bool value) { _supportsNPOT = value; }
    void setSupportsPVRTC(bool value) { _supportsPVRTC = value; }
    void setSupportsATITC(bool value) { _supportsATITC = value; }
    void setSupportsBGRA8888(bool value) { _supportsBGRA8888 = value; }

private:
    Configuration();

    // The state cache's question, answered by the shared configuration (false without one).
    static bool sharedSupportsShareableVAO();

    int _maxTextureSize = 0;
    bool _supportsPVRTC = false;
    bool _supportsETC1 = false;
    bool _supportsS3TC = false;
    bool _supportsATITC = false;
    // Every GLES 2 device samples NPOT textures (with clamping); reading true before the
    // GL facts arrive keeps an early decode from rejecting such images.
    bool _supportsNPOT = true;
    bool _supportsBGRA8888 = false;
    bool _supportsDiscardFramebuffer = false;
    bool _supportsShareableVAO = false;
    int _maxSamplesAllowed = 0;
    int _maxTextureUnits = 0;
    // The driver's text, kept as a copy: the pointer GL hands out dies with the context.
    std::string _glExtensions;
    bool _hasGLExtensions = false;
    int _maxDirLightInShader = 1;
    int _maxPointLightInShader = 1;
    int _maxSpotLightInShader = 1;
    int _animate3DQuality = 1;
    ValueMap _valueDict;
    EventCustom* _loadedEvent;  // owned; named "config_file_loaded", never dispatched
};

} // namespace tessera
