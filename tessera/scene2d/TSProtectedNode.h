#pragma once
// A node with a second child list that the ordinary child operations never see. Widgets
// keep their own parts there; the parts still draw in z order with the node's children,
// enter and exit with the node, and follow its colour, opacity and camera mask.

#include "tessera/scene2d/TSNode.h"

namespace tessera {

class ProtectedNode : public Node {
public:
    static ProtectedNode* create();

    ~ProtectedNode() override;

    // --- virtual operations after Node's, in their fixed order --------------------
    // The child's own local z-order and tag.
    virtual void addProtectedChild(Node* child);
    virtual void addProtectedChild(Node* child, int localZOrder);
    // A null child or one that already has a parent is refused with a log line.
    virtual void addProtectedChild(Node* child, int localZOrder, int tag);
    virtual Node* getProtectedChildByTag(int tag);
    virtual void removeProtectedChild(Node* child, bool cleanup = true);
    virtual void removeProtectedChildByTag(int tag, bool cleanup = true);
    virtual void removeAllProtectedChildren();
    virtual void removeAllProtectedChildrenWithCleanup(bool cleanup);
    virtual void reorderProtectedChild(Node* child, int localZOrder);
    virtual void sortAllProtectedChildren();

    // Node operations that also reach the protected children. A protected child's own
    // setLocalZOrder comes to reorderChild: its list is the one sorted.
    void reorderChild(Node* child, int localZOrder) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    // Node's own events, which walk the protected children inside them (extraChildList);
    // an engine of script type 2 is asked first.
    void cleanup() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    // The protected children follow whatever the cascade flags say.
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void disableCascadeOpacity() override;
    void disableCascadeColor() override;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;

protected:
    ProtectedNode();
    void appendKeptNodes(std::vector<Node*>& kept) const override {
        kept.insert(kept.end(), _protectedChildren.begin(), _protectedChildren.end());
    }
    Vector<Node*>* extraChildList() override { return &_protectedChildren; }

    Vector<Node*> _protectedChildren;
    bool _reorderProtectedChildDirty;
};

} // namespace tessera
