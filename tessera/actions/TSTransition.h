#pragma once
// Scene transitions: a scene that stands in for the running scene while the scene that
// replaces it comes in. It holds both scenes (they are not its children: it enters,
// exits, cleans up and draws them itself), animates them with ordinary actions, and
// at the end hands the incoming scene to the director.
//
// Hand-over, with the director's scene switch leaving a transition's scenes alone:
//   director switch → onEnter: input off, outgoing exit starts, incoming entered
//   actions run … finish (both scenes at rest) → setNewScene on a later update
//   → director replaceScene(incoming) → switch: onExit: input on, outgoing exited,
//   incoming finishes entering → cleanup: the outgoing scene too when the transition
//   replaced it (not when it was pushed).
//
// A transition without its scenes (made by new and never initialised) is a plain empty scene:
// it enters (with a log line), exits and draws as one, touches no input, hands nothing over,
// and the director treats it as no transition.

#include <functional>
#include <memory>

#include "tessera/actions/TSActionInterval.h"
#include "tessera/core/TSTypes.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {

class CallFunc;
class RenderTexture;

// Wraps the action that drives a transition in its easing.
class TransitionEaseScene {
public:
    virtual ~TransitionEaseScene() {}
    virtual ActionInterval* easeActionWithAction(ActionInterval* action) = 0;
};

class TransitionScene : public Scene {
public:
    // Null, with a log line, for a null incoming scene or the running scene itself.
    static TransitionScene* create(float t, Scene* scene);
    ~TransitionScene() override;

    // The outgoing scene is the director's running scene (a new empty scene, never
    // entered, when there is none). False, with a log line, for a null incoming scene or
    // the running scene itself.
    bool initWithDuration(float t, Scene* scene);

    // --- virtual operation added after Scene's ---
    // Sets whether the incoming scene is drawn over the outgoing one (here: yes). Called
    // once, at the end of initWithDuration.
    virtual void sceneOrder();

    // Puts both scenes at rest (position (0, 0), scale 1, rotation 0, no additional
    // transform; incoming visible, outgoing hidden) and hands over on a later update.
    void finish();
    void hideOutShowIn();
    Scene* getInScene() const { return _inScene; }
    float getDuration() const { return _duration; }
    // The selector finish schedules: gives the incoming scene to the director.
    void setNewScene(float dt);

    // False without scenes: the director then enters and exits it, and the scenes around it,
    // as it does plain scenes.
    bool isTransitionScene() const override { return hasScenes(); }
    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    // Draws the two scenes in their order.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // Once at a time: a transition reached again through its scenes' trees (put inside one
    // of them, or a transition's scene that holds this one) is not drawn inside itself.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Scene::visit;

protected:
    TransitionScene();

    // Both scenes are set (initialised), and neither holds this transition in its tree:
    // entering or leaving them would reach it again without end. Each effect's onEnter runs
    // only then.
    // While it enters them, a transition reached again (through a scene's tree that holds
    // it, or another transition's) has none either; nor has one kept as another node's child,
    // which the director does not run: it would take the input and enter scenes (the running
    // scene's own, one waiting on the stack) that the director runs or leaves.
    bool hasScenes() const {
        return _inScene != nullptr && _outScene != nullptr && !_enteringScenes && getParent() == nullptr &&
               !insideItsScenes();
    }
    bool insideItsScenes() const;
    void appendKeptNodes(std::vector<Node*>& kept) const override {
        kept.push_back(_inScene);
        kept.push_back(_outScene);
    }
    // A CallFunc that calls finish.
    CallFunc* finishAction();
    // A CallFunc that calls `function` while this transition lives. Its actions run on nodes
    // that may outlive it (a scene it took in, left paused when another transition took it
    // over, runs them on when it is entered again).
    CallFunc* callWhileAlive(std::function<void()> function);
    // Hands over at once, with a log line, when an effect cannot be set up: input must
    // not stay off.
    void finishUnanimated(const char* why);
    // A window-sized render texture holding `scene` drawn once, centred on the window
    // (cleared to opaque black first when asked); null when it cannot be made.
    static RenderTexture* snapshot(Scene* scene, bool clearOpaqueBlack);
    // Visits what stands for the outgoing and the incoming scene in the transition's
    // order: the incoming one last when it is on top.
    void visitInOrder(Node* out, Node* in, Renderer* renderer, const Mat4& transform, uint32_t flags);

