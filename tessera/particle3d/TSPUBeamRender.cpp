/*
 * Draws a beam from the particle system's position to each visual particle that holds a beam
 * record. One billboard chain object carries all beams, with one chain index per record; records
 * are lent to particles on emission and taken back on expiry. prepare builds chain and records and
 * registers for the system's events, updateRender moves the bend points of a beam, and render lays
 * the chain elements along a spline through them. Since particles hold bare pointers to the
 * records, these must be taken back before they are released.
 */
#include "tessera/particle3d/TSPUBeamRender.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <sstream>

#include "tessera/core/TSLog.h"
#include "tessera/particle3d/TSPUBillboardChain.h"
#include "tessera/particle3d/TSPUDynamicAttribute.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"

namespace tessera {

namespace {
// Maps a random draw onto a range around 0: a draw of 0 gives -1 and one of 1073741824 gives 0.
float beamRenderSpread() { return 2.f * (static_cast<float>(std::rand()) * (1.f / 2147483648.f)) - 1.f; }
} // namespace

// A hidden beam keeps its elements and only gets width 0, so it can be shown again without
// rebuilding the chain.
void PUParticle3DBeamVisualData::setVisible(bool visible, float width) {
    if (chain == nullptr) return;
    for (size_t j = 0; j < chain->getMaxChainElements(); ++j) {
        PUBillboardChain::Element element = chain->getChainElement(chainIndex, j);
        element.width = visible ? width : 0.f;
        chain->updateChainElement(chainIndex, j, element);
    }
}

PUBeamRender* PUBeamRender::create(const std::string& texFile) {
    return autoreleased(new (std::nothrow) PUBeamRender(texFile));
}

PUBeamRender::PUBeamRender(const std::string& texFile) : _texFile(texFile) { _rotatesWithNode = true; }

PUBeamRender::~PUBeamRender() { destroyBeams(); }

void PUBeamRender::destroyBeams() {
    // This has to come first: it takes the records back from the particles and hides them through
    // the chain, so both must still exist.
    forgetSystem();
    delete _chain;
    _chain = nullptr;
    for (PUParticle3DBeamVisualData* record : _beamRecords) record->release();
    _beamRecords.clear();
    // The free list only borrows pointers from _beamRecords, so it is cleared without a second
    // release.
    _freeBeamRecords.clear();
}

// Ends the tie to the system but keeps chain and records, so a later prepare can register again
// and reuse them. With no system registered it does nothing.
void PUBeamRender::forgetSystem() {
    if (_listenedSystem == nullptr) return;
    // Particles keep their visual data past this render: take the records back first.
    takeBackVisualData(_listenedSystem, [this](void* data) {
        return std::find(_beamRecords.begin(), _beamRecords.end(), data) != _beamRecords.end();
    });
    // No particle holds a record any more, so all of them are free. Assigning the whole list,
    // instead of appending, avoids duplicates of those already free.
    _freeBeamRecords = _beamRecords;
    for (PUParticle3DBeamVisualData* record : _beamRecords) record->setVisible(false, 0.f);
    _listenedSystem->removeListener(this);
    _listenedSystem = nullptr;
}

void PUBeamRender::onSystemUnprepared(PUParticleSystem3D* /*system*/) { forgetSystem(); }

void PUBeamRender::onRenderReplaced() { destroyBeams(); }

// The chain uses either vertex colours or texture coordinates, never both. Before prepare only the
// flag is kept, and prepare applies it.
void PUBeamRender::setUseVertexColours(bool useVertexColours) {
    _useVertexColours = useVertexColours;
    if (_chain != nullptr) {
        _chain->setUseVertexColours(useVertexColours);
        _chain->setUseTextureCoords(!useVertexColours);
    }
}

// updateRender and render index the points of a record up to this count, so larger requests are
// cut to MAX_SEGMENTS.
void PUBeamRender::setNumberOfSegments(size_t segments) {
    if (segments > MAX_SEGMENTS) {
        log("PUBeamRender: %zu beam segments asked; %zu used", segments, MAX_SEGMENTS);
        segments = MAX_SEGMENTS;
    }
    _numberOfSegments = segments;
}

// Copies settings only. The clone has no chain, records or system registration until its own
// prepare runs.
PURender* PUBeamRender::clone() {
    PUBeamRender* render = create(_texFile);
    if (render == nullptr) return nullptr;
    copyAttributesTo(render);
    render->setUseVertexColours(_useVertexColours);
    render->_maxChainElements = _maxChainElements;
    render->_updateInterval = _updateInterval;
    render->_deviation = _deviation;
    render->_numberOfSegments = _numberOfSegments;
    render->_jump = _jump;
    render->_texCoordDirection = _texCoordDirection;
    return render;
}

void PUBeamRender::prepare() {
    auto* system = dynamic_cast<PUParticleSystem3D*>(_particleSystem);
    if (system == nullptr) return;
    // Registered apart from the chain test below, because after forgetSystem the chain may still
    // exist while the registration is gone.
    if (_listenedSystem == nullptr) {
        system->addListener(this);
        _listenedSystem = system;
    }
    // Prepared again after a restart: the beams made the first time stay.
    if (_chain != nullptr) return;
    _quota = system->getParticleQuota();
    std::ostringstream name;
    // The address in the name tells this chain from those of other renders alive at the same time.
    name << "Beam" << static_cast<const void*>(this);
    _chainName = name.str();
    _chain = new PUBillboardChain(_chainName, _texFile, 20, 1, true, true, true);
    _chain->setDynamic(true);
    _chain->setNumberOfChains(_quota);
    _chain->setMaxChainElements(_maxChainElements);
    _chain->setTextureCoordDirection(static_cast<PUBillboardChain::TexCoordDirection>(_texCoordDirection));
    setUseVertexColours(_useVertexColours);
    _chain->setOtherTextureCoordRange(0.f, 1.f);
    _chain->setDepthTest(_depthTest);
    _chain->setDepthWrite(_depthWrite);
    const float width = _rendererScale.x * system->getDefaultWidth();
    // The chain may have capped the chain count to its 16-bit reach.
    const size_t chains = _chain->getNumberOfChains();
    // Each chain gets all its elements now, since later code only updates existing elements and
    // adds none.
    for (size_t i = 0; i < chains; ++i) {
        for (size_t j = 0; j < _chain->getMaxChainElements(); ++j) {
            _chain->addChainElement(i, PUBillboardChain::Element(Vec3(), width, 0.f, Vec4(1, 1, 1, 1), Quaternion()));
        }
        auto* record = new PUParticle3DBeamVisualData(i, _chain);
        // This list holds the records for release; the other one only says which are free to lend.
        _beamRecords.push_back(record);
        _freeBeamRecords.push_back(record);
    }
}

void PUBeamRender::onParticleEmitted(PUParticleSystem3D* system, PUParticle3D* particle) {
    // Particles beyond the number of records get no beam and are skipped later, as are those that
    // already carry visual data or are not visual ones.
    if (particle->visualData != nullptr || _freeBeamRecords.empty() ||
        particle->particleType != PUParticle3D::PT_VISUAL) {
        return;
    }
    PUParticle3DBeamVisualData* record = _freeBeamRecords.back();
    _freeBeamRecords.pop_back();
    particle->visualData = record;
    record->setVisible(true, _rendererScale.x * system->getDefaultWidth());
}

void PUBeamRender::onParticleExpired(PUParticleSystem3D* /*system*/, PUParticle3D* particle) {
    auto* record = static_cast<PUParticle3DBeamVisualData*>(particle->visualData);
    if (record == nullptr) return;
    record->setVisible(false, 0.f);
    _freeBeamRecords.push_back(record);
    // The record may go to another particle at once, so the expired one must let go of it.
    particle->visualData = nullptr;
}

void PUBeamRender::updateRender(PUParticle3D* particle, float deltaTime, bool /*firstParticle*/) {
    auto* record = static_cast<PUParticle3DBeamVisualData*>(particle->visualData);
    auto* system = dynamic_cast<PUParticleSystem3D*>(_particleSystem);
    if (record == nullptr || system == nullptr) return;
    record->timeToNextOffset -= deltaTime;
    if (record->timeToNextOffset < 0.f) {
        // Points are kept relative to the system, so the beam starts at zero and ends here.
        const Vec3 end = particle->position - system->getDerivedPosition();
        for (size_t k = 0; k < _numberOfSegments; ++k) {
            const float gx = beamRenderSpread();
            const float gy = beamRenderSpread();
            const float gz = beamRenderSpread();
            Vec3 p;
            // The cross product is perpendicular to the beam, whatever the random vector, so it
            // gives a sideways direction. After normalising, the deviation alone sets how far the
            // point moves, apart from the renderer scale.
            Vec3::cross(end, Vec3(gx, gy, gz), &p);
            p.normalize();
            // Spaces the points evenly between the two ends: three segments give 0.25, 0.5 and
            // 0.75.
            const float along = static_cast<float>(k + 1) / static_cast<float>(_numberOfSegments + 1);
            record->targetPoints[k] = end * along + Vec3(_rendererScale.x * _deviation * p.x,
                                                         _rendererScale.y * _deviation * p.y,
                                                         _rendererScale.z * _deviation * p.z);
        }
        // Adding the interval, not assigning it, keeps the overshoot: -0.01 with an interval of
        // 0.1 becomes 0.09.
        record->timeToNextOffset += _updateInterval;
    }
    for (size_t k = 0; k < _numberOfSegments; ++k) {
        if (_jump) {
            record->currentPoints[k] = record->targetPoints[k];
        } else {
            // Covers a share of the remaining gap equal to deltaTime: at 0.1 a tenth of it, so the
            // point slows as it nears its target.
            record->currentPoints[k] += (record->targetPoints[k] - record->currentPoints[k]) * deltaTime;
        }
    }
}

void PUBeamRender::render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) {
    auto* technique = dynamic_cast<PUParticleSystem3D*>(system);
    if (!_isVisible || technique == nullptr || _chain == nullptr) return;
    ParticlePool& pool = technique->getParticlePool();
    if (pool.empty()) return;
    const Vec3 base = technique->getDerivedPosition();
    for (Particle3D* live : pool.getActiveDataList()) {
        auto* particle = static_cast<PUParticle3D*>(live);
        auto* record = static_cast<PUParticle3DBeamVisualData*>(particle->visualData);
        if (record == nullptr) continue;
        // The curve is rebuilt on each draw from the start, the bend points and the particle's
        // present position, so its end follows the particle between new targets.
        PUSimpleSpline spline;
        spline.addPoint(Vec3());
        for (size_t k = 0; k < _numberOfSegments; ++k) spline.addPoint(record->currentPoints[k]);
        spline.addPoint(particle->position - base);
        const size_t elements = _chain->getMaxChainElements();
        for (size_t j = 0; j < elements; ++j) {
            PUBillboardChain::Element element = _chain->getChainElement(record->chainIndex, j);
            // Without dimensions of its own the particle keeps the width set when the record was
            // lent.
            if (particle->ownDimensions) element.width = _rendererScale.x * particle->width;
            element.position = spline.interpolate(static_cast<float>(j) / static_cast<float>(elements));
            element.colour = particle->color;
            _chain->updateChainElement(record->chainIndex, j, element);
        }
    }
    // One call draws all the beams, so it stands after the loop that has updated their elements.
    _chain->render(renderer, transform, system);
}

} // namespace tessera
