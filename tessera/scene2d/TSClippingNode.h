#pragma once
// Stencil clipping: a ClippingNode draws its children only where its stencil node drew
// (or, inverted, where it did not). Each open clipping level owns one stencil bit.

#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/platform/TSGLMacros.h"
#include "tessera/renderer/TSGroupCommand.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

// The stencil logic of one clipping level: save the GL state, write this level's bit,
// test against this and every enclosing level's bits, restore. The three stages run from
// three custom commands, in order, during the renderer's pass.
class StencilStateManager {
public:
    StencilStateManager();

    void beginStencilMask();
    void beginStencilTest();
    void restoreStencilState();

    float getAlphaThreshold() const { return _alphaThreshold; }
    void setAlphaThreshold(float alphaThreshold) { _alphaThreshold = alphaThreshold; }
    bool isInverted() const { return _inverted; }
    void setInverted(bool inverted) { _inverted = inverted; }

    // A quad over the whole viewport with the identity matrices.
    void drawFullViewportQuad();

    // Levels open now, minus one (-1 when none).
    static int getCurrentLayer() { return s_layer; }
    // Stencil bits of the surface, read by the first manager made (0 until then).
    static int getStencilBits() { return s_stencilBits; }

private:
    StencilStateManager(const StencilStateManager&) = delete;
    StencilStateManager& operator=(const StencilStateManager&) = delete;

    float _alphaThreshold;
    bool _inverted;

    GLboolean _currentStencilEnabled;
    GLuint _currentStencilWriteMask;
    GLenum _currentStencilFunc;
    GLint _currentStencilRef;
    GLuint _currentStencilValueMask;
    GLenum _currentStencilFail;
    GLenum _currentStencilPassDepthFail;
    GLenum _currentStencilPassDepthPass;
    GLboolean _currentDepthWriteMask;

    GLint _mask_layer_le;
    // This level found no free stencil bit: its stages leave GL alone and the subtree
    // is drawn unclipped.
    bool _overflow;

    static GLint s_layer;
    static GLint s_stencilBits;
};

class ClippingNode : public Node {
public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);

    // A node that ran already when running clipping nodes took it as their stencil (the
    // director's notification node), let go of where it ran: true when it runs on as their
    // stencil, to leave with the last of them; false, changing nothing, when none uses it.
    static bool keepRunningAsStencil(Node* stencil);
    // The other way: a stencil that running clipping nodes entered, about to run elsewhere
    // (the director runs it as its scene). True when they had entered it: it is no longer
    // theirs to take out, and the caller makes it leave before it enters there; they use it
    // as it runs. False, changing nothing, otherwise.
    static bool stopRunningAsStencil(Node* stencil);

    ~ClippingNode() override;

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;
    bool init() override;

    virtual bool hasContent() const;
    virtual bool init(Node* stencil);

    Node* getStencil() const { return _stencil; }
    // Refused, with a log line, when `stencil` holds this node (is one of its ancestors,
    // say): the visit would reach itself.
    void setStencil(Node* stencil);

    float getAlphaThreshold() const;
    void setAlphaThreshold(float alphaThreshold);
    bool isInverted() const;
    void setInverted(bool inverted);

protected:
    ClippingNode();
    void appendKeptNodes(std::vector<Node*>& kept) const override {
        if (_stencil != nullptr) kept.push_back(_stencil);
    }

    Node* _stencil;  // retained; visited only by this node, not a child
    StencilStateManager* _stencilStateManager;  // owned

    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmd;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmd;

private:
    // This node runs with its stencil: one without a parent enters with the first running
    // clipping node that uses it, unless it runs already.
    void joinStencil();
    // This node stops running with `stencil`: one it entered leaves with the last of them.
    void leaveStencil(Node* stencil);
    // Whether this node's leave takes its stencil out.
    bool leadsStencil() const;

    bool _stencilJoined = false;  // counted among the running users of _stencil

    ClippingNode(const ClippingNode&) = delete;
    ClippingNode& operator=(const ClippingNode&) = delete;
};

} // namespace tessera
