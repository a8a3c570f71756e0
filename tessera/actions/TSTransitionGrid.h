#pragma once
// Transitions that deform a scene through a grid node standing in for it (a proxy the
// transition enters, exits and draws itself): tiles of the outgoing scene switching off
// or fading from a corner or an edge over the incoming scene, and the outgoing scene
// splitting into columns or rows that come back together as the incoming one.
//
// Tile grids take their size from the window: (int)(W / H × 12) columns and 12 rows.

#include "tessera/actions/TSTransition.h"

namespace tessera {

class NodeGrid;

class TransitionTurnOffTiles : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionTurnOffTiles* create(float t, Scene* scene);
    ~TransitionTurnOffTiles() override;

    // Unchanged.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

    // The incoming scene below.
    void sceneOrder() override;
    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    TransitionTurnOffTiles();

    NodeGrid* _outSceneProxy;  // retained
};

class TransitionSplitCols : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionSplitCols* create(float t, Scene* scene);
    ~TransitionSplitCols() override;

    // --- virtual operations added after TransitionScene's ---
    // Three columns splitting over half the duration.
    virtual ActionInterval* action();
    // EaseInOut with rate 3.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

    // From the midpoint on the proxy shows the incoming scene.
    void switchTargetToInscene();

    void onEnter() override;
    void onExit() override;
    // The proxy alone.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    TransitionSplitCols();

    NodeGrid* _gridProxy;  // retained
};

class TransitionSplitRows : public TransitionSplitCols {
public:
    static TransitionSplitRows* create(float t, Scene* scene);

    // Three rows splitting over half the duration.
    ActionInterval* action() override;

protected:
    TransitionSplitRows() {}
};

// Tiles fade towards the top-right corner.
class TransitionFadeTR : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionFadeTR* create(float t, Scene* scene);
    ~TransitionFadeTR() override;

    // --- virtual operations added after TransitionScene's ---
    virtual ActionInterval* actionWithSize(const Size& size);
    // Unchanged.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

    // The incoming scene below.
    void sceneOrder() override;
    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    TransitionFadeTR();

    NodeGrid* _outSceneProxy;  // retained
};

// Towards the bottom-left corner.
class TransitionFadeBL : public TransitionFadeTR {
public:
    static TransitionFadeBL* create(float t, Scene* scene);
    ActionInterval* actionWithSize(const Size& size) override;

protected:
    TransitionFadeBL() {}
};

// Row by row, upwards.
class TransitionFadeUp : public TransitionFadeTR {
public:
    static TransitionFadeUp* create(float t, Scene* scene);
    ActionInterval* actionWithSize(const Size& size) override;

protected:
    TransitionFadeUp() {}
};

// Row by row, downwards.
class TransitionFadeDown : public TransitionFadeTR {
public:
    static TransitionFadeDown* create(float t, Scene* scene);
    ActionInterval* actionWithSize(const Size& size) override;

protected:
    TransitionFadeDown() {}
};

} // namespace tessera
