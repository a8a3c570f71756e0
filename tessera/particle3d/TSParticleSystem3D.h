#pragma once
// The generic 3D particle frame: the particle record, the pool that holds a system's
// particles, and the node that owns one emitter, a list of affectors and one render.
// A plain ParticleSystem3D never creates particles (its live count is always 0); the
// scripted system (TSPUParticleSystem3D.h) fills and drives the pool.

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "tessera/core/TSProtocols.h"
#include "tessera/core/TSTypes.h"
#include "tessera/core/TSVector.h"
#include "tessera/core/math/TSQuaternion.h"
#include "tessera/core/math/TSVec2.h"
#include "tessera/core/math/TSVec3.h"
#include "tessera/core/math/TSVec4.h"
#include "tessera/particle3d/TSParticle3DAffector.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

class Particle3DEmitter;
class Particle3DRender;

class Particle3D {
public:
    Particle3D() = default;
    virtual ~Particle3D() = default;

    Vec3 position;
    Quaternion orientation;
    Vec4 color{1.f, 1.f, 1.f, 1.f};  // r, g, b, a
    Vec2 uvBottomLeft{0.f, 0.f};
    Vec2 uvTopRight{1.f, 1.f};
    float width = 1.f;
    float height = 1.f;
    float depth = 1.f;
    // Per-particle values that components attach by name; the pointers are not owned.
    std::map<std::string, void*> customData;
};

// Particles in two linked lists (active in activation order, inactive) plus an
// iteration cursor. Particles only move between the lists; only deleteAll deletes them.
class ParticlePool {
public:
    using PoolList = std::list<Particle3D*>;

    ParticlePool() : _cursor(_activeList.end()) {}
    ParticlePool(const ParticlePool&) = delete;
    ParticlePool& operator=(const ParticlePool&) = delete;

    Particle3D* firstActive();
    Particle3D* nextActive();
    // The first inactive particle moved to the end of the active list; null when none.
    Particle3D* activateOne();
    // Retires the particle under the cursor. The cursor then stands so that nextActive
    // yields the particle after the removed one, except after removing the first active
    // particle: the cursor stays on the new first one, which that pass then skips.
    void deactivateCurrent();
    void deactivateAll();
    void addInactive(Particle3D* particle) { _inactiveList.push_back(particle); }
    void deleteAll();

    bool empty() const { return _activeList.empty(); }
    const PoolList& getActiveDataList() const { return _activeList; }
    const PoolList& getInactiveDataList() const { return _inactiveList; }
    PoolList& getActiveDataList() { return _activeList; }
    PoolList& getInactiveDataList() { return _inactiveList; }
    int getActiveParticleCount() const { return static_cast<int>(_activeList.size()); }

private:
    PoolList _activeList;
    PoolList _inactiveList;
    PoolList::iterator _cursor;
};

enum class ParticleSystemState { STOPPED = 0, RUNNING = 1, PAUSED = 2 };

class ParticleSystem3D : public Node, public BlendProtocol {
public:
    static ParticleSystem3D* create();

    ~ParticleSystem3D() override;

    // Runs the emitter's and every affector's per-particle step while Running.
    void update(float delta) override;
    // Hands the system to its render when there are live particles.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    virtual void startParticleSystem();
    virtual void stopParticleSystem();
    virtual void pauseParticleSystem();
    virtual void resumeParticleSystem();
    virtual int getAliveParticleCount() const { return 0; }

    // Retains the new emitter. Null releases the current one and leaves none.
    void setEmitter(Particle3DEmitter* emitter);
    Particle3DEmitter* getEmitter() const { return _emitter; }
    // Retains the new render. Null releases the current one and leaves none.
    void setRender(Particle3DRender* render);
    Particle3DRender* getRender() const { return _render; }
    // Null and an affector already held are ignored.
    void addAffector(Particle3DAffector* affector);
    // An index outside the list is refused with a log line.
    void removeAffector(int index);
    void removeAllAffector();
    Particle3DAffector* getAffector(int index) const;
    ssize_t getAffectorCount() const { return _affectors.size(); }

    unsigned int getParticleQuota() const { return _particleQuota; }
    void setParticleQuota(unsigned int quota) { _particleQuota = quota; }
    bool isKeepLocal() const { return _keepLocal; }
    void setKeepLocal(bool keepLocal) { _keepLocal = keepLocal; }
    bool isEnabled() const { return _isEnabled; }
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    ParticleSystemState getState() const { return _state; }
    ParticlePool& getParticlePool() { return _particlePool; }

protected:
    ParticleSystem3D();

    ParticleSystemState _state = ParticleSystemState::STOPPED;
    Particle3DEmitter* _emitter = nullptr;
    Vector<Particle3DAffector*> _affectors;
    Particle3DRender* _render = nullptr;
    ParticlePool _particlePool;
    unsigned int _particleQuota = 0;
    BlendFunc _blendFunc{0x302, 0x303};
    bool _keepLocal = false;
    bool _isEnabled = true;
};

} // namespace tessera
