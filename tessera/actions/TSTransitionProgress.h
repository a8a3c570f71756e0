#pragma once
// Progress transitions: one scene is rendered once into a window-sized texture (cleared
// to opaque black) and a progress timer showing that snapshot reveals or covers the
// screen over the duration. The timer is the child tagged kSceneRadial, z-order 2.

#include "tessera/actions/TSTransition.h"

namespace tessera {

class ProgressTimer;

// The plain kind makes no timer and hands over at once.
class TransitionProgress : public TransitionScene {
public:
    static const int kSceneRadial;

    static TransitionProgress* create(float t, Scene* scene);

    // Both scenes drawn, the incoming one first.
    void sceneOrder() override;
    void onEnter() override;
    void onExit() override;

protected:
    TransitionProgress() : _to(0), _from(0), _sceneToBeModified(nullptr) {}

    // --- virtual operations added after TransitionScene's ---
    // The timer showing the snapshot; null here.
    virtual ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture);
    // Which scene to snapshot and the percentages: the outgoing scene, 100 down to 0.
    virtual void setupTransition();

    float _to;
    float _from;
    Scene* _sceneToBeModified;  // not retained: one of the two scenes
};

// The outgoing scene's snapshot is wiped away anticlockwise.
class TransitionProgressRadialCCW : public TransitionProgress {
public:
    static TransitionProgressRadialCCW* create(float t, Scene* scene);

protected:
    TransitionProgressRadialCCW() {}
    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

// Clockwise.
class TransitionProgressRadialCW : public TransitionProgress {
public:
    static TransitionProgressRadialCW* create(float t, Scene* scene);

protected:
    TransitionProgressRadialCW() {}
    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

// Shrinking towards the right.
class TransitionProgressHorizontal : public TransitionProgress {
public:
    static TransitionProgressHorizontal* create(float t, Scene* scene);

protected:
    TransitionProgressHorizontal() {}
    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

// Shrinking towards the bottom.
class TransitionProgressVertical : public TransitionProgress {
public:
    static TransitionProgressVertical* create(float t, Scene* scene);

protected:
    TransitionProgressVertical() {}
    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

// The incoming scene's snapshot grows from the centre over both scenes.
class TransitionProgressInOut : public TransitionProgress {
public:
    static TransitionProgressInOut* create(float t, Scene* scene);

protected:
    TransitionProgressInOut() {}
    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
    void setupTransition() override;
};

// The outgoing scene's snapshot shrinks into the centre.
class TransitionProgressOutIn : public TransitionProgress {
public:
    static TransitionProgressOutIn* create(float t, Scene* scene);

protected:
    TransitionProgressOutIn() {}
    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

} // namespace tessera
