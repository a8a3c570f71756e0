/*
 * Gives each active particle its own ribbon on one shared trail. Preparing builds the trail plus
 * one tracking node and one record per quota slot; drawing hands free records to active particles,
 * moves their nodes to the particle positions and then renders the trail. The trail itself
 * advances in the per-particle update, reading the node positions that the last draw left behind.
 * Expiry takes a node off the trail but leaves the record on its particle, so a reused particle
 * goes on with the same one. Teardown must detach the records from the particles before freeing
 * them.
 */
#include "tessera/particle3d/TSPURibbonTrailRender.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"
#include "tessera/particle3d/TSPURibbonTrail.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

const Vec4 PURibbonTrailRender::DEFAULT_INITIAL_COLOUR{1.f, 1.f, 1.f, 1.f};
// Change per second for each channel, the unit that the trail's setColourChange takes.
const Vec4 PURibbonTrailRender::DEFAULT_COLOUR_CHANGE{0.5f, 0.5f, 0.5f, 0.5f};

void PURibbonTrailVisualData::setVisible(bool visible) {
    if (visible && !added) {
        // addNode returns false when every chain is in use; added then stays false, so the next
        // setVisible(true) tries again.
        added = trail->addNode(node);
    } else if (!visible && added) {
        trail->removeNode(node);
        added = false;
    }
}

PURibbonTrailRender* PURibbonTrailRender::create(const std::string& texFile) {
    return autoreleased(new (std::nothrow) PURibbonTrailRender(texFile));
}

PURibbonTrailRender::PURibbonTrailRender(const std::string& texFile) : _texFile(texFile) {
    _renderType = "RibbonTrail";
    _rotatesWithNode = false;
}

// unprepare clears _listenedSystem, so the second line acts only when there was no particle system
// left to unprepare with.
PURibbonTrailRender::~PURibbonTrailRender() {
    if (_particleSystem != nullptr) unprepare();
    if (_listenedSystem != nullptr) _listenedSystem->removeListener(this);
}

void PURibbonTrailRender::setTrailLength(float trailLength) {
    _trailLength = trailLength;
    // Marks the length as chosen by the caller; without it prepare takes the system's default
    // height. A trail that is already built keeps its length.
    _setLength = true;
}

void PURibbonTrailRender::setTrailWidth(float trailWidth) {
    _trailWidth = trailWidth;
    _setWidth = true;
}

void PURibbonTrailRender::prepare() {
    auto* system = dynamic_cast<PUParticleSystem3D*>(_particleSystem);
    if (system == nullptr) return;
    system->addListener(this);
    _listenedSystem = system;
    _quota = system->getParticleQuota();
    if (_childNode == nullptr) {
        Node* parent = system->getParent();
        if (parent != nullptr) {
            // Retained: the parent may release its children before the technique goes.
            _childNode = Node::create();
            _childNode->retain();
            parent->addChild(_childNode);
        }
    }
    // Without a parent there is nowhere to hang the tracking nodes, so no trail is built and
    // render and updateRender do nothing. A trail that already exists is kept.
    if (_childNode == nullptr || _trail != nullptr) return;
    // Chains x elements stay within the 16-bit index range.
    size_t maxElements = _maxChainElements;
    // The quota test also guards the division below. Rounding down keeps quota times elements
    // within MAX_SLOTS.
    if (_quota > 0 && maxElements * _quota > PUBillboardChain::MAX_SLOTS) {
        maxElements = PUBillboardChain::MAX_SLOTS / _quota;
        // A quota above MAX_SLOTS divides to 0. Each chain then gets one element and the quota
        // itself is cut, so fewer records than particles exist.
        if (maxElements == 0) {
            maxElements = 1;
            _quota = PUBillboardChain::MAX_SLOTS;
        }
        log("PURibbonTrailRender: %zu elements for a quota of %zu exceed the 16-bit index range; %zu are used",
            _maxChainElements, static_cast<size_t>(system->getParticleQuota()), maxElements);
    }
    _trail = new PURibbonTrail("", _texFile, maxElements, 1, true, true);
    _trail->setNumberOfChains(_quota);
    _trail->setMaxChainElements(maxElements);
    // With a y scale of 2 and no length set, a default height of 100 gives a trail length of 200.
    _trail->setTrailLength(_rendererScale.y * (_setLength ? _trailLength : system->getDefaultHeight()));
    _trail->setUseVertexColours(_useVertexColours);
    const float width = _rendererScale.x * (_setWidth ? _trailWidth : system->getDefaultWidth());
    for (size_t i = 0; i < _quota; ++i) {
        Node* node = Node::create();
        _childNode->addChild(node);
        // The record only borrows the node and the trail: _childNode keeps the node alive, and
        // _allVisualData is the list through which the record is deleted.
        auto* visualData = new PURibbonTrailVisualData(node, _trail, i);
        _allVisualData.push_back(visualData);
        _visualData.push_back(visualData);
        if (_randomInitialColour) {
            const float r = static_cast<float>(std::rand()) * 4.656613e-10f;
            const float g = static_cast<float>(std::rand()) * 4.656613e-10f;
            const float b = static_cast<float>(std::rand()) * 4.656613e-10f;
            _trail->setInitialColour(i, r, g, b, 1.f);
        } else {
            _trail->setInitialColour(i, _initialColour);
        }
        _trail->setColourChange(i, _colourChange);
        _trail->setInitialWidth(i, width);
    }
    // Particles live in the space the technique draws in: the tracking nodes' positions
    // are used as they are, not taken into the child node's space, or a moved system
    // would draw its trails off by its own offset.
    _trail->setDepthTest(_depthTest);
    _trail->setDepthWrite(_depthWrite);
}

