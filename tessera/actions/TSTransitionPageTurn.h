#pragma once
// A page turn: the outgoing scene turns away like a page over the incoming one, or, played
// backwards, the incoming scene turns back into place over the outgoing one. Both scenes
// are drawn through grid-node proxies; the page's grid is depth tested. The page is 16 ×
// 12 cells in a landscape window and 12 × 16 otherwise.

#include "tessera/actions/TSTransition.h"

namespace tessera {

class NodeGrid;

class TransitionPageTurn : public TransitionScene {
public:
    // Returns null only when the incoming scene is null or the running scene.
    static TransitionPageTurn* create(float t, Scene* scene, bool backwards);
    ~TransitionPageTurn() override;

    bool initWithDuration(float t, Scene* scene, bool backwards);
    // PageTurn3D over the duration, played backwards for a backwards turn.
    ActionInterval* actionWithSize(const Size& vector);

    // The incoming scene on top for a backwards turn.
    void sceneOrder() override;
    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    TransitionPageTurn();

    NodeGrid* _inSceneProxy;   // retained
    NodeGrid* _outSceneProxy;  // retained
    bool _back;
};

} // namespace tessera
