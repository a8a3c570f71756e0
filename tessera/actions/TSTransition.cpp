#include "tessera/actions/TSTransition.h"

#include "tessera/scene2d/TSClippingNode.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "tessera/actions/TSActionAppearance.h"
#include "tessera/actions/TSActionEase.h"
#include "tessera/actions/TSActionInstant.h"
#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSPlatformMacros.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/scene2d/TSClippingNode.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/platform/TSGLMacros.h"
#include "tessera/scene2d/TSLayer.h"
#include "tessera/scene2d/TSRenderTexture.h"
#include "tessera/scene2d/TSSprite.h"

namespace tessera {

namespace {

// Only an engine that owns its objects (script type 2) may take a transition's node event
// over; none is asked once the engine is gone.
bool transitionScriptHandled(Node* node, int action) {
    if (node->getScriptType() != kScriptTypeOwnsObjects) return false;
    if (ScriptEngineManager::currentEngine() == nullptr) return false;
    return ScriptEngineManager::sendNodeEventIfNotFromScript(node, action);
}

void transitionSetInputEnabled(bool enabled) { EngineServices::getInstance()->getEventDispatcher()->setEnabled(enabled); }

// At rest: where a scene stands when no effect moves it.
void transitionPutAtRest(Scene* scene, bool visible) {
    scene->setVisible(visible);
    scene->setPosition(0, 0);
    scene->setScale(1.0f);
    scene->setRotation(0.0f);
    scene->setAdditionalTransform(nullptr);
}

// Each entered transition with the scene it brings in. That scene may run already (the
// outgoing scene of a transition still under way inside this one's outgoing scene): it
// leaves there and enters here, and the transition it left no longer takes it out.
std::vector<std::pair<const TransitionScene*, Scene*>> s_bringingIn;

void stopBringingIn(const TransitionScene* transition) {
    s_bringingIn.erase(std::remove_if(s_bringingIn.begin(), s_bringingIn.end(),
                                      [transition](const auto& entry) { return entry.first == transition; }),
                       s_bringingIn.end());
}

} // namespace

// TransitionScene

TransitionScene::TransitionScene()
    : _inScene(nullptr), _outScene(nullptr), _duration(0), _isInSceneOnTop(false), _isSendCleanupToScene(false) {
    countKeepers(1);
}

TransitionScene::~TransitionScene() {
    countKeepers(-1);
    stopBringingIn(this);
    *_alive = false;
    TS_SAFE_RELEASE(_inScene);
    TS_SAFE_RELEASE(_outScene);
}

TransitionScene* TransitionScene::create(float t, Scene* scene) {
    auto* ret = new TransitionScene();
    if (!ret->initWithDuration(t, scene)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

bool TransitionScene::initWithDuration(float t, Scene* scene) {
    EngineServices* director = EngineServices::getInstance();
    // Two different scenes are the one thing every effect assumes.
    if (scene == nullptr) {
        log("TransitionScene: no incoming scene");
        return false;
    }
    if (scene == director->getRunningScene()) {
        log("TransitionScene: the incoming scene is the running scene");
        return false;
    }
    // Without a running scene an empty scene stands in; onEnter starts it so that the
    // actions some kinds run on the outgoing scene (and the finish among them) are not paused.
    Scene* out = director->getRunningScene();
    // Set up again (a script may call init on one it has), it may already be in a tree or
    // kept by another transition: a scene holding it would be held by it for good.
    if ((getParent() != nullptr || s_keepers > 1) && (holdsNode(scene, this) || holdsNode(out, this))) {
        log("TransitionScene: the scene holds this transition");
        return false;
    }
    if (!Scene::init()) return false;

    _duration = t;
    scene->retain();
    TS_SAFE_RELEASE(_inScene);
    _inScene = scene;

    if (out == nullptr) out = Scene::create();
    out->retain();
    TS_SAFE_RELEASE(_outScene);
    _outScene = out;

    sceneOrder();
    return true;
}

void TransitionScene::sceneOrder() { _isInSceneOnTop = true; }

void TransitionScene::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Scene::draw(renderer, transform, flags);
    visitInOrder(_outScene, _inScene, renderer, transform, flags);
}

void TransitionScene::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (_visiting) return;
    retain();
    _visiting = true;
    Scene::visit(renderer, parentTransform, parentFlags);
    _visiting = false;
    release();
}

bool TransitionScene::insideItsScenes() const {
    for (const Node* up = getParent(); up != nullptr; up = up->getParent()) {
        if (up == _inScene || up == _outScene) return true;
    }
    return false;
}

void TransitionScene::visitInOrder(Node* out, Node* in, Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Scenes it did not enter are not its to draw (an empty scene: kept as a child, say).
    if (!_scenesEntered) return;
    Node* first = _isInSceneOnTop ? out : in;
    Node* second = _isInSceneOnTop ? in : out;
    // Without scenes there is no incoming (nor outgoing) scene to draw.
    if (first) first->visit(renderer, transform, flags);
    if (second) second->visit(renderer, transform, flags);
}

void TransitionScene::finish() {
    if (!hasScenes()) return;
    transitionPutAtRest(_inScene, true);
    transitionPutAtRest(_outScene, false);
    // Outside the action manager's step: the timer runs on a later update.
    schedule(TS_SCHEDULE_SELECTOR(TransitionScene::setNewScene), 0);
}

void TransitionScene::setNewScene(float) {
    EngineServices* director = EngineServices::getInstance();
    // Only the director's running scene hands over: a transition that another one took over
    // (it runs on as that one's outgoing scene) leaves the director's scenes alone, and one
    // that another brings in hands over once that one has handed over to it. Its exit drops
    // the hand-over.
    if (hasScenes() && director->getRunningScene() != this && _scenesEntered) return;
    unschedule(TS_SCHEDULE_SELECTOR(TransitionScene::setNewScene));
    if (!hasScenes() || director->getRunningScene() != this) return;
    // What replaceScene or pushScene left: whether the outgoing scene goes for good.
    _isSendCleanupToScene = director->isSendCleanupToScene();
    director->replaceScene(_inScene);
    // A pushed scene must be visible when it comes back.
    _outScene->setVisible(true);
}

void TransitionScene::hideOutShowIn() {
    if (!hasScenes()) return;
    _inScene->setVisible(true);
    _outScene->setVisible(false);
}

CallFunc* TransitionScene::finishAction() {
    return callWhileAlive([this] { finish(); });
}

CallFunc* TransitionScene::callWhileAlive(std::function<void()> function) {
    return CallFunc::create([alive = _alive, function = std::move(function)] {
        if (*alive) function();
    });
}

void TransitionScene::finishUnanimated(const char* why) {
    log("%s; the scenes change at once", why);
    finish();
}

RenderTexture* TransitionScene::snapshot(Scene* scene, bool clearOpaqueBlack) {
    const Size size = EngineServices::getInstance()->getWinSize();
    RenderTexture* texture = RenderTexture::create(int(size.width), int(size.height),
                                                   Texture2D::PixelFormat::RGBA8888, GL_DEPTH24_STENCIL8_OES);
    if (texture == nullptr) return nullptr;
    texture->getSprite()->setAnchorPoint(Vec2(0.5f, 0.5f));
    texture->setPosition(size.width / 2, size.height / 2);
    texture->setAnchorPoint(Vec2(0.5f, 0.5f));
    if (clearOpaqueBlack) {
        texture->beginWithClear(0, 0, 0, 1);
    } else {
        texture->begin();
    }
    scene->visit();
    texture->end();
    return texture;
}

void TransitionScene::onEnter() {
    if (transitionScriptHandled(this, kNodeOnEnter)) return;
    // Held: a handler of this transition or of either scene may drop the last reference to it.
    retain();
    Scene::onEnter();
    // Its own enter handler took it out again (a reset, a removal): it has left, and the
    // input and the scenes stay as they are.
    if (!isRunning()) {
        release();
        return;
    }
    if (_inScene != nullptr && insideItsScenes()) {
        // Put under one of its scenes inside another node: the two would hold each other
        // for good. It lets them go and stays an empty scene.
        TS_SAFE_RELEASE_NULL(_inScene);
        TS_SAFE_RELEASE_NULL(_outScene);
    }
    if (!hasScenes()) {
        log("TransitionScene: no scenes to change between, inside one of them, or kept as a node's child; it "
            "stays an empty scene");
        release();
        return;
    }
    // No touch or key reaches either scene until the hand-over.
    _scenesEntered = true;
    transitionSetInputEnabled(false);
    _enteringScenes = true;
    // Kept as a child (of the incoming scene, say), the outgoing scene leaves that tree, as the
    // incoming one does: the tree would take it out under this transition, or run it twice.
    if (_outScene->getParent() != nullptr) {
        Scene* out = _outScene;
        out->retain();
        out->removeFromParentAndCleanup(false);
        out->release();
    }
    if (isRunning() && !_outScene->isRunning()) _outScene->onEnter();
    // A handler of the outgoing scene took this transition out: its exit gave the input back
    // and took out what had entered, so the incoming scene is not entered.
    // Told once: it may be the outgoing scene of the transition this one comes in under.
    // Over the director's running scene (as the notification node), it tells the scene
    // nothing: the scene runs on after this transition has gone.
    _overRunningScene = outSceneIsTheDirectors();
    if (isRunning() && !_overRunningScene) startExitOnce(_outScene);
    if (isRunning()) bringIn();
    _enteringScenes = false;
    release();
}

void TransitionScene::startExitOnce(Node* node) {
    if (node->isRunning() && !node->_exitStarted) node->onExitTransitionDidStart();
}

bool TransitionScene::outSceneIsTheDirectors() const {
    Scene* running = EngineServices::getInstance()->getRunningScene();
    return running != nullptr && running == _outScene && running != this;
}

bool TransitionScene::broughtInByAnother(Scene* scene) const {
    for (const auto& entry : s_bringingIn) {
        if (entry.second == scene && entry.first != this) return true;
    }
    return false;
}

void TransitionScene::bringIn() {
    Scene* scene = _inScene;
    scene->retain();
    // Kept as a child (of the outgoing scene, say): it leaves that tree, which would take it
    // out again, or run it a second time, once it runs here.
    if (scene->getParent() != nullptr) scene->removeFromParentAndCleanup(false);
    if (isRunning() && scene->isRunning()) {
        startExitOnce(scene);
        if (isRunning() && scene->isRunning()) scene->onExit();
    }
    // Its handlers may have taken this transition out meanwhile.
    if (isRunning() && _inScene == scene && !scene->isRunning()) {
        stopBringingIn(this);
        s_bringingIn.emplace_back(this, scene);
        scene->onEnter();
    }
    scene->release();
}

void TransitionScene::onExit() {
    if (transitionScriptHandled(this, kNodeOnExit)) return;
    Scene::onExit();
    // Without scenes onEnter left the input alone. Cleared first: leaving the scenes may
    // reach this transition again when it has been put inside one of them since.
    if (!_scenesEntered) return;
    _scenesEntered = false;
    unschedule(TS_SCHEDULE_SELECTOR(TransitionScene::setNewScene));
    transitionSetInputEnabled(true);
    // Either scene may have left already, with a pop of the stack under way, or have been
    // brought in by a later transition, which it runs under now.
    // An incoming transition made over the same outgoing scene goes on with it.
    auto* next = _inScene->isTransitionScene() ? dynamic_cast<TransitionScene*>(_inScene) : nullptr;
    const bool goesOnUnderNext = next != nullptr && next->_scenesEntered && next->_outScene == _outScene;
    const bool directorsScene = _overRunningScene && outSceneIsTheDirectors();
    _overRunningScene = false;
    // Running clipping nodes elsewhere (under the notification node) that use the outgoing
    // scene as their stencil keep it running.
    if (_outScene->isRunning() && !broughtInByAnother(_outScene) && !goesOnUnderNext && !directorsScene &&
        !ClippingNode::keepRunningAsStencil(_outScene)) {
        // Told in onEnter, unless this transition left before it could (from the enter
        // handlers of the scene it entered).
        startExitOnce(_outScene);
        if (_outScene->isRunning()) _outScene->onExit();
    }
    stopBringingIn(this);
    // Never entered (a handler took this transition out while it entered its scenes), left
    // already, or brought in by a later transition.
    if (!_inScene->isRunning() || broughtInByAnother(_inScene)) return;
    if (EngineServices::getInstance()->getRunningScene() == this) {
        // The incoming scene, entered in onEnter, now finishes entering.
        _inScene->onEnterTransitionDidFinish();
    } else {
        // Another transition took this one over: the incoming scene leaves with it.
        startExitOnce(_inScene);
        _inScene->onExit();
    }
}

void TransitionScene::cleanup() {
    if (transitionScriptHandled(this, kNodeOnCleanup)) return;
    // The outgoing scene may hold this transition in its tree.
    if (_cleaningUp) return;
    retain();
    _cleaningUp = true;
    Scene::cleanup();
    // One that runs on without this transition (a later one brought it in) is not cleaned up.
    if (_isSendCleanupToScene && _outScene && !(_outScene->isRunning() && !isRunning())) _outScene->cleanup();
    _cleaningUp = false;
    release();
}

// TransitionSceneOriented

TransitionSceneOriented* TransitionSceneOriented::create(float t, Scene* scene, Orientation orientation) {
    auto* ret = new TransitionSceneOriented();
    if (!ret->initWithDuration(t, scene, orientation)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

bool TransitionSceneOriented::initWithDuration(float t, Scene* scene, Orientation orientation) {
    if (!TransitionScene::initWithDuration(t, scene)) return false;
    _orientation = orientation;
    return true;
}

// TransitionRotoZoom

TransitionRotoZoom* TransitionRotoZoom::create(float t, Scene* scene) {
    auto* ret = new TransitionRotoZoom();
    if (!ret->initWithDuration(t, scene)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

void TransitionRotoZoom::onEnter() {
    TransitionScene::onEnter();
    if (!hasScenes()) return;
    _inScene->setScale(0.001f);
    _outScene->setScale(1.0f);
    _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));

    ActionInterval* rotozoom =
        Sequence::create(Spawn::create(ScaleBy::create(_duration / 2, 0.001f), RotateBy::create(_duration / 2, 360 * 2),
                                       nullptr),
                         DelayTime::create(_duration / 2), nullptr);
    _outScene->runAction(rotozoom);
    _inScene->runAction(Sequence::create(rotozoom->reverse(), finishAction(), nullptr));
}

// TransitionJumpZoom

TransitionJumpZoom* TransitionJumpZoom::create(float t, Scene* scene) {
    auto* ret = new TransitionJumpZoom();
    if (!ret->initWithDuration(t, scene)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

void TransitionJumpZoom::onEnter() {
    TransitionScene::onEnter();
    if (!hasScenes()) return;
    const Size s = EngineServices::getInstance()->getWinSize();

    _inScene->setScale(0.5f);
    _inScene->setPosition(s.width, 0);
    _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));

    // One jump object in both sequences: the outgoing scene's ends before the incoming
    // scene's starts.
    ActionInterval* jump = JumpBy::create(_duration / 4, Vec2(-s.width, 0), s.width / 4, 2);
    ActionInterval* scaleIn = ScaleTo::create(_duration / 4, 1.0f);
    ActionInterval* scaleOut = ScaleTo::create(_duration / 4, 0.5f);

    _outScene->runAction(Sequence::create(scaleOut, jump, nullptr));
    _inScene->runAction(Sequence::create(DelayTime::create(_duration / 2), Sequence::create(jump, scaleIn, nullptr),
                                         finishAction(), nullptr));
}

// TransitionMoveInL and its kinds

TransitionMoveInL* TransitionMoveInL::create(float t, Scene* scene) {
    auto* ret = new TransitionMoveInL();
    if (!ret->initWithDuration(t, scene)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

void TransitionMoveInL::onEnter() {
    TransitionScene::onEnter();
    if (!hasScenes()) return;
    initScenes();
    ActionInterval* a = action();
    _inScene->runAction(Sequence::create(easeActionWithAction(a), finishAction(), nullptr));
}

ActionInterval* TransitionMoveInL::action() { return MoveTo::create(_duration, Vec2(0, 0)); }

ActionInterval* TransitionMoveInL::easeActionWithAction(ActionInterval* action) {
    return EaseOut::create(action, 2.0f);
}

void TransitionMoveInL::initScenes() {
    if (_inScene == nullptr) return;
    const Size s = EngineServices::getInstance()->getWinSize();
    _inScene->setPosition(-s.width, 0);
}

TransitionMoveInR* TransitionMoveInR::create(float t, Scene* scene) {
    auto* ret = new TransitionMoveInR();
    if (!ret->initWithDuration(t, scene)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

void TransitionMoveInR::initScenes() {
    if (_inScene == nullptr) return;
    const Size s = EngineServices::getInstance()->getWinSize();
    _inScene->setPosition(s.width, 0);
}

TransitionMoveInT* TransitionMoveInT::create(float t, Scene* scene) {
    auto* ret = new TransitionMoveInT();
    if (!ret->initWithDuration(t, scene)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

void TransitionMoveInT::initScenes() {
    if (_inScene == nullptr) return;
    const Size s = EngineServices::getInstance()->getWinSize();
    _inScene->setPosition(0, s.height);
}

TransitionMoveInB* TransitionMoveInB::create(float t, Scene* scene) {
    auto* ret = new TransitionMoveInB();
    if (!ret->initWithDuration(t, scene)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

void TransitionMoveInB::initScenes() {
    if (_inScene == nullptr) return;
    const Size s = EngineServices::getInstance()->getWinSize();
    _inScene->setPosition(0, -s.height);
}

// TransitionSlideInL and its kinds

namespace {
// Half a point short of the window, so the two scenes overlap by a seam's width.
constexpr float kSlideInAdjust = 0.5f;
} // namespace

TransitionSlideInL* TransitionSlideInL::create(float t, Scene* scene) {
    auto* ret = new TransitionSlideInL();
    if (!ret->initWithDuration(t, scene)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

void TransitionSlideInL::onEnter() {
    TransitionScene::onEnter();
    if (!hasScenes()) return;
    initScenes();
    ActionInterval* in = action();
    ActionInterval* out = action();
    ActionInterval* inAction = easeActionWithAction(in);
    ActionInterval* outAction = Sequence::create(easeActionWithAction(out), finishAction(), nullptr);
    _inScene->runAction(inAction);
    _outScene->runAction(outAction);
}

void TransitionSlideInL::sceneOrder() { _isInSceneOnTop = false; }

void TransitionSlideInL::initScenes() {
    if (_inScene == nullptr) return;
    const Size s = EngineServices::getInstance()->getWinSize();
    _inScene->setPosition(-(s.width - kSlideInAdjust), 0.0f);
}

ActionInterval* TransitionSlideInL::action() {
    const Size s = EngineServices::getInstance()->getWinSize();
    return MoveBy::create(_duration, Vec2(s.width - kSlideInAdjust, 0));
}

ActionInterval* TransitionSlideInL::easeActionWithAction(ActionInterval* action) {
    return EaseOut::create(action, 2.0f);
}

TransitionSlideInR* TransitionSlideInR::create(float t, Scene* scene) {
    auto* ret = new TransitionSlideInR();
    if (!ret->initWithDuration(t, scene)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

void TransitionSlideInR::sceneOrder() { _isInSceneOnTop = true; }

void TransitionSlideInR::initScenes() {
    if (_inScene == nullptr) return;
    const Size s = EngineServices::getInstance()->getWinSize();
    _inScene->setPosition(s.width - kSlideInAdjust, 0);
}

ActionInterval* TransitionSlideInR::action() {
    const Size s = EngineServices::getInstance()->getWinSize();
    return MoveBy::create(_duration, Vec2(-(s.width - kSlideInAdjust), 0));
}

TransitionSlideInT* TransitionSlideInT::create(float t, Scene* scene) {
    auto* ret = new TransitionSlideInT();
    if (!ret->initWithDuration(t, scene)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

void TransitionSlideInT::sceneOrder() { _isInSceneOnTop = false; }

void TransitionSlideInT::initScenes() {
    if (_inScene == nullptr) return;
    const Size s = EngineServices::getInstance()->getWinSize();
    _inScene->setPosition(0, s.height - kSlideInAdjust);
}

ActionInterval* TransitionSlideInT::action() {
    const Size s = EngineServices::getInstance()->getWinSize();
    return MoveBy::create(_duration, Vec2(0, -(s.height - kSlideInAdjust)));
}

TransitionSlideInB* TransitionSlideInB::create(float t, Scene* scene) {
    auto* ret = new TransitionSlideInB();
    if (!ret->initWithDuration(t, scene)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

void TransitionSlideInB::sceneOrder() { _isInSceneOnTop = true; }

void TransitionSlideInB::initScenes() {
    if (_inScene == nullptr) return;
    const Size s = EngineServices::getInstance()->getWinSize();
    _inScene->setPosition(0, -(s.height - kSlideInAdjust));
}

ActionInterval* TransitionSlideInB::action() {
    const Size s = EngineServices::getInstance()->getWinSize();
    return MoveBy::create(_duration, Vec2(0, s.height - kSlideInAdjust));
}

// TransitionShrinkGrow

TransitionShrinkGrow* TransitionShrinkGrow::create(float t, Scene* scene) {
    auto* ret = new TransitionShrinkGrow();
    if (!ret->initWithDuration(t, scene)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

void TransitionShrinkGrow::onEnter() {
    TransitionScene::onEnter();
    if (!hasScenes()) return;
    _inScene->setScale(0.001f);
    _outScene->setScale(1.0f);
    _inScene->setAnchorPoint(Vec2(2 / 3.0f, 0.5f));
    _outScene->setAnchorPoint(Vec2(1 / 3.0f, 0.5f));

    ActionInterval* scaleOut = ScaleTo::create(_duration, 0.01f);
    ActionInterval* scaleIn = ScaleTo::create(_duration, 1.0f);
    _inScene->runAction(easeActionWithAction(scaleIn));
    _outScene->runAction(Sequence::create(easeActionWithAction(scaleOut), finishAction(), nullptr));
}

ActionInterval* TransitionShrinkGrow::easeActionWithAction(ActionInterval* action) {
    return EaseOut::create(action, 2.0f);
}

// TransitionFade

const int TransitionFade::kSceneFade = static_cast<int>(0xFADEFADEu);

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color) {
    auto* ret = new TransitionFade();
    if (!ret->initWithDuration(duration, scene, color)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

TransitionFade* TransitionFade::create(float duration, Scene* scene) {
    return TransitionFade::create(duration, scene, Color3B(0, 0, 0));
}

bool TransitionFade::initWithDuration(float t, Scene* scene, const Color3B& color) {
    if (!TransitionScene::initWithDuration(t, scene)) return false;
    _color = Color4B(color.r, color.g, color.b, 0);
    return true;
}

bool TransitionFade::initWithDuration(float t, Scene* scene) {
    return initWithDuration(t, scene, Color3B(0, 0, 0));
}

void TransitionFade::onEnter() {
    TransitionScene::onEnter();
    if (!hasScenes()) return;
    LayerColor* layer = LayerColor::create(_color);
    _inScene->setVisible(false);
    addChild(layer, 2, kSceneFade);
    Node* f = getChildByTag(kSceneFade);
    f->runAction(Sequence::create(FadeIn::create(_duration / 2), callWhileAlive([this] { hideOutShowIn(); }),
                                  FadeOut::create(_duration / 2), finishAction(), nullptr));
}

void TransitionFade::onExit() {
    TransitionScene::onExit();
    // With its actions: a transition taken over before its end still runs its fade, which
    // would keep the layer, and through it the action manager, alive.
    removeChildByTag(kSceneFade, true);
}

// TransitionCrossFade

TransitionCrossFade* TransitionCrossFade::create(float t, Scene* scene) {
    auto* ret = new TransitionCrossFade();
    if (!ret->initWithDuration(t, scene)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

// Only the snapshots, children of the transition, are seen.
void TransitionCrossFade::draw(Renderer*, const Mat4&, uint32_t) {}

void TransitionCrossFade::onEnter() {
    TransitionScene::onEnter();
    if (!hasScenes()) return;

    LayerColor* layer = LayerColor::create(Color4B(0, 0, 0, 0));
    RenderTexture* inTexture = snapshot(_inScene, false);
    if (inTexture == nullptr) return finishUnanimated("TransitionCrossFade: no snapshot of the incoming scene");
    RenderTexture* outTexture = snapshot(_outScene, false);
    if (outTexture == nullptr) return finishUnanimated("TransitionCrossFade: no snapshot of the outgoing scene");

    inTexture->getSprite()->setBlendFunc(BlendFunc{GL_ONE, GL_ONE});
    outTexture->getSprite()->setBlendFunc(BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});

    // The outgoing snapshot over the incoming one.
    layer->addChild(inTexture);
    layer->addChild(outTexture);
    inTexture->getSprite()->setOpacity(255);
    outTexture->getSprite()->setOpacity(255);

    outTexture->getSprite()->runAction(Sequence::create(
        FadeTo::create(_duration, 0), callWhileAlive([this] { hideOutShowIn(); }), finishAction(), nullptr));
    addChild(layer, 2, TransitionFade::kSceneFade);
}

void TransitionCrossFade::onExit() {
    removeChildByTag(TransitionFade::kSceneFade, true);  // with its fade (see TransitionFade::onExit)
    TransitionScene::onExit();
}

} // namespace tessera
