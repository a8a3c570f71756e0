/*
 * Packs the quads of many emitters into one texture atlas and queues a single batch command for
 * them. The child list decides the layout: a child's block starts where the block of the child
 * before it ends, so a change to the list's order or membership must be followed by new atlas
 * indexes. Adding secures atlas room before it touches the list, then places the child, opens its
 * block and links it to this node. A child's batch pointer also tells whether its block is still
 * in the atlas, which lets removals triggered from handlers run without taking quads out twice.
 */
#include "tessera/particles2d/TSParticleBatchNode.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSRefHold.h"
#include "tessera/particles2d/TSParticleSystemQuad.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureAtlas.h"
#include "tessera/renderer/TSTextureCache.h"

namespace tessera {

namespace {

// The unchecked cast relies on addChildByTagOrName, which lets only ParticleSystemQuad nodes into
// the child list.
ParticleSystem* particleBatchChild(Node* child) { return static_cast<ParticleSystem*>(child); }

} // namespace

ParticleBatchNode* ParticleBatchNode::create(const std::string& fileImage, int capacity) {
    auto* node = new (std::nothrow) ParticleBatchNode();
    if (node == nullptr) return nullptr;
    if (!node->initWithFile(fileImage, capacity)) {
        // The node has not been autoreleased yet, so it is deleted directly; its destructor copes
        // with an atlas that was never made.
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

ParticleBatchNode* ParticleBatchNode::createWithTexture(Texture2D* texture, int capacity) {
    auto* node = new (std::nothrow) ParticleBatchNode();
    if (node == nullptr) return nullptr;
    if (!node->initWithTexture(texture, capacity)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

ParticleBatchNode::ParticleBatchNode() : _textureAtlas(nullptr), _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED) {}

ParticleBatchNode::~ParticleBatchNode() {
    // A child someone else still holds must not write into the atlas about to go.
    for (Node* child : _children) {
        // A count of 1 is the child list's own hold, so such a child goes away with the list and
        // needs no unlinking.
        if (child->getReferenceCount() > 1) particleBatchChild(child)->setBatchNode(nullptr);
    }
    TS_SAFE_RELEASE(_textureAtlas);
}

void ParticleBatchNode::appendDrawResources(std::vector<Ref*>& resources) const { resources.push_back(_textureAtlas); }

std::string ParticleBatchNode::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<ParticleBatchNode | Tag = %d>", _tag);
    return text;
}

bool ParticleBatchNode::initWithTexture(Texture2D* texture, int capacity) {
    // A negative capacity is treated as 0, and the atlas then grows when the first emitter with
    // particles is added.
    capacity = std::max(0, capacity);
    TextureAtlas* atlas = new (std::nothrow) TextureAtlas();
    if (atlas == nullptr || !atlas->initWithTexture(texture, capacity)) {
        log("ParticleBatchNode: cannot make an atlas of %d quads", capacity);
        TS_SAFE_RELEASE(atlas);
        return false;
    }
    // The old atlas is released only once the new one is ready, so a failed call leaves the node
    // as it was. The new atlas already carries the reference from its creation and needs no
    // retain.
    TS_SAFE_RELEASE(_textureAtlas);
    _textureAtlas = atlas;
    _children.reserve(capacity);
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

bool ParticleBatchNode::initWithFile(const std::string& fileImage, int capacity) {
    return initWithTexture(EngineServices::getInstance()->getTextureCache()->addImage(fileImage), capacity);
}

// Only the atlas pointer changes. The children keep their atlas indexes, so the new atlas has to
// have their blocks at the same positions.
void ParticleBatchNode::setTextureAtlas(TextureAtlas* atlas) {
    if (atlas == _textureAtlas) return;
    TS_SAFE_RETAIN(atlas);
    TS_SAFE_RELEASE(_textureAtlas);
    _textureAtlas = atlas;
}

Texture2D* ParticleBatchNode::getTexture() const {
    return _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr;
}

void ParticleBatchNode::setTexture(Texture2D* texture) {
    if (_textureAtlas == nullptr) return;
    _textureAtlas->setTexture(texture);
    // Only the premultiplied default is replaced; a blend function chosen by the caller or taken
    // from the first child stays. The switch goes one way: a later premultiplied texture does not
    // bring the old default back.
    if (texture != nullptr && !texture->hasPremultipliedAlpha() && _blendFunc == BlendFunc::ALPHA_PREMULTIPLIED) {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
}

// --- children -------------------------------------------------------------------------------------

void ParticleBatchNode::addChild(Node* child, int zOrder, int tag) {
    addChildByTagOrName(child, zOrder, tag, std::string(), true);
}

void ParticleBatchNode::addChild(Node* child, int zOrder, const std::string& name) {
    addChildByTagOrName(child, zOrder, INVALID_TAG, name, false);
}

void ParticleBatchNode::addChildByTagOrName(Node* child, int zOrder, int tag, const std::string& name,
                                            bool setTag) {
    // The cast also yields null for a null child, so that is refused here with the same log line.
    auto* system = dynamic_cast<ParticleSystemQuad*>(child);
    if (system == nullptr) {
        log("ParticleBatchNode: only quad emitters can be children");
        return;
    }
    if (!mayTakeChild(child, "ParticleBatchNode")) return;
    if (_textureAtlas == nullptr) return;
    // Room first: a child the atlas cannot take changes nothing.
    const ssize_t blockSize = std::max(0, system->getTotalParticles());
    // With a capacity of 500, 480 quads in use and an emitter of 50, 530 are needed and the atlas
    // grows to exactly 530. The total in use stays 480 until insertChild counts the block, so the
    // same check there passes without growing again.
    const ssize_t needed = _textureAtlas->getTotalQuads() + blockSize;
    if (needed > _textureAtlas->getCapacity() && !growAtlas(needed, blockSize)) return;

    // One command draws the whole atlas with one blend function, so the first child sets it for
    // all later ones. This has to run while the list is still empty.
    if (_children.empty()) _blendFunc = system->getBlendFunc();
    const int position = searchNewPositionInChildrenForZ(zOrder);
    if (_children.empty()) _children.reserve(4);
    placeInList(_children, child, position);
    if (setTag) {
        child->setTag(tag);
    } else {
        child->setName(name);
    }
    child->setLocalZOrderValue(zOrder);
    child->setParent(this);
    child->setOrderOfArrival(s_globalOrderOfArrival++);

    int atlasIndex = 0;
    if (position > 0) {
        ParticleSystem* previous = particleBatchChild(_children.at(position - 1));
        // The block starts right after the previous child's: one at index 100 with 50 particles
        // puts the new block at 150. The first child in the list starts at 0.
        atlasIndex = previous->getAtlasIndex() + previous->getTotalParticles();
    }
    insertChild(system, atlasIndex);
    system->setBatchNode(this);
    // Its block and batch are in place before its handlers run: one that takes it out again
    // finds a child like any other.
    RefHold<Node> self(this);  // its handlers may let this node go
    enterAddedChild(child);
}

bool ParticleBatchNode::growAtlas(ssize_t needed, ssize_t blockSize) {
    const ssize_t oldCapacity = _textureAtlas->getCapacity();
    const ssize_t oldTotal = _textureAtlas->getTotalQuads();
    if (_textureAtlas->resizeCapacity(needed)) {
        // Clears the range just past the quads in use: with 530 needed for a block of 50, it
        // starts at 480. The number of quads in use is left for insertChild to raise.
        _textureAtlas->fillWithEmptyQuadsFromIndex(needed - blockSize, blockSize);
        return true;
    }
    log("ParticleBatchNode: cannot grow the atlas to %zd quads; the emitter is refused", needed);
    // The atlas dropped every quad: the children's blocks come back, empty, and are
    // filled again at their next update.
    if (_textureAtlas->resizeCapacity(oldCapacity)) _textureAtlas->increaseTotalQuadsWith(oldTotal);
    return false;
}

// The emitter must already be in the child list, as it is when addChildByTagOrName calls this,
// because the index update at the end counts only listed children. An index equal to the quads in
// use appends the block; a greater or negative one is logged and refused.
void ParticleBatchNode::insertChild(ParticleSystem* system, int index) {
    if (system == nullptr || _textureAtlas == nullptr) return;
    if (index < 0 || index > _textureAtlas->getTotalQuads()) {
        log("ParticleBatchNode: atlas index %d is outside the quads in use", index);
        return;
    }
    const ssize_t blockSize = std::max(0, system->getTotalParticles());
    const ssize_t needed = _textureAtlas->getTotalQuads() + blockSize;
    if (needed > _textureAtlas->getCapacity() && !growAtlas(needed, blockSize)) return;
    system->setAtlasIndex(index);

    if (index + blockSize != _textureAtlas->getTotalQuads()) {
        _textureAtlas->moveQuadsFromIndex(index, index + blockSize);
    }
    // The hole still shows the quads that moved out of it until the emitter writes its own.
    _textureAtlas->fillWithEmptyQuadsFromIndex(index, blockSize);
    // The block counts as in use from here on, even though its quads are still empty, because draw
    // works from the atlas total.
    _textureAtlas->increaseTotalQuadsWith(blockSize);
    _textureAtlas->setDirty(true);
    updateAllAtlasIndexes();
}

// The block is taken out while the child's atlas index still describes it. Then the batch pointer
// is cleared, so a nested call for the same child leaves the atlas alone. The indexes are
// recomputed last, when the child is no longer in the list and no longer counts.
void ParticleBatchNode::removeChild(Node* child, bool cleanup) {
    if (child == nullptr || _textureAtlas == nullptr) return;
    if (_children.getIndex(child) < 0) return;  // not ours: no block to take out
    ParticleSystem* system = particleBatchChild(child);
    // A removal under way (this one, from the child's handlers, or removeAllChildren) gave
    // its block back already.
    if (system->getBatchNode() != this) {
        Node::removeChild(child, cleanup);
        return;
    }

    const ssize_t total = _textureAtlas->getTotalQuads();
    const ssize_t index = system->getAtlasIndex();
    if (index >= 0 && index < total) {
        // The amount is cut to the quads really in use: with 100 in use, index 80 and 30
        // particles, only 20 are removed.
        const ssize_t amount = std::min<ssize_t>(std::max(0, system->getTotalParticles()), total - index);
        _textureAtlas->removeQuadsAtIndex(index, amount);
        const ssize_t tail = _textureAtlas->getTotalQuads();
        // The slots just past the new end may still hold old quads. In the same example the total
        // falls to 80 and the 20 slots from there are cleared, never beyond the capacity.
        _textureAtlas->fillWithEmptyQuadsFromIndex(tail, std::min(amount, _textureAtlas->getCapacity() - tail));
    }
    system->setBatchNode(nullptr);
    Node::removeChild(child, cleanup);
    updateAllAtlasIndexes();
}

// The index is a position in the child list, not an atlas index; one outside the list is ignored.
void ParticleBatchNode::removeChildAtIndex(int index, bool doCleanup) {
    if (index < 0 || index >= _children.size()) return;
    removeChild(_children.at(index), doCleanup);
}

void ParticleBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    // Unlinking every child first means a removeChild call from a handler skips the atlas work.
    // The atlas is then emptied in one step instead of block by block.
    for (Node* child : _children) particleBatchChild(child)->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(cleanup);
    if (_textureAtlas != nullptr) _textureAtlas->removeAllQuads();
}

// --- order ----------------------------------------------------------------------------------------

int ParticleBatchNode::searchNewPositionInChildrenForZ(int z) const {
    const ssize_t count = _children.size();
    for (ssize_t i = 0; i < count; ++i) {
        // The strict comparison puts a child behind those of equal z-order. With z-orders 0, 1, 1,
        // 2, a search for 1 returns position 3.
        if (_children.at(i)->getLocalZOrder() > z) return static_cast<int>(i);
    }
    return static_cast<int>(count);
}

void ParticleBatchNode::reorderChild(Node* child, int zOrder) {
    if (child == nullptr) return;
    const ssize_t oldPosition = _children.getIndex(child);
    if (oldPosition < 0) return;
    if (zOrder == child->getLocalZOrder()) {
        // setLocalZOrder stores the value before telling the parent: a child whose
        // neighbours disagree with its z-order still has to move.
        const bool afterPrevious = oldPosition == 0 || _children.at(oldPosition - 1)->getLocalZOrder() <= zOrder;
        const bool beforeNext =
            oldPosition + 1 == _children.size() || _children.at(oldPosition + 1)->getLocalZOrder() >= zOrder;
        if (afterPrevious && beforeNext) return;
    }

    // Keeps the child alive while the list is rearranged; the release at the end of the method
    // gives this hold back.
    child->retain();
    ssize_t newPosition = searchNewPositionInChildrenForZ(zOrder);
    // The search still counts the child at its old place, so a move towards the end lands one
    // position lower. With z-orders 0, 1, 2, giving the first child 1 finds position 2, which
    // becomes 1, between the other two.
    if (oldPosition < newPosition) --newPosition;
    if (oldPosition != newPosition) {
        ParticleSystem* system = particleBatchChild(child);
        placeInList(_children, child, newPosition);
        // The old index has to be read before updateAllAtlasIndexes overwrites it. If a block of
        // 100 at index 0 goes behind one of 50, its new index is 50 and its 100 quads move from 0
        // to 50.
        const ssize_t oldIndex = system->getAtlasIndex();
        updateAllAtlasIndexes();
        const ssize_t newIndex = system->getAtlasIndex();
        const ssize_t amount = std::max(0, system->getTotalParticles());
        const ssize_t capacity = _textureAtlas->getCapacity();
        // The quads are moved only if the block lies within the capacity at both its old and its
        // new place.
        if (oldIndex >= 0 && oldIndex + amount <= capacity && newIndex + amount <= capacity) {
            _textureAtlas->moveQuadsFromIndex(oldIndex, amount, newIndex);
        }
        system->updateWithNoTime();
    }
    // This comes after the move on purpose: if it leads back into reorderChild, the child already
    // agrees with its neighbours and the nested call returns at once.
    child->setLocalZOrder(zOrder);
    child->release();
}

// Changes only the stored numbers, not the quads, which callers have to bring in line themselves.
// Children with 100, 50 and 30 particles get the indexes 0, 100 and 150.
void ParticleBatchNode::updateAllAtlasIndexes() {
    int index = 0;
    for (Node* child : _children) {
        ParticleSystem* system = particleBatchChild(child);
        system->setAtlasIndex(index);
        index += system->getTotalParticles();
    }
}

// The index counts across the whole atlas, so particle 4 of an emitter whose block starts at 150
// is 154. The limit is the capacity, not the quads in use. With x and y equal at all four corners
// the quad has no area; depth, colours and texture coordinates stay.
void ParticleBatchNode::disableParticle(int particleIndex) {
    if (_textureAtlas == nullptr || particleIndex < 0 || particleIndex >= _textureAtlas->getCapacity()) return;
    V3F_C4B_T2F_Quad& quad = _textureAtlas->getQuads()[particleIndex];
    quad.br.vertices.x = quad.br.vertices.y = 0;
    quad.tr.vertices.x = quad.tr.vertices.y = 0;
    quad.tl.vertices.x = quad.tl.vertices.y = 0;
    quad.bl.vertices.x = quad.bl.vertices.y = 0;
}

// --- frame ----------------------------------------------------------------------------------------

void ParticleBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (isVisitableByVisitingCamera()) {
        // The node's transform is on the director's stack only while draw runs; the matching pop
        // restores the parent's matrix for whatever is visited next.
        _director->pushMatrix(MatrixStackType::MODELVIEW);
        _director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);
        draw(renderer, _modelViewTransform, flags);
        _director->popMatrix(MatrixStackType::MODELVIEW);
    }
}

void ParticleBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_textureAtlas == nullptr || _textureAtlas->getTotalQuads() == 0) return;
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, transform, flags);
    // The renderer receives the address of a member, not of a local, so the command still exists
    // after this call returns. Each draw fills the same object anew.
    renderer->addCommand(&_batchCommand);
}

} // namespace tessera
