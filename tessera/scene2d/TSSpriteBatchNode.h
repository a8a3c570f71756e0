#pragma once
// Draws every descendant sprite with one batch command: each owns one quad of the
// node's texture atlas, and the quads' order is the drawing order.

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tessera/core/TSProtocols.h"
#include "tessera/core/TSTypes.h"
#include "tessera/renderer/TSBatchCommand.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

class Sprite;
class Texture2D;
class TextureAtlas;

class SpriteBatchNode : public Node, public TextureProtocol {
public:
    static constexpr ssize_t DEFAULT_CAPACITY = 29;

    // Autoreleased. The node's children must be sprites of the node's texture.
    static SpriteBatchNode* create(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);
    static SpriteBatchNode* createWithTexture(Texture2D* texture, ssize_t capacity = DEFAULT_CAPACITY);

    // --- virtual operations of Node ----------------------------------------------
    std::string getDescription() const override;
    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    // Sorts and re-indexes the atlas once after any reorder.
    void sortAllChildren() override;
    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::visit;
    // Draws the whole subtree through the atlas; children are never visited one by one.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    bool init() override;

    // --- the node's own virtual operations, in their fixed order -----------------
    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    // --- end of the virtual operations --------------------------------------------

    // A null or unloadable texture still gives a working, empty node (the white
    // stand-in texture), so these always return true.
    bool initWithTexture(Texture2D* texture, ssize_t capacity = DEFAULT_CAPACITY);
    bool initWithFile(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    // Retains the new atlas, releases the old.
    void setTextureAtlas(TextureAtlas* textureAtlas);
    // Sprites in atlas order: the sprite at position i owns quad i.
    const std::vector<Sprite*>& getDescendants() const { return _descendants; }

    // Gives `sprite` and its subtree quads at the end of the atlas.
    void appendChild(Sprite* sprite);
    // Takes the quads of `sprite` and its subtree out; they draw themselves again.
    void removeSpriteFromAtlas(Sprite* sprite);
    void removeChildAtIndex(ssize_t index, bool doCleanup);
    void reorderBatch(bool reorder);
    // Capacity becomes (capacity + 1) * 4 / 3.
    void increaseAtlasCapacity();
    ssize_t rebuildIndexInOrder(Sprite* parent, ssize_t index);
    ssize_t highestAtlasIndexInChild(Sprite* sprite);
    ssize_t lowestAtlasIndexInChild(Sprite* sprite);
    // Where a sprite already in its parent's children, at local z `z`, belongs.
    ssize_t atlasIndexForChild(Sprite* sprite, int z);
    // A quad for `sprite` at `index` without making it a child or a descendant.
    void insertQuadFromSprite(Sprite* sprite, ssize_t index);
    // A child whose atlas index is `z`, placed in the descendants without a quad.
    SpriteBatchNode* addSpriteWithoutQuad(Sprite* child, int z, int tag);

    SpriteBatchNode();
    ~SpriteBatchNode() override;

protected:
    // Its atlas.
    void appendDrawResources(std::vector<Ref*>& resources) const override;
    void updateBlendFunc();
    void updateAtlasIndex(Sprite* sprite, ssize_t* curIndex);
    void swap(ssize_t oldIndex, ssize_t newIndex);

    TextureAtlas* _textureAtlas;  // retained
    BlendFunc _blendFunc;
    BatchCommand _batchCommand;
    std::vector<Sprite*> _descendants;  // not retained; the children hold them

private:
    SpriteBatchNode(const SpriteBatchNode&) = delete;
    SpriteBatchNode& operator=(const SpriteBatchNode&) = delete;
};

} // namespace tessera
