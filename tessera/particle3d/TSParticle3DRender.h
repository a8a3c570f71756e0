#pragma once
// Root of every 3D particle render: the render-state block it draws with and the
// flags its system hands down.

#include "tessera/core/TSRef.h"
#include "tessera/core/TSTypes.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSVec3.h"
#include "tessera/renderer/TSRenderState.h"

namespace tessera {

class ParticleSystem3D;
class Renderer;

class Particle3DRender : public Ref {
public:
    ~Particle3DRender() override;

    virtual void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) = 0;
    virtual void onSystemStarted() { _isVisible = true; }
    virtual void onSystemStopped() { _isVisible = false; }
    virtual void onSystemRescaled(const Vec3& scale) { _rendererScale = scale; }
    virtual void resetRender() {}
    // The system is about to drop this render for another: anything the render left on
    // the system's particles must be taken back now.
    virtual void onRenderReplaced() {}

    // Store the flag and set the same flag on the state block.
    void setDepthTest(bool isDepthTest);
    void setDepthWrite(bool isDepthWrite);
    // Only the state block keeps the blend function.
    void setBlendFunc(const BlendFunc& blendFunc);
    bool isDepthTest() const { return _depthTest; }
    bool isDepthWrite() const { return _depthWrite; }
    void setVisible(bool isVisible) { _isVisible = isVisible; }
    bool isVisible() const { return _isVisible; }
    const Vec3& getRendererScale() const { return _rendererScale; }
    RenderState::StateBlock* getStateBlock() const { return _stateBlock; }
    ParticleSystem3D* getParticleSystem() const { return _particleSystem; }
    // Not retained: the system owns the render.
    void setParticleSystem(ParticleSystem3D* system) { _particleSystem = system; }

    // `other` drops its state block and shares this one; the flags and scale follow.
    void copyAttributesTo(Particle3DRender* other) const;

protected:
    // Cull off (back side), depth test and write off, blending on. The depthTest field
    // still starts true: the block follows it only once setDepthTest is called.
    Particle3DRender();

    ParticleSystem3D* _particleSystem = nullptr;
    RenderState::StateBlock* _stateBlock = nullptr;
    bool _isVisible = true;
    Vec3 _rendererScale{1.f, 1.f, 1.f};
    bool _depthTest = true;
    bool _depthWrite = false;
};

} // namespace tessera
