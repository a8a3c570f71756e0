#pragma once
// Draws any number of quad emitters of one texture with one batch command. Each child
// owns a contiguous block of the atlas, in child order (by local z-order, then order of
// addition). The children are never visited: they step themselves and write their
// quads into their blocks, and the atlas is drawn with the batch node's transform, so a
// child's position counts but its own rotation and scale do not.

#include <cstdint>
#include <string>

#include "tessera/core/TSProtocols.h"
#include "tessera/core/TSTypes.h"
#include "tessera/renderer/TSBatchCommand.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

class ParticleSystem;
class Texture2D;
class TextureAtlas;

class ParticleBatchNode : public Node, public TextureProtocol {
public:
    static constexpr int DEFAULT_CAPACITY = 500;

    // Autoreleased; null when the atlas cannot be made.
    static ParticleBatchNode* create(const std::string& fileImage, int capacity = DEFAULT_CAPACITY);
    static ParticleBatchNode* createWithTexture(Texture2D* texture, int capacity = DEFAULT_CAPACITY);

    // --- virtual operations of Node ---------------------------------------------------
    // Children that outlive the node draw themselves again.
    ~ParticleBatchNode() override;
    std::string getDescription() const override;
    using Node::addChild;
    // Only quad emitters are taken; one the atlas cannot grow for is refused.
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    // --- the node's own virtual operations, in their fixed order ----------------------
    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    // --- end of the virtual operations ------------------------------------------------

    bool initWithTexture(Texture2D* texture, int capacity);
    bool initWithFile(const std::string& fileImage, int capacity);

    // Makes room for the emitter's block at atlas index `index` (at most the quads in use).
    void insertChild(ParticleSystem* system, int index);
    void removeChildAtIndex(int index, bool doCleanup);
    // Collapses one atlas quad to the origin: it draws nothing.
    void disableParticle(int particleIndex);

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    // Retains the new atlas, releases the old.
    void setTextureAtlas(TextureAtlas* atlas);

protected:
    ParticleBatchNode();
    // Its atlas.
    void appendDrawResources(std::vector<Ref*>& resources) const override;

private:
    void addChildByTagOrName(Node* child, int zOrder, int tag, const std::string& name, bool setTag);
    // The first child whose z-order is greater than `z`, or the child count.
    int searchNewPositionInChildrenForZ(int z) const;
    // Each child's atlas index becomes the sum of the totals of the children before it.
    void updateAllAtlasIndexes();
    // Capacity for `needed` quads, the last `blockSize` zeroed; false (with the other
    // children's room given back) when memory runs out.
    bool growAtlas(ssize_t needed, ssize_t blockSize);

    TextureAtlas* _textureAtlas;  // retained
    BlendFunc _blendFunc;
    BatchCommand _batchCommand;

    ParticleBatchNode(const ParticleBatchNode&) = delete;
    ParticleBatchNode& operator=(const ParticleBatchNode&) = delete;
};

} // namespace tessera
