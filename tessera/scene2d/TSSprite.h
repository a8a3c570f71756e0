#pragma once
// A node that draws one rectangle of a texture, or a polygon mesh cut from it: by
// itself with one triangles command, or as a quad inside a sprite batch node's atlas.

#include <cstdint>
#include <string>
#include <sys/types.h>

#include "tessera/core/TSGeometry.h"
#include "tessera/core/TSProtocols.h"
#include "tessera/core/TSTypes.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/renderer/TSTrianglesCommand.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSPolygonInfo.h"

namespace tessera {

class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
class TextureAtlas;

class Sprite : public Node, public TextureProtocol {
public:
    // Index of a sprite that owns no quad in an atlas.
    static constexpr ssize_t INDEX_NOT_INITIALIZED = -1;
    // Texture-cache key of the 2 x 2 white texture that stands in for a missing one.
    static const char* const WHITE_TEXTURE_KEY;

    // Each creator returns an autoreleased sprite, or null when its initialiser fails.
    static Sprite* create();
    static Sprite* create(const std::string& filename);
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* create(const PolygonInfo& info);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    static Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    // --- virtual operations of Node ----------------------------------------------
    std::string getDescription() const override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    void setPositionZ(float positionZ) override;
    void setSkewX(float sx) override;
    void setSkewY(float sy) override;
    void setAnchorPoint(const Vec2& anchor) override;
    void setVisible(bool visible) override;
    void setRotation(float rotation) override;
    void setRotationSkewX(float rotationX) override;
    void setRotationSkewY(float rotationY) override;
    void ignoreAnchorPointForPosition(bool value) override;
    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    void sortAllChildren() override;
    // Taken out of its tree while it names a batch (a clear whose handlers added it), it
    // gives its quads back: no sprite names a batch it is not in.
    void setParent(Node* parent) override;
    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // Batched: recomputes the quad in batch space when dirty, then passes the call on.
    void updateTransform() override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override;
    bool init() override;
    void updateColor() override;

    // --- the sprite's own virtual operations, in their fixed order ----------------
    virtual SpriteBatchNode* getBatchNode() const;
    // Null returns the sprite to drawing itself.
    virtual void setBatchNode(SpriteBatchNode* spriteBatchNode);
    virtual void setTexture(const std::string& filename);
    // Null means the 2 x 2 white texture. A batched sprite keeps its texture.
    void setTexture(Texture2D* texture) override;
    Texture2D* getTexture() const override;
    // `rect` in points.
    virtual void setTextureRect(const Rect& rect);
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    virtual void setVertexRect(const Rect& rect);
    // A name or a frame the cache lacks leaves the sprite as it was.
    virtual void setSpriteFrame(const std::string& spriteFrameName);
    virtual void setSpriteFrame(SpriteFrame* newFrame);
    virtual void setDisplayFrame(SpriteFrame* newFrame) { setSpriteFrame(newFrame); }
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    // The frame last set, or a new autoreleased one describing what is shown.
    virtual SpriteFrame* getSpriteFrame() const;
    virtual SpriteFrame* getDisplayFrame() const { return getSpriteFrame(); }
    virtual SpriteFrame* displayFrame() const { return getSpriteFrame(); }
    // An unknown animation or an index outside its frames changes nothing.
    virtual void setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex);
    virtual bool isDirty() const { return _dirty; }
    virtual void setDirty(bool dirty) { _dirty = dirty; }
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    // The texture forms fail on a null texture.
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithPolygon(const PolygonInfo& info);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);
    // `rect` in points; texture coordinates follow the flip flags and the rotation.
    virtual void setTextureCoords(const Rect& rect);
    virtual void updateBlendFunc();
    virtual void setReorderChildDirtyRecursively();
    virtual void setDirtyRecursively(bool value);
    // --- end of the virtual operations --------------------------------------------

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* textureAtlas) { _textureAtlas = textureAtlas; }
    ssize_t getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(ssize_t atlasIndex) { _atlasIndex = atlasIndex; }
    bool isTextureRectRotated() const { return _rectRotated; }
    const Rect& getTextureRect() const { return _rect; }
    const Vec2& getOffsetPosition() const { return _offsetPosition; }
    V3F_C4B_T2F_Quad getQuad() const { return _quad; }
    bool isFlippedX() const { return _flippedX; }
    void setFlippedX(bool flippedX);
    bool isFlippedY() const { return _flippedY; }
    void setFlippedY(bool flippedY);
    const PolygonInfo& getPolygonInfo() const { return _polyInfo; }
    // Deep copy; the content size stays.
    void setPolygonInfo(const PolygonInfo& info);
    // Image file (type 0) or sprite-frame name (type 1) the sprite was made from.
    const std::string& getResourceName() const { return _fileName; }
    int getResourceType() const { return _fileType; }
    bool isInsideBounds() const { return _insideBounds; }

    Sprite();
    ~Sprite() override;

protected:
    // Quad corners from offset and rect, z = 0, for a sprite that draws itself.
    void setQuadPositionsFromRect();
    // The shared tail of the transform setters.
    void setDirtyAfterTransform();
    void flipVertices(bool alongX);
    // Texture the white stand-in from the director's texture cache.
    static Texture2D* whiteTexture();

    TextureAtlas* _textureAtlas;      // the batch node's, not retained
    ssize_t _atlasIndex;
    SpriteBatchNode* _batchNode;      // not retained
    bool _dirty;
    bool _recursiveDirty;
    bool _shouldBeHidden;
    Mat4 _transformToBatch;
    BlendFunc _blendFunc;
    Texture2D* _texture;              // retained
    SpriteFrame* _spriteFrame;        // retained
    TrianglesCommand _trianglesCommand;
    Rect _rect;                       // points
    bool _rectRotated;
    Vec2 _offsetPosition;             // points
    Vec2 _unflippedOffsetPositionFromCenter;  // points
    V3F_C4B_T2F_Quad _quad;
    PolygonInfo _polyInfo;
    bool _opacityModifyRGB;
    bool _flippedX;
    bool _flippedY;
    bool _insideBounds;
    std::string _fileName;
    int _fileType;

private:
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;
};

} // namespace tessera