    friend class Director;  // a transition that comes back finds its outgoing scene gone

    // Tells a running `node` that its exit starts, unless it was told since it last entered:
    // a transition tells its outgoing scene ahead of the exit that it, the director or a
    // reset sends later, and a node hears one exitTransitionStart before each exit. The
    // transitions and the director send the event through this alone.
    static void startExitOnce(Node* node);

    // Enters the incoming scene, taking it out first of where it runs already.
    void bringIn();
    // Whether another entered transition brings `scene` in.
    bool broughtInByAnother(Scene* scene) const;
    // The outgoing scene is the one the director runs, and this transition is not run by the
    // director (it is the notification node): the scene's exit is the director's to send.
    bool outSceneIsTheDirectors() const;

    Scene* _inScene;   // retained
    Scene* _outScene;  // retained
    float _duration;   // seconds
    bool _isInSceneOnTop;
    bool _isSendCleanupToScene;  // the director's flag, copied at the hand-over
    bool _scenesEntered = false;  // onEnter entered the scenes; onExit takes them out
    bool _enteringScenes = false;
    // Entered over the director's running scene (as the notification node), which it leaves
    // to the director while that scene is still the director's.
    bool _overRunningScene = false;
    bool _visiting = false;
    bool _cleaningUp = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);  // false once destroyed
};

class TransitionSceneOriented : public TransitionScene {
public:
    // Left and up share a value, right and down share the other.
    enum class Orientation : int32_t {
        LEFT_OVER = 0,
        RIGHT_OVER = 1,
        UP_OVER = 0,
        DOWN_OVER = 1,
    };

    static TransitionSceneOriented* create(float t, Scene* scene, Orientation orientation);
    bool initWithDuration(float t, Scene* scene, Orientation orientation);

protected:
    TransitionSceneOriented() : _orientation(Orientation::LEFT_OVER) {}

    Orientation _orientation;
};

// The outgoing scene shrinks away spinning; the incoming one grows back spinning.
class TransitionRotoZoom : public TransitionScene {
public:
    static TransitionRotoZoom* create(float t, Scene* scene);
    void onEnter() override;

protected:
    TransitionRotoZoom() {}
};

// The outgoing scene shrinks and jumps away left; the incoming one jumps in from the right.
class TransitionJumpZoom : public TransitionScene {
public:
    static TransitionJumpZoom* create(float t, Scene* scene);
    void onEnter() override;

protected:
    TransitionJumpZoom() {}
};

// The incoming scene moves in from the left over the outgoing one.
class TransitionMoveInL : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionMoveInL* create(float t, Scene* scene);

    // --- virtual operations added after TransitionScene's ---
    // MoveTo(T, (0, 0)).
    virtual ActionInterval* action();
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    // Puts the incoming scene where it starts.
    virtual void initScenes();

    void onEnter() override;

protected:
    TransitionMoveInL() {}
};

class TransitionMoveInR : public TransitionMoveInL {
public:
    static TransitionMoveInR* create(float t, Scene* scene);
    void initScenes() override;

protected:
    TransitionMoveInR() {}
};

class TransitionMoveInT : public TransitionMoveInL {
public:
    static TransitionMoveInT* create(float t, Scene* scene);
    void initScenes() override;

protected:
    TransitionMoveInT() {}
};

class TransitionMoveInB : public TransitionMoveInL {
public:
    static TransitionMoveInB* create(float t, Scene* scene);
    void initScenes() override;

protected:
    TransitionMoveInB() {}
};

// Both scenes slide right by the window width less half a point; the incoming one comes
// from the left, under the outgoing one.
class TransitionSlideInL : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionSlideInL* create(float t, Scene* scene);

    // --- virtual operations added after TransitionScene's ---
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    // The move both scenes make; a new action at every call.
    virtual ActionInterval* action();
    virtual void initScenes();

    void onEnter() override;
    // The incoming scene below.
    void sceneOrder() override;

protected:
    TransitionSlideInL() {}
};

class TransitionSlideInR : public TransitionSlideInL {
public:
    static TransitionSlideInR* create(float t, Scene* scene);
    ActionInterval* action() override;
    void initScenes() override;
    // The incoming scene above.
    void sceneOrder() override;

protected:
    TransitionSlideInR() {}
};

