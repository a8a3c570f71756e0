/*
 * Keeps two parallel lists, the atlas quads and _descendants, so that a sprite's atlas index names
 * its place in both. Adding a sprite puts its subtree at the end of both lists and sets
 * _reorderChildDirty. The next visit then sorts the children, walks the tree in drawing order and
 * swaps entries into place before draw queues one command for the whole atlas. Removal closes the
 * gap and shifts the later indices down. An init function has to run first, because it makes the
 * atlas that the batching depends on.
 */
#include "tessera/scene2d/TSSpriteBatchNode.h"

#include <algorithm>
#include <cstdio>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSRefHold.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureAtlas.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/scene2d/TSSprite.h"

namespace tessera {

namespace {
// A capacity is a hint: past this many quads (6 MB) the atlas grows as sprites come rather than
// reserving them all up front (2^31 would be 200 GB of quads and 16 GB of sprite lists).
constexpr ssize_t kMostReservedQuads = 1 << 16;
} // namespace

SpriteBatchNode* SpriteBatchNode::create(const std::string& fileImage, ssize_t capacity) {
    SpriteBatchNode* node = new (std::nothrow) SpriteBatchNode();
    if (node == nullptr) return nullptr;
    // The result of init is not checked: initWithFile returns true even when the image does not
    // load, so the caller gets an empty node and not null.
    node->initWithFile(fileImage, capacity);
    node->autorelease();
    return node;
}

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, ssize_t capacity) {
    SpriteBatchNode* node = new (std::nothrow) SpriteBatchNode();
    if (node == nullptr) return nullptr;
    node->initWithTexture(texture, capacity);
    node->autorelease();
    return node;
}

SpriteBatchNode::SpriteBatchNode()
    : _textureAtlas(nullptr), _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED) {}

// _descendants holds plain pointers, so this loop relies on removed sprites having been erased
// from it.
SpriteBatchNode::~SpriteBatchNode() {
    // Children outlive us only when someone else holds them; they must not reach back.
    for (Sprite* sprite : _descendants) sprite->setBatchNode(nullptr);
    TS_SAFE_RELEASE(_textureAtlas);
}

// The entry is null when no init function has run yet.
void SpriteBatchNode::appendDrawResources(std::vector<Ref*>& resources) const { resources.push_back(_textureAtlas); }

bool SpriteBatchNode::init() {
    Texture2D* texture = new (std::nothrow) Texture2D();
    if (texture != nullptr) texture->autorelease();
    // Capacity 0 becomes DEFAULT_CAPACITY in initWithTexture. The blank texture is autoreleased,
    // so this function keeps no reference of its own.
    return initWithTexture(texture, 0);
}