void PURibbonTrailRender::onRenderReplaced() { unprepare(); }

void PURibbonTrailRender::unprepare() {
    // Done before the early return below, because prepare registers the listener even when it ends
    // up building no trail.
    if (_listenedSystem != nullptr) {
        _listenedSystem->removeListener(this);
        _listenedSystem = nullptr;
    }
    if (_particleSystem == nullptr || _trail == nullptr || _childNode == nullptr) return;
    // Particles still pointing at the records forget them.
    takeBackVisualData(_particleSystem, [this](void* data) {
        // Matches only this renderer's own records, so visual data set by anything else stays on
        // its particle.
        return std::find(_allVisualData.begin(), _allVisualData.end(), data) != _allVisualData.end();
    });
    _trail->setParentNode(nullptr);
    // The trail goes before the tracking nodes because it holds plain pointers to them.
    delete _trail;
    _trail = nullptr;
    for (PURibbonTrailVisualData* data : _allVisualData) delete data;
    _allVisualData.clear();
    _visualData.clear();
    _childNode->removeAllChildren();
    _childNode->removeFromParentAndCleanup(true);
    // Balances the retain in prepare; the parent's own reference went with the line above.
    _childNode->release();
    _childNode = nullptr;
}

void PURibbonTrailRender::updateRender(PUParticle3D* /*particle*/, float deltaTime, bool firstParticle) {
    // The call comes once per particle. Without the firstParticle test, 30 particles at 0.016 s
    // would age the trail by 0.48 s in one frame.
    if (_trail != nullptr && firstParticle) _trail->update(deltaTime);
}

void PURibbonTrailRender::onParticleExpired(PUParticleSystem3D* /*particleSystem*/, PUParticle3D* particle) {
    if (particle == nullptr || particle->visualData == nullptr) return;
    static_cast<PURibbonTrailVisualData*>(particle->visualData)->setVisible(false);
}

void PURibbonTrailRender::followPool(ParticlePool& pool) {
    for (Particle3D* base : pool.getActiveDataList()) {
        auto* particle = static_cast<PUParticle3D*>(base);
        // Once the free list is empty, further particles get no record and are skipped below. With
        // a quota of 3 the records go out as 2, 1, 0.
        if (particle->visualData == nullptr && !_visualData.empty()) {
            particle->visualData = _visualData.back();
            _visualData.pop_back();
        }
        if (particle->visualData == nullptr) continue;
        auto* data = static_cast<PURibbonTrailVisualData*>(particle->visualData);
        // The node is moved before setVisible, so a newly tracked node already stands at its
        // particle when the trail takes it on.
        data->node->setPosition3D(particle->position);
        if (particle->particleType == PUParticle3D::PT_VISUAL && particle->ownDimensions) {
            _trail->setInitialWidth(data->index, particle->width);
        }
        data->setVisible(true);
    }
}

void PURibbonTrailRender::render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem) {
    if (!_isVisible || _trail == nullptr) return;
    auto* system = dynamic_cast<PUParticleSystem3D*>(particleSystem);
    if (system == nullptr) return;
    bool followed = false;
    if (!system->getParticlePool().empty()) {
        followPool(system->getParticlePool());
        followed = true;
    }
    for (auto& entry : system->getEmittedEmitterParticlePool()) {
        followPool(entry.second);
        followed = true;
    }
    for (auto& entry : system->getEmittedSystemParticlePool()) {
        followPool(entry.second);
        followed = true;
    }
    // Nothing is drawn only when the main pool is empty and there are no emitted emitter or system
    // pools; an emitted pool counts even if it holds no active particle.
    if (!followed) return;
    _trail->render(renderer, transform, particleSystem);
}

void PURibbonTrailRender::onSystemRescaled(const Vec3& scale) {
    PURender::onSystemRescaled(scale);
    if (_trail == nullptr) return;
    // Scales the stored length, not the current one, so repeated calls do not add up: 400 at scale
    // 2 gives 800, and then at scale 3 gives 1200.
    _trail->setTrailLength(scale.y * _trailLength);
    for (size_t i = 0; i < _trail->getNumberOfChains(); ++i) _trail->setInitialWidth(i, scale.x * _trailWidth);
}

// Copies settings only; the trail, nodes and records are built when the copy is itself prepared.
PURender* PURibbonTrailRender::clone() {
    PURibbonTrailRender* render = create(_texFile);
    if (render == nullptr) return nullptr;
    copyAttributesTo(render);
    render->_useVertexColours = _useVertexColours;
    render->_maxChainElements = _maxChainElements;
    render->_randomInitialColour = _randomInitialColour;
    render->_initialColour = _initialColour;
    render->_colourChange = _colourChange;
    render->setTrailLength(_trailLength);
    render->setTrailWidth(_trailWidth);
    return render;
}

} // namespace tessera