class TransitionSlideInT : public TransitionSlideInL {
public:
    static TransitionSlideInT* create(float t, Scene* scene);
    ActionInterval* action() override;
    void initScenes() override;
    // The incoming scene below.
    void sceneOrder() override;

protected:
    TransitionSlideInT() {}
};

class TransitionSlideInB : public TransitionSlideInL {
public:
    static TransitionSlideInB* create(float t, Scene* scene);
    ActionInterval* action() override;
    void initScenes() override;
    // The incoming scene above.
    void sceneOrder() override;

protected:
    TransitionSlideInB() {}
};

// The outgoing scene shrinks towards a point left of centre while the incoming one grows
// from one right of centre.
class TransitionShrinkGrow : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionShrinkGrow* create(float t, Scene* scene);

    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    void onEnter() override;

protected:
    TransitionShrinkGrow() {}
};

// The flips turn the outgoing scene away edge-on under an orbiting camera in the first
// half and the incoming one in during the second. X turns about the vertical axis, Y
// about the horizontal one, angular about a diagonal; the zoom kinds also shrink the
// outgoing scene to half and grow the incoming one from half.
class TransitionFlipX : public TransitionSceneOriented {
public:
    static TransitionFlipX* create(float t, Scene* s, Orientation o);
    // RIGHT_OVER.
    static TransitionFlipX* create(float t, Scene* s);
    void onEnter() override;

protected:
    TransitionFlipX() {}
};

class TransitionFlipY : public TransitionSceneOriented {
public:
    static TransitionFlipY* create(float t, Scene* s, Orientation o);
    // UP_OVER.
    static TransitionFlipY* create(float t, Scene* s);
    void onEnter() override;

protected:
    TransitionFlipY() {}
};

class TransitionFlipAngular : public TransitionSceneOriented {
public:
    static TransitionFlipAngular* create(float t, Scene* s, Orientation o);
    // RIGHT_OVER.
    static TransitionFlipAngular* create(float t, Scene* s);
    void onEnter() override;

protected:
    TransitionFlipAngular() {}
};

class TransitionZoomFlipX : public TransitionSceneOriented {
public:
    static TransitionZoomFlipX* create(float t, Scene* s, Orientation o);
    // RIGHT_OVER.
    static TransitionZoomFlipX* create(float t, Scene* s);
    void onEnter() override;

protected:
    TransitionZoomFlipX() {}
};

class TransitionZoomFlipY : public TransitionSceneOriented {
public:
    static TransitionZoomFlipY* create(float t, Scene* s, Orientation o);
    // UP_OVER.
    static TransitionZoomFlipY* create(float t, Scene* s);
    void onEnter() override;

protected:
    TransitionZoomFlipY() {}
};

class TransitionZoomFlipAngular : public TransitionSceneOriented {
public:
    static TransitionZoomFlipAngular* create(float t, Scene* s, Orientation o);
    // RIGHT_OVER.
    static TransitionZoomFlipAngular* create(float t, Scene* s);
    void onEnter() override;

protected:
    TransitionZoomFlipAngular() {}
};

// A colour covers the screen in the first half and clears in the second; the scenes swap
// at the midpoint. The layer is the child tagged kSceneFade.
class TransitionFade : public TransitionScene {
public:
    // Tag of the fade layer (and of the cross-fade's layer), z-order 2.
    static const int kSceneFade;

    // Through black.
    static TransitionFade* create(float duration, Scene* scene);
    static TransitionFade* create(float duration, Scene* scene, const Color3B& color);
    bool initWithDuration(float t, Scene* scene);
    // The colour's alpha is 0 whatever the colour.
    bool initWithDuration(float t, Scene* scene, const Color3B& color);

    void onEnter() override;
    void onExit() override;

protected:
    TransitionFade() : _color(0, 0, 0, 0) {}

    Color4B _color;
};

// Snapshots of both scenes taken once at the start; the outgoing one fades out over the
// incoming one. Only the snapshots are drawn.
class TransitionCrossFade : public TransitionScene {
public:
    static TransitionCrossFade* create(float t, Scene* scene);

    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    TransitionCrossFade() {}
};

} // namespace tessera