bool SpriteBatchNode::initWithFile(const std::string& fileImage, ssize_t capacity) {
    return initWithTexture(EngineServices::getInstance()->getTextureCache()->addImage(fileImage), capacity);
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, ssize_t capacity) {
    if (texture == nullptr) {
        // An image that did not load: an empty node over the white stand-in rather
        // than a node with no atlas at all.
        Sprite* probe = Sprite::create();
        texture = probe != nullptr ? probe->getTexture() : nullptr;
    }
    _blendFunc = (texture != nullptr && texture->hasPremultipliedAlpha()) ? BlendFunc::ALPHA_PREMULTIPLIED
                                                                          : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // Zero or a negative capacity becomes 29, while 100000 is cut to 65536. The two reserve calls
    // below use the limited value too.
    capacity = capacity <= 0 ? DEFAULT_CAPACITY : std::min(capacity, kMostReservedQuads);
    TextureAtlas* atlas = new (std::nothrow) TextureAtlas();
    if (atlas != nullptr && !atlas->initWithTexture(texture, capacity)) {
        log("SpriteBatchNode: cannot make a texture atlas of %zd quads", capacity);
    }
    // Running init again replaces the atlas. The new one already carries the reference from new,
    // so it is not retained here.
    TS_SAFE_RELEASE(_textureAtlas);
    _textureAtlas = atlas;
    // Has to follow the assignment of _textureAtlas, because it reads the texture through the
    // atlas. It also sets the opacity mode, which the assignment of _blendFunc above does not.
    updateBlendFunc();
    _children.reserve(capacity);
    _descendants.reserve(static_cast<size_t>(capacity));
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

// Only the pointer changes hands: the descendants, their atlas indices and the blend function stay
// as they were. The caller must pass an atlas whose quads match the current descendants.
void SpriteBatchNode::setTextureAtlas(TextureAtlas* textureAtlas) {
    if (textureAtlas == _textureAtlas) return;
    TS_SAFE_RETAIN(textureAtlas);
    TS_SAFE_RELEASE(_textureAtlas);
    _textureAtlas = textureAtlas;
}

Texture2D* SpriteBatchNode::getTexture() const {
    return _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr;
}

void SpriteBatchNode::setTexture(Texture2D* texture) {
    if (_textureAtlas == nullptr) return;
    _textureAtlas->setTexture(texture);
    // Picks the blend function again from the new texture, so a value given to setBlendFunc
    // earlier is overwritten. Call setBlendFunc after setTexture to keep a custom one.
    updateBlendFunc();
}

// Blend function and opacity mode change together. With premultiplied alpha the colour channels
// already contain the alpha, so fading has to scale RGB as well; otherwise RGB stays untouched and
// blending applies the alpha. No texture counts as not premultiplied.
void SpriteBatchNode::updateBlendFunc() {
    Texture2D* texture = getTexture();
    if (texture != nullptr && texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

std::string SpriteBatchNode::getDescription() const {
    // The longest int, -2147483648, gives 37 characters, so 64 leaves room for the text and its
    // terminator.
    char text[64];
    std::snprintf(text, sizeof(text), "<SpriteBatchNode | tag = %d>", _tag);
    return text;
}

// --- children --------------------------------------------------------------------------------------

void SpriteBatchNode::addChild(Node* child, int zOrder, int tag) {
    // The cast also yields null for a null child, so that is logged and refused here before
    // anything dereferences it.
    Sprite* sprite = dynamic_cast<Sprite*>(child);
    if (sprite == nullptr) {
        log("SpriteBatchNode: children must be sprites");
        return;
    }
    // The sprite's enter handler may let go of it. (This node lives while it is its parent.)
    const RefHold<Node> held(child);
    Node::addChild(child, zOrder, tag);
    // Refused (it has a parent, holds this node) or taken out by its enter handler: the atlas
    // does not keep it, unretained, after its parent freed it.
    if (child->getParent() == this) appendChild(sprite);
}

void SpriteBatchNode::addChild(Node* child, int zOrder, const std::string& name) {
    Sprite* sprite = dynamic_cast<Sprite*>(child);
    if (sprite == nullptr) {
        log("SpriteBatchNode: children must be sprites");
        return;
    }
    const RefHold<Node> held(child);
    Node::addChild(child, zOrder, name);
    if (child->getParent() == this) appendChild(sprite);
}

// A node made by new() has no atlas until one of its init functions runs: it batches nothing
// (its sprites draw themselves) and says so once per call that needed the atlas.
void SpriteBatchNode::appendChild(Sprite* sprite) {
    if (_textureAtlas == nullptr) {
        log("SpriteBatchNode: no texture atlas (init not called): the sprite is not batched");
        return;
    }
    // The quad goes to the end whatever the sprite's z order is, so the next sortAllChildren has
    // to move it to its drawing position.
    _reorderChildDirty = true;
    sprite->setBatchNode(this);
    sprite->setDirty(true);
    // Room is made before the insert. A full atlas of 29 quads grows to 40 here.
    if (_textureAtlas->getTotalQuads() == _textureAtlas->getCapacity()) increaseAtlasCapacity();

    _descendants.push_back(sprite);
    // The new last position in _descendants is also the quad's index, which keeps both lists in
    // step.
    const ssize_t index = static_cast<ssize_t>(_descendants.size()) - 1;
    sprite->setAtlasIndex(index);
    V3F_C4B_T2F_Quad quad = sprite->getQuad();
    _textureAtlas->insertQuad(&quad, index);

    // The subtree goes in parent first, even when a child has a negative z: a sprite at index 5
    // with one child puts that child at 6. Sorting later moves children with negative z in front
    // of their parent.
    for (Node* child : sprite->getChildren()) {
        Sprite* childSprite = dynamic_cast<Sprite*>(child);
        if (childSprite == nullptr) {
            log("SpriteBatchNode: a child that is not a sprite gets no quad");
            continue;
        }
        appendChild(childSprite);
    }
}

void SpriteBatchNode::increaseAtlasCapacity() {
    if (_textureAtlas == nullptr) return;
    // Adding 1 first makes even an empty atlas grow: 0 gives 1, 1 gives 2 and 29 gives 40 in
    // integer arithmetic.
    const ssize_t quantity = (_textureAtlas->getCapacity() + 1) * 4 / 3;
    // Failure is only logged, so a caller that depends on the room has to compare the capacity
    // before and after, as insertQuadFromSprite does.
    if (!_textureAtlas->resizeCapacity(quantity)) {
        log("SpriteBatchNode: cannot grow the texture atlas to %zd quads", quantity);
    }
}

void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite) {
    // A sprite that was never given a quad here (its index is not one of the atlas's) takes none out.
    const ssize_t index = sprite->getAtlasIndex();
    if (_textureAtlas != nullptr && index >= 0 && index < _textureAtlas->getTotalQuads()) {
        _textureAtlas->removeQuadAtIndex(index);
    }
    sprite->setBatchNode(nullptr);

    auto it = std::find(_descendants.begin(), _descendants.end(), sprite);
    if (it != _descendants.end()) {
        // Sprites behind the removed one move down with their quads: with A at 0, B at 1 and C at
        // 2, removing B leaves C at 1.
        for (auto next = it + 1; next != _descendants.end(); ++next) {
            (*next)->setAtlasIndex((*next)->getAtlasIndex() - 1);
        }
        _descendants.erase(it);
    }
    // Children come after the parent has been taken out, and each call reads its index afresh.
    // With a parent at 0 and its child at 1, the child has index 0 by the time its own quad is
    // removed.
    for (Node* child : sprite->getChildren()) {
        if (Sprite* childSprite = dynamic_cast<Sprite*>(child)) removeSpriteFromAtlas(childSprite);
    }
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup) {
    Sprite* sprite = dynamic_cast<Sprite*>(child);
    if (sprite == nullptr) return;
    if (_children.getIndex(child) < 0) return;  // not ours: nothing to take out of the atlas
    // Must come before the base call, which drops the parent's reference and may free the sprite
    // while the atlas bookkeeping still needs it.
    removeSpriteFromAtlas(sprite);
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeChildAtIndex(ssize_t index, bool doCleanup) {
    // An index out of range is ignored. A valid one goes through removeChild, so the atlas is
    // updated as well.
    if (index < 0 || index >= _children.size()) return;
    removeChild(_children.at(index), doCleanup);
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    // The sprites are detached while the children still hold them, since the base call may free
    // them and leave _descendants dangling until it is cleared. It also makes a sort that runs
    // during the clearing skip them.
    for (Sprite* sprite : _descendants) sprite->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(cleanup);
    _descendants.clear();
    if (_textureAtlas != nullptr) _textureAtlas->removeAllQuads();
}

// --- ordering --------------------------------------------------------------------------------------

void SpriteBatchNode::reorderChild(Node* child, int zOrder) {
    if (child == nullptr || zOrder == child->getLocalZOrder()) return;
    Node::reorderChild(child, zOrder);
}

// True makes the next sortAllChildren sort and re-index; false cancels a pending sort and leaves
// the indices as they are.
void SpriteBatchNode::reorderBatch(bool reorder) { _reorderChildDirty = reorder; }

void SpriteBatchNode::sortAllChildren() {
    if (!_reorderChildDirty) return;
    sortList(_children);
    if (!_children.empty() && _textureAtlas != nullptr) {
        // Each subtree has to be sorted before the indexing below, because updateAtlasIndex
        // expects children with negative z to come first.
        for (Node* child : _children) child->sortAllChildren();
        // One counter runs through all the children, so the subtrees take consecutive slots
        // starting at 0.
        ssize_t index = 0;
        for (Node* child : _children) {
            // Sprites that a clear under way took out of the atlas already keep no quad.
            Sprite* sprite = dynamic_cast<Sprite*>(child);
            if (sprite != nullptr && sprite->getBatchNode() == this) updateAtlasIndex(sprite, &index);
        }
    }
    _reorderChildDirty = false;
}

// Gives slots to the children with negative z, then the sprite, then the rest, each child with its
// whole subtree. Starting at 0, sprite S with children A (z -1) and B (z 2) ends as A 0, S 1, B 2.
void SpriteBatchNode::updateAtlasIndex(Sprite* sprite, ssize_t* curIndex) {
    auto takeNext = [&](Sprite* s) {
        const ssize_t oldIndex = s->getAtlasIndex();
        s->setAtlasIndex(*curIndex);
        // The sprite that sat in the wanted slot moves to the slot just left. With S, A, B
        // appended at 0, 1, 2, taking slot 0 for A swaps it with S, which then already sits at 1.
        // Slots below *curIndex are final.
        if (oldIndex != *curIndex) swap(oldIndex, *curIndex);
        ++*curIndex;
    };

    const auto& children = sprite->getChildren();
    if (children.empty()) {
        takeNext(sprite);
        return;
    }
    bool needsNewIndex = true;
    // The children are sorted, so a first child with z of 0 or more means that none belongs behind
    // the sprite.
    if (children.front()->getLocalZOrder() >= 0) {
        takeNext(sprite);
        needsNewIndex = false;
    }
    for (Node* child : children) {
        if (needsNewIndex && child->getLocalZOrder() >= 0) {
            takeNext(sprite);
            needsNewIndex = false;
        }
        if (Sprite* childSprite = dynamic_cast<Sprite*>(child)) updateAtlasIndex(childSprite, curIndex);
    }
    // Reached without an index only when all the children have negative z; the sprite then comes
    // after them.
    if (needsNewIndex) takeNext(sprite);
}

void SpriteBatchNode::swap(ssize_t oldIndex, ssize_t newIndex) {
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();  // marks the atlas dirty
    std::swap(quads[oldIndex], quads[newIndex]);
    // Must precede the swap of the list entries, while newIndex still holds the displaced sprite.
    // The caller has already set the index of the sprite moving in.
    _descendants[static_cast<size_t>(newIndex)]->setAtlasIndex(oldIndex);
    std::swap(_descendants[static_cast<size_t>(oldIndex)], _descendants[static_cast<size_t>(newIndex)]);
}

// Numbers a subtree from `index` and returns the next free number. It changes only the sprites'
// own indices; the quads and _descendants are not moved. Two passes over the children separate
// negative z from the rest, so that split does not depend on sorting.
ssize_t SpriteBatchNode::rebuildIndexInOrder(Sprite* parent, ssize_t index) {
    const auto& children = parent->getChildren();
    for (Node* child : children) {
        Sprite* sprite = dynamic_cast<Sprite*>(child);
        if (sprite != nullptr && sprite->getLocalZOrder() < 0) index = rebuildIndexInOrder(sprite, index);
    }
    // The batch node has no quad of its own, so it uses up no number when it is the starting
    // point.
    if (static_cast<Node*>(parent) != static_cast<Node*>(this)) {
        parent->setAtlasIndex(index);
        ++index;
    }
    for (Node* child : children) {
        Sprite* sprite = dynamic_cast<Sprite*>(child);
        if (sprite != nullptr && sprite->getLocalZOrder() >= 0) index = rebuildIndexInOrder(sprite, index);
    }
    return index;
}

// Follows the last child at each level and returns the index of the sprite where it stops, either
// a leaf or one whose last child is not a sprite.
ssize_t SpriteBatchNode::highestAtlasIndexInChild(Sprite* sprite) {
    while (!sprite->getChildren().empty()) {
        Sprite* last = dynamic_cast<Sprite*>(sprite->getChildren().back());
        if (last == nullptr) break;
        sprite = last;
    }
    return sprite->getAtlasIndex();
}

ssize_t SpriteBatchNode::lowestAtlasIndexInChild(Sprite* sprite) {
    while (!sprite->getChildren().empty()) {
        Sprite* first = dynamic_cast<Sprite*>(sprite->getChildren().front());
        if (first == nullptr) break;
        sprite = first;
    }
    return sprite->getAtlasIndex();
}

// -1 for a sprite that is not a child of this node or of a sprite, or whose previous sibling is
// not a sprite: there is no place in the atlas to reckon from.
ssize_t SpriteBatchNode::atlasIndexForChild(Sprite* sprite, int z) {
    Node* parent = sprite->getParent();
    Sprite* parentSprite = dynamic_cast<Sprite*>(parent);
    if (parent == nullptr || (parent != this && parentSprite == nullptr)) {
        log("SpriteBatchNode: atlasIndexForChild needs a sprite whose parent is the batch node or a sprite");
        return -1;
    }
    const auto& siblings = parent->getChildren();
    const ssize_t position = siblings.getIndex(sprite);
    Sprite* previous = position > 0 ? dynamic_cast<Sprite*>(siblings.at(position - 1)) : nullptr;
    if (position > 0 && previous == nullptr) {
        log("SpriteBatchNode: atlasIndexForChild found a sibling that is not a sprite");
        return -1;
    }

    if (parent == this) {
        // A first child of the batch node starts the atlas at 0; a later one goes right behind the
        // previous sibling's subtree.
        return position <= 0 ? 0 : highestAtlasIndexInChild(previous) + 1;
    }
    if (position <= 0) {
        // With the parent at 4, a first child with z -1 takes 4, the parent's own place, and one
        // with z 0 takes 5.
        return z < 0 ? parentSprite->getAtlasIndex() : parentSprite->getAtlasIndex() + 1;
    }
    // Both siblings lie on the same side of the parent, so this sprite follows the previous one's
    // subtree.
    if ((previous->getLocalZOrder() < 0) == (z < 0)) {
        return highestAtlasIndexInChild(previous) + 1;
    }
    // In sorted order, the previous sibling is behind the parent and this sprite is the first in
    // front of it, so it comes straight after the parent.
    return parentSprite->getAtlasIndex() + 1;
}

void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, ssize_t index) {
    if (_textureAtlas == nullptr) {
        log("SpriteBatchNode: no texture atlas (init not called): no quad inserted");
        return;
    }
    if (index < 0) {
        log("SpriteBatchNode: insertQuadFromSprite: index %zd is below 0; no quad inserted", index);
        return;
    }
    // The atlas takes a quad only next to those it holds: growing it towards a larger index first
    // would allocate for nothing (2^31 quads for a script's 2^31).
    if (index > _textureAtlas->getTotalQuads()) {
        log("SpriteBatchNode: insertQuadFromSprite: index %zd is past the %zd quads; no quad inserted", index,
            _textureAtlas->getTotalQuads());
        return;
    }
    // By now index is at most the number of quads, so this loop only has to find one free slot: a
    // full atlas of 29 with index 29 grows once, to 40.
    while (index >= _textureAtlas->getCapacity() || _textureAtlas->getCapacity() == _textureAtlas->getTotalQuads()) {
        const ssize_t before = _textureAtlas->getCapacity();
        increaseAtlasCapacity();
        // Without this exit, a failed resize would repeat the loop forever.
        if (_textureAtlas->getCapacity() <= before) return;  // out of memory: no quad
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    V3F_C4B_T2F_Quad quad = sprite->getQuad();
    _textureAtlas->insertQuad(&quad, index);
    sprite->setDirty(true);
    sprite->updateTransform();
}

SpriteBatchNode* SpriteBatchNode::addSpriteWithoutQuad(Sprite* child, int z, int tag) {
    child->setAtlasIndex(z);
    // Inserting before the first sprite whose index is at least z keeps the list ordered by index:
    // with 0, 2 and 5 present, z 3 goes before 5.
    auto it = std::find_if(_descendants.begin(), _descendants.end(),
                           [z](Sprite* s) { return s->getAtlasIndex() >= z; });
    _descendants.insert(it, child);
    // Calls the base version directly, because this class's addChild would append a quad. The
    // value z serves as both atlas index and local z order.
    Node::addChild(child, z, tag);
    // Clears the pending sort, which would otherwise replace the index just assigned.
    reorderBatch(false);
    return this;
}

// --- frame -----------------------------------------------------------------------------------------

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    // Sorting comes before draw so that the queued quads are already in drawing order. It happens
    // even when the visiting camera does not see this node.
    sortAllChildren();
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (isVisitableByVisitingCamera()) {
        _director->pushMatrix(MatrixStackType::MODELVIEW);
        _director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);
        draw(renderer, _modelViewTransform, flags);
        _director->popMatrix(MatrixStackType::MODELVIEW);
    }
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_textureAtlas == nullptr || _textureAtlas->getTotalQuads() == 0) return;
    for (Node* child : _children) child->updateTransform();
    // The command is a member because the renderer receives its address; a local one would be gone
    // once draw returns.
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, transform, flags);
    renderer->addCommand(&_batchCommand);
}

} // namespace tessera
