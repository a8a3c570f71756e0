/*
 * Wraps a source sprite and presents it as resizable art, keeping the cut geometry itself. A
 * factory or init overload supplies the sprite with its rect, rotation, offset and original size;
 * the setters then change insets, size, flips, state or rendering type. The four-vertex-per-quad
 * detail is left to the vertex and index vectors, which are rebuilt later, when a rebuild is due,
 * from visit or an explicit updateSlicesIfNeeded. Code that reads the geometry between a change
 * and the next visit therefore has to ask for the rebuild first.
 */
#pragma once
// An image cut by four cap insets into a 3x3 grid: corners keep their size, edges stretch
// one way, the centre both. Also draws the image whole (nine-slice off) or as one
// stretched quad (simple type), and can grey it out.

#include <string>
#include <vector>

#include "tessera/core/TSProtocols.h"
#include "tessera/renderer/TSTrianglesCommand.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSVertex.h"

namespace tessera {

// Forward declarations are enough because the header uses these two types by pointer alone; code
// that calls into them must include their own headers.
class Sprite;
class SpriteFrame;

namespace ui {

class Scale9Sprite : public Node, public BlendProtocol {
public:
    // Scoped, so a State does not convert to int by itself and the two setState overloads cannot
    // be mixed up by accident.
    enum class State { NORMAL = 0, GRAY = 1 };
    enum class RenderingType { SIMPLE = 0, SLICE = 1 };

    static Scale9Sprite* create();
    static Scale9Sprite* create(const std::string& file, const Rect& rect, const Rect& capInsets);
    static Scale9Sprite* create(const std::string& file, const Rect& rect);
    // Argument order carries the meaning here: with the rect first it is the cap insets, with the
    // file first it is the rect of the image. Swapping the two still compiles and selects the
    // other overload.
    static Scale9Sprite* create(const Rect& capInsets, const std::string& file);
    static Scale9Sprite* create(const std::string& file);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name);
    ~Scale9Sprite() override;

    std::string getDescription() const override { return "Scale9Sprite"; }
    bool init() override;
    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithFile(const std::string& file, const Rect& rect);
    virtual bool initWithFile(const Rect& capInsets, const std::string& file);
    virtual bool initWithFile(const std::string& file);
    virtual bool initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);
    virtual bool initWithSpriteFrame(SpriteFrame* frame);
    virtual bool initWithSpriteFrameName(const std::string& name, const Rect& capInsets);
    virtual bool initWithSpriteFrameName(const std::string& name);
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize,
                      const Rect& capInsets);
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize, const Rect& capInsets);
    // The default argument is taken from the static type of the caller's pointer, so an override
    // that declares another default would act differently depending on how it is called.
    virtual void setSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect::ZERO);

    // Just stores the value. Neither the wrapped sprite nor the slice geometry is told here, so
    // drawing code has to read _blendFunc.
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    Scale9Sprite* resizableSpriteWithCapInsets(const Rect& capInsets) const;

    void setState(State state);
    // Only 0 (normal) and 1 (grey) exist; any other value is refused and the program kept.
    bool setState(int state);
    State getState() const { return _brightState; }

    Size getOriginalSize() const { return _originalSize; }
    // Goes through the virtual setContentSize, so both ways of sizing share one path. The getter
    // reads _preferredSize, which that path must keep up to date.
    void setPreferredSize(const Size& size) { setContentSize(size); }
    Size getPreferredSize() const { return _preferredSize; }
    void setCapInsets(const Rect& capInsets);
    // Reads the rect, while the four single inset getters read their own floats. The two forms are
    // stored separately, so code that changes one has to think of the other.
    Rect getCapInsets() const { return _capInsetsInternal; }
    void setInsetLeft(float value);
    float getInsetLeft() const { return _insetLeft; }
    void setInsetTop(float value);
    float getInsetTop() const { return _insetTop; }
    void setInsetRight(float value);
    float getInsetRight() const { return _insetRight; }
    void setInsetBottom(float value);
    float getInsetBottom() const { return _insetBottom; }
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setRenderingType(RenderingType type);
    RenderingType getRenderingType() const { return _renderingType; }
    // Lends the pointer without adding a reference. It is null until a sprite has been set.
    Sprite* getSprite() const { return _scale9Image; }
    void resetRender();

    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return _flippedY; }
    // Overriding some setScale overloads would hide the rest of Node's, hence the using
    // declaration after them; visit has the same arrangement.
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    using Node::setScale;
    float getScaleX() const override;
    float getScaleY() const override;
    float getScale() const override;

    void setGlobalZOrder(float globalZOrder) override;
    void setAnchorPoint(const Vec2& anchor) override;
    void setContentSize(const Size& size) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    // The wrapped sprite is not in the child list, so what Node hands down to children does not
    // reach it that way. These overrides are the place to pass opacity, colour, cascade flags and
    // camera mask on.
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void disableCascadeOpacity() override;
    void disableCascadeColor() override;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;

    // The slice geometry of the last slicing, for inspection: vertices and indices.
    const std::vector<V3F_C4B_T2F>& getSliceVertices() const { return _sliceVertices; }
    // A reference to the live vector, so a later rebuild changes what the caller sees. Indices are
    // unsigned short, which limits the geometry to 65536 vertices.
    const std::vector<unsigned short>& getSliceIndices() const { return _sliceIndices; }
    // Rebuilds the slice geometry now when it is due (visit does this too).
    void updateSlicesIfNeeded();

protected:
    Scale9Sprite();
    // The sprite it slices: kept, not a child.
    void appendKeptNodes(std::vector<Node*>& kept) const override;

private:
    void applyState();
    void updateCapInsets(const Size& originalSize, const Rect& capInsets);
    void placeNonSliceSprite();
    void buildSlices();

    Sprite* _scale9Image = nullptr;
    Vec2 _nonSliceSpriteAnchor = Vec2(0.5f, 0.5f);
    bool _scale9Enabled = true;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    Rect _spriteRect;
    Rect _capInsetsInternal;
    bool _spriteFrameRotated = false;
    Vec2 _offset;
    Size _originalSize;
    Size _preferredSize;
    bool _isPatch9 = false;
    State _brightState = State::NORMAL;
    float _insetLeft = 0;
    float _insetTop = 0;
    float _insetRight = 0;
    float _insetBottom = 0;
    bool _flippedX = false;
    bool _flippedY = false;
    std::vector<V3F_C4B_T2F> _sliceVertices;
    std::vector<unsigned short> _sliceIndices;
    // Starts false together with empty vectors: before a sprite is set there is nothing to cut.
    bool _sliceSpriteDirty = false;
    RenderingType _renderingType = RenderingType::SLICE;
    bool _insideBounds = true;
    TrianglesCommand _trianglesCommand;
};

} // namespace ui
} // namespace tessera
