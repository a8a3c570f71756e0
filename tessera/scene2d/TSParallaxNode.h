#pragma once
// Moves each child by its own ratio of the node's movement, for layered backgrounds
// that scroll at different speeds. Children are placed just before each visit whenever
// the node's absolute position changed.

#include <string>

#include "tessera/core/TSRef.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

struct tsArray;

// A child's ratio and offset; the child is not retained.
class PointObject : public Ref {
public:
    static PointObject* create(const Vec2& ratio, const Vec2& offset);
    bool initWithPoint(const Vec2& ratio, const Vec2& offset);

    const Vec2& getRatio() const { return _ratio; }
    void setRatio(const Vec2& ratio) { _ratio = ratio; }
    const Vec2& getOffset() const { return _offset; }
    void setOffset(const Vec2& offset) { _offset = offset; }
    Node* getChild() const { return _child; }
    void setChild(Node* child) { _child = child; }

private:
    Vec2 _ratio;
    Vec2 _offset;
    Node* _child = nullptr;
};

class ParallaxNode : public Node {
public:
    static ParallaxNode* create();

    ParallaxNode();
    ~ParallaxNode() override;

    using Node::addChild;
    // Registers `child` with its ratio of the node's movement and its offset.
    void addChild(Node* child, int z, const Vec2& ratio, const Vec2& offset);
    // Both do nothing: a child needs a ratio and an offset.
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    using Node::removeChild;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    using Node::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    // The registered point objects, in the order of adding.
    tsArray* getParallaxArray() const { return _parallaxArray; }

protected:
    Vec2 absolutePosition();

    Vec2 _lastPosition;       // the absolute position the children were last placed for
    tsArray* _parallaxArray;  // retained PointObjects
};

} // namespace tessera
