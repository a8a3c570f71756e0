#pragma once
// Draws each visual particle as a jagged beam from the system to the particle: one chain
// per quota slot, its elements on a spline through points that wander sideways.

#include <string>
#include <vector>

#include "tessera/core/TSRef.h"
#include "tessera/particle3d/TSPUParticle3D.h"
#include "tessera/particle3d/TSPURender.h"

namespace tessera {

class PUBillboardChain;

// One beam: the chain it drives and its wandering intermediate points.
class PUParticle3DBeamVisualData : public Ref {
public:
    static constexpr size_t MAX_POINTS = 100;

    PUParticle3DBeamVisualData(size_t chainIndex, PUBillboardChain* chain) : chainIndex(chainIndex), chain(chain) {}
    // Every element of the chain at `width`, or 0 when hidden.
    void setVisible(bool visible, float width);

    size_t chainIndex;
    Vec3 currentPoints[MAX_POINTS];  // relative to the system position
    Vec3 targetPoints[MAX_POINTS];
    float timeToNextOffset = 0.f;
    PUBillboardChain* chain;  // not owned
};

class PUBeamRender : public PURender, public PUListener {
public:
    static constexpr size_t MAX_SEGMENTS = PUParticle3DBeamVisualData::MAX_POINTS;

    static PUBeamRender* create(const std::string& texFile = "");
    ~PUBeamRender() override;

    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) override;
    // Makes the chain and one beam record per quota slot, and listens to the system.
    void prepare() override;
    void unprepare() override {}
    void updateRender(PUParticle3D* particle, float deltaTime, bool firstParticle) override;
    PURender* clone() override;
    // Takes the beams back from the particles.
    void onRenderReplaced() override;

    void onParticleEmitted(PUParticleSystem3D* system, PUParticle3D* particle) override;
    void onParticleExpired(PUParticleSystem3D* system, PUParticle3D* particle) override;
    // Every beam comes back free; the chain stays for the next prepare.
    void onSystemUnprepared(PUParticleSystem3D* system) override;

    void setUseVertexColours(bool useVertexColours);
    bool isUseVertexColours() const { return _useVertexColours; }
    void setMaxChainElements(size_t maxChainElements) { _maxChainElements = maxChainElements; }
    size_t getMaxChainElements() const { return _maxChainElements; }
    void setUpdateInterval(float interval) { _updateInterval = interval; }
    float getUpdateInterval() const { return _updateInterval; }
    void setDeviation(float deviation) { _deviation = deviation; }
    float getDeviation() const { return _deviation; }
    // At most 100: a record holds no more points.
    void setNumberOfSegments(size_t segments);
    size_t getNumberOfSegments() const { return _numberOfSegments; }
    void setJump(bool jump) { _jump = jump; }
    bool isJump() const { return _jump; }
    void setTexCoordDirection(int direction) { _texCoordDirection = direction; }
    int getTexCoordDirection() const { return _texCoordDirection; }
    const std::string& getTextureFile() const { return _texFile; }

    PUBillboardChain* getChain() const { return _chain; }
    size_t getFreeBeamCount() const { return _freeBeamRecords.size(); }

protected:
    explicit PUBeamRender(const std::string& texFile);
    void destroyBeams();
    // Takes the records back from the particles and stops listening.
    void forgetSystem();

    std::string _texFile;
    std::string _chainName;
    PUBillboardChain* _chain = nullptr;                          // owned
    std::vector<PUParticle3DBeamVisualData*> _beamRecords;       // owned
    std::vector<PUParticle3DBeamVisualData*> _freeBeamRecords;   // a stack
    size_t _quota = 0;
    bool _useVertexColours = false;
    size_t _maxChainElements = 10;
    float _updateInterval = 0.1f;
    float _deviation = 300.f;
    size_t _numberOfSegments = 2;
    bool _jump = false;
    int _texCoordDirection = 1;
    PUParticleSystem3D* _listenedSystem = nullptr;
};

} // namespace tessera
