#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tessera/core/TSGeometry.h"
#include "tessera/core/TSRef.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/core/TSTypes.h"
#include "tessera/core/TSVector.h"
#include "tessera/core/math/TSAffineTransform.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSQuaternion.h"
#include "tessera/core/math/TSVec2.h"
#include "tessera/core/math/TSVec3.h"

namespace tessera {

class Action;
class ActionManager;
class Camera;
class Component;
class ComponentContainer;
class EngineServices;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class PhysicsBody;
class Renderer;
class Scene;

// Bits of the flags handed down the visit and to draw.
constexpr uint32_t FLAGS_TRANSFORM_DIRTY = 1u << 0;     // the node's matrix changed this frame
constexpr uint32_t FLAGS_CONTENT_SIZE_DIRTY = 1u << 1;  // the node's content size changed
constexpr uint32_t FLAGS_DIRTY_MASK = FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY;

// Base of everything that is placed, ordered and drawn. Holds its placement relative
// to its parent and caches the derived matrices behind dirty flags; retains its
// children and its services, not its parent. Main thread only.
class Node : public Ref {
public:
    static const int INVALID_TAG = -1;

    static Node* create();

    // --- virtual operations, in their fixed order ---------------------------------
    ~Node() override;
    virtual std::string getDescription() const;

    virtual void setLocalZOrder(int localZOrder);
    virtual void setZOrder(int localZOrder) { setLocalZOrder(localZOrder); }
    // Stores the value only: the parent's list is not marked for sorting.
    virtual void setLocalZOrderValue(int localZOrder) { _localZOrder = localZOrder; }
    virtual int getLocalZOrder() const { return _localZOrder; }
    virtual int getZOrder() const { return getLocalZOrder(); }
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const { return _globalZOrder; }

    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return _scaleX; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return _scaleY; }
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const { return _scaleZ; }
    virtual void setScale(float scale);
    virtual float getScale() const { return _scaleX; }
    virtual void setScale(float scaleX, float scaleY);

    virtual void setPosition(const Vec2& position);
    // Fractions of the parent's content size; applied at the next visit.
    virtual void setNormalizedPosition(const Vec2& position);
    virtual const Vec2& getPosition() const { return _position; }
    virtual const Vec2& getNormalizedPosition() const { return _normalizedPosition; }
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const { return _position.x; }
    virtual void setPositionY(float y);
    virtual float getPositionY() const { return _position.y; }
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const { return Vec3(_position.x, _position.y, _positionZ); }
    virtual void setPositionZ(float positionZ);
    virtual void setVertexZ(float positionZ) { setPositionZ(positionZ); }
    virtual float getPositionZ() const { return _positionZ; }
    virtual float getVertexZ() const { return getPositionZ(); }

    // Skews in degrees.
    virtual void setSkewX(float skewX);
    virtual float getSkewX() const { return _skewX; }
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const { return _skewY; }

    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const { return _anchorPoint; }
    virtual const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const { return _contentSize; }

    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }

    // Rotations in degrees; positive turns clockwise.
    virtual void setRotation(float rotation);
    virtual float getRotation() const { return _rotationSkewX; }
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const { return Vec3(_rotationX, _rotationY, _rotationSkewX); }
    virtual void setRotationQuat(const Quaternion& quat);
    virtual Quaternion getRotationQuat() const { return _rotationQuat; }
    virtual void setRotationSkewX(float rotationX);
    virtual void setRotationX(float rotationX) { setRotationSkewX(rotationX); }
    virtual float getRotationSkewX() const { return _rotationSkewX; }
    virtual float getRotationX() const { return getRotationSkewX(); }
    virtual void setRotationSkewY(float rotationY);
    virtual void setRotationY(float rotationY) { setRotationSkewY(rotationY); }
    virtual float getRotationSkewY() const { return _rotationSkewY; }
    virtual float getRotationY() const { return getRotationSkewY(); }

    // When set, the position places the node's origin rather than its anchor point.
    virtual void ignoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    // `name` is a path of ECMAScript patterns matched against whole names: "a/b" looks
    // two levels down, a leading "//" searches the whole subtree, a trailing "/.." goes
    // one level up. Stops when the callback returns true.
    virtual void enumerateChildren(const std::string& name,
                                   std::function<bool(Node* node)> callback) const;
    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual ssize_t getChildrenCount() const;
    virtual void setParent(Node* parent);
    virtual Node* getParent() { return _parent; }
    virtual const Node* getParent() const { return _parent; }
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(Node* child, int localZOrder);
    virtual void sortAllChildren();

    virtual int getTag() const { return _tag; }
    virtual void setTag(int tag) { _tag = tag; }
    virtual const std::string& getName() const { return _name; }
    virtual void setName(const std::string& name);
    virtual void* getUserData() { return _userData; }
    virtual const void* getUserData() const { return _userData; }
    virtual void setUserData(void* userData) { _userData = userData; }
    virtual Ref* getUserObject() { return _userObject; }
    virtual const Ref* getUserObject() const { return _userObject; }
    virtual void setUserObject(Ref* userObject);
    // Keeps `object` (retained) under `key` until the node goes or another object is kept
    // under that key (null lets it go): what the bindings give the node to call, such as a
    // script delegate. Apart from the user object, which is the script's to replace.
    void keepAlongside(const char* key, Ref* object);
    Ref* keptAlongside(const char* key) const;

    // The shader program and its uniform values; the state is retained.
    virtual void setGLProgram(GLProgram* glProgram);
    virtual void setGLProgramState(GLProgramState* glProgramState);
    virtual bool isRunning() const { return _running; }

    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    virtual void cleanup();

    // Queues the node's own render commands; nothing in a plain node.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    // The forms a game calls itself (a script drawing a node into a render texture), outside
    // the frame's own visit: what they queue is held until the frame is drawn
    // (holdDrawnTreesUntilFrameEnd), so the game may let go of the node meanwhile.
    virtual void draw();
    virtual void visit();
    // Holds the trees of `roots` (each node, those below it and those they keep), with
    // their program states and what else their queued commands point at
    // (appendDrawResources), until the frame is drawn: code that runs between a visit and
    // the render (a script after its own visit, a GL node's draw handler) may let go of
    // them or replace what they draw with.
    static void holdDrawnTreesUntilFrameEnd(const std::vector<Node*>& roots);

    // The scene at the root of this node's tree; null for a detached node and for a scene.
    virtual Scene* getScene() const;
    // The content rectangle in the parent's space.
    virtual Rect getBoundingBox() const;
    virtual Rect boundingBox() const { return getBoundingBox(); }

    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() { return _actionManager; }
    virtual const ActionManager* getActionManager() const { return _actionManager; }
    // Returns `action`; it starts paused when the node is not running.
    virtual Action* runAction(Action* action);
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() { return _scheduler; }
    virtual const Scheduler* getScheduler() const { return _scheduler; }
    virtual void resume();
    virtual void pause();
    // Per-frame update once scheduled; dt in seconds. Ignored, with a log line, inside an
    // update of this node (from its update handler or a component).
    virtual void update(float dt);
    virtual void updateTransform();

    virtual const Mat4& getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    // Product of the local matrices up to, not including, `ancestor` (null: the root).
    virtual Mat4 getNodeToParentTransform(Node* ancestor) const;
    virtual AffineTransform getNodeToParentAffineTransform(Node* ancestor) const;
    // Replaces the cached local matrix until the next placement setter.
    virtual void setNodeToParentTransform(const Mat4& transform);
    virtual AffineTransform nodeToParentAffineTransform() const { return getNodeToParentAffineTransform(); }
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    virtual AffineTransform parentToNodeAffineTransform() const { return getParentToNodeAffineTransform(); }
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    virtual AffineTransform nodeToWorldAffineTransform() const { return getNodeToWorldAffineTransform(); }
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    virtual AffineTransform worldToNodeAffineTransform() const { return getWorldToNodeAffineTransform(); }

    // Schedules the node's update at priority 0 so that components are updated.
    virtual bool addComponent(Component* component);
    virtual bool removeComponent(const std::string& name);
    virtual bool removeComponent(Component* component);
    virtual void removeAllComponents();

    virtual uint8_t getOpacity() const { return _realOpacity; }
    virtual uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void setOpacity(uint8_t opacity);
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled);

    virtual const Color3B& getColor() const { return _realColor; }
    virtual const Color3B& getDisplayedColor() const { return _displayedColor; }
    virtual void setColor(const Color3B& color);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled);

    virtual void setOpacityModifyRGB(bool value) { TS_UNUSED_PARAM(value); }
    virtual bool isOpacityModifyRGB() const { return false; }
    virtual void setCameraMask(unsigned short mask, bool applyChildren = true);

    virtual bool init() { return true; }

    virtual void updateCascadeOpacity();
    virtual void disableCascadeOpacity();
    virtual void updateCascadeColor();
    virtual void disableCascadeColor();
    // Where subclasses push the displayed colour and opacity into their vertices.
    virtual void updateColor() {}
    // --- end of the virtual operations --------------------------------------------

    // Placement that is not virtual.
    void setAdditionalTransform(Mat4* additionalTransform);
    void setAdditionalTransform(const AffineTransform& additionalTransform);

    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;

    // Order keys.
    int getOrderOfArrival() const { return _orderOfArrival; }
    void setOrderOfArrival(int orderOfArrival) { _orderOfArrival = orderOfArrival; }
    unsigned short getCameraMask() const { return _cameraMask; }
    GLProgram* getGLProgram() const;
    GLProgramState* getGLProgramState() const { return _glProgramState; }

    // Life-cycle callbacks; an empty function clears one.
    void setOnEnterCallback(const std::function<void()>& callback) { _onEnterCallback = callback; }
    const std::function<void()>& getOnEnterCallback() const { return _onEnterCallback; }
    void setOnExitCallback(const std::function<void()>& callback) { _onExitCallback = callback; }
    const std::function<void()>& getOnExitCallback() const { return _onExitCallback; }
    void setonEnterTransitionDidFinishCallback(const std::function<void()>& callback) {
        _onEnterTransitionDidFinishCallback = callback;
    }
    const std::function<void()>& getonEnterTransitionDidFinishCallback() const {
        return _onEnterTransitionDidFinishCallback;
    }
    void setonExitTransitionDidStartCallback(const std::function<void()>& callback) {
        _onExitTransitionDidStartCallback = callback;
    }
    const std::function<void()>& getonExitTransitionDidStartCallback() const {
        return _onExitTransitionDidStartCallback;
    }

    // Scheduling, with the node as target; paused whenever the node is not running.
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    // Replaces any previous script update handler, which is released in the engine.
    void scheduleUpdateWithPriorityLua(int handler, int priority);
    void unscheduleUpdate();
    void schedule(SEL_SCHEDULE selector);
    void schedule(SEL_SCHEDULE selector, float interval);
    void schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay);
    void unschedule(SEL_SCHEDULE selector);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;
    int getUpdateScriptHandler() const { return _updateScriptHandler; }

    // Actions on the node's action manager.
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    void stopActionsByFlags(unsigned int flags);
    Action* getActionByTag(int tag);
    ssize_t getNumberOfRunningActions() const;

    Component* getComponent(const std::string& name);

    // The body is a component; it records itself here when attached.
    void setPhysicsBody(Component* body) { addComponent(body); }
    PhysicsBody* getPhysicsBody() const { return _physicsBody; }

    int getScriptType() const { return _scriptType; }

protected:
    Node();

    // The shared insertion behind the tag and name overloads of addChild.
    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name,
                        bool setTag);
    void detachChild(Node* child, ssize_t index, bool doCleanup);
    // Appends the nodes this one keeps alive and visits other than as children (a
    // transition: its two scenes; a protected node: its protected children; a clipping
    // node: its stencil). A node that keeps nodes of other trees counts itself with
    // countKeepers(1) while it does (and -1 when it stops), so that the checks below skip
    // the subtrees that hold no such node.
    virtual void appendKeptNodes(std::vector<Node*>& /*kept*/) const {}
    // Appends what this node's queued commands point at besides the node and its program
    // state (an atlas, a 3D sprite's meshes), for holdDrawnTreesUntilFrameEnd.
    virtual void appendDrawResources(std::vector<Ref*>& /*resources*/) const {}
    // A second list of children that a kind keeps beside _children (a protected node's
    // parts), or null. The node's events walk it after its children, inside the same event.
    virtual Vector<Node*>* extraChildList() { return nullptr; }
    void countKeepers(int delta);
    // Whether `child` may go under this node, by any of the ways a node takes children:
    // logs why not after `who`.
    bool mayTakeChild(const Node* child, const char* who) const;
    // Whether this node may keep `node` and visit it (a stencil, a grid's target): not if
    // `node` holds this node. Logs why not after `who`, as mayTakeChild does.
    bool mayKeepNode(const Node* node, const char* who) const;
    // Sets `slot`, a node this one keeps (retained, listed by appendKeptNodes), to `node`,
    // unless `node` holds this one (logged after `who`): whether it was set.
    template <typename T>
    bool keepInSlot(T*& slot, T* node, const char* who) {
        if (node == slot) return true;
        if (node != nullptr && !mayKeepNode(node, who)) return false;
        if (node != nullptr) node->retain();
        if (slot != nullptr) slot->release();
        slot = node;
        return true;
    }
    // Whether `holder` keeps `node` alive: as a descendant, or through what a node of its
    // tree keeps, and so on. A node held by what it holds is never freed.
    static bool holdsNode(const Node* holder, const Node* node);

    // Enters `node`; one taken out of the tree while it entered leaves right after, and one
    // put back into a running tree meanwhile then enters again. False when the enter waits
    // for an event under way on the node (its enter, exit, cleanup or a transition event)
    // to finish first.
    static bool enterNode(Node* node);
    // Enters `child`, just listed, when this node runs, and finishes its transition when
    // this node's has finished; this node's enter walk reaches it when it enters.
    void enterAddedChild(Node* child);
    // A node this one keeps and runs beside its children without listing it (a layout's
    // clipping stencil, a transition's proxy), without a parent, enters and leaves as a
    // child does, through enterNode and sendLeaveEvents with their checks: it enters, and
    // finishes its transition when this node's has finished, only while this node runs (one
    // running already is the caller's to pass); it leaves if it runs, or once it has entered
    // if it still enters. A kind calls enterKeptNode after its base onEnter and
    // leaveKeptNode before its base onExit, so that what handlers asked of this node
    // meanwhile (its cleanup, an enter again where it was put back) comes after.
    void enterKeptNode(Node* kept);
    void leaveKeptNode(Node* kept);
    // Cleans up `kept`, a node this one keeps beside its tree and lets go of for good (its
    // destructor), unless it has its cleanup elsewhere: it is in a tree (its tree cleans it
    // up, this node's own included), it runs, enters or leaves (a stencil's handler let go
    // of this node), or it had its cleanup since it last entered.
    static void cleanupKeptNode(Node* kept);
    // The life-cycle walks and the removals over a list of this node's children, in order,
    // safe against handlers that edit the tree meanwhile (see TSNodeTree.cpp). The node's
    // events walk extraChildList() with them too.
    void enterList(Vector<Node*>& list);
    void finishTransitionList(Vector<Node*>& list);
    void startExitTransitionList(Vector<Node*>& list);
    void exitList(Vector<Node*>& list);
    void cleanupList(Vector<Node*>& list);
    void detachFromList(Vector<Node*>& list, Node* child, bool cleanup);
    void removeAllFromList(Vector<Node*>& list, bool cleanup);
    // The only ways a child list is reordered: sorted by z-order and arrival, or `child`
    // put at `index` (inserted, or moved there when listed). The walks under way over the
    // list keep their places (see TSNodeTree.cpp); a kind that writes a list itself does
    // it through these.
    void sortList(Vector<Node*>& list);
    void placeInList(Vector<Node*>& list, Node* child, ssize_t index);
    // Recomputes the model-view matrix when the flags ask for it; returns the flags
    // for draw and for the children.
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
    void updateRotationQuat();
    void updateRotation3D();
    void setTransformDirty() { _transformDirty = _inverseDirty = _transformUpdated = true; }
    // Whether the visiting camera, if any, shows this node.
    bool isVisitableByVisitingCamera() const;

    friend class PhysicsBody;
    friend class TransitionScene;  // takes in a scene that another transition entered
    friend class ClippingNode;     // a stencil shared by clipping nodes leaves with the last

    // Angles in degrees. The two Z angles differ only for a rotational skew.
    float _rotationX;
    float _rotationY;
    float _rotationSkewX;
    float _rotationSkewY;
    Quaternion _rotationQuat;

    float _scaleX;
    float _scaleY;
    float _scaleZ;

    Vec2 _position;
    float _positionZ;
    Vec2 _normalizedPosition;
    bool _usingNormalizedPosition;
    bool _normalizedPositionDirty;
    // Beside the position: a script moving thousands of nodes a frame touches one cache
    // line of each for the position and these flags, not three. The caches are filled by
    // const getters.
    mutable bool _transformDirty;
    mutable bool _inverseDirty;
    bool _transformUpdated;  // the local matrix changed since this node's last visit

    float _skewX;  // degrees
    float _skewY;  // degrees

    Vec2 _anchorPointInPoints;  // anchor point × content size
    Vec2 _anchorPoint;
    Size _contentSize;
    bool _contentSizeDirty;

    Mat4 _modelViewTransform;  // world matrix as of the last visit
    mutable Mat4 _transform;   // node to parent
    mutable Mat4 _inverse;     // parent to node
    Mat4 _additionalTransform;
    bool _useAdditionalTransform;

    int _localZOrder;
    float _globalZOrder;

    Vector<Node*> _children;
    Node* _parent;  // not retained
    EngineServices* _director;  // the frame loop's services, as the director registered them

    int _tag;
    std::string _name;
    size_t _hashOfName;
    void* _userData;   // not owned
    Ref* _userObject;  // retained
    std::vector<std::pair<std::string, Ref*>> _keptAlongside;  // each retained
    GLProgramState* _glProgramState;  // retained; null until a program is set

    int _orderOfArrival;

    Scheduler* _scheduler;          // retained
    ActionManager* _actionManager;  // retained
    EventDispatcher* _eventDispatcher;  // retained

    bool _running;
    bool _visible;
    bool _ignoreAnchorPointForPosition;
    bool _reorderChildDirty;
    bool _isTransitionFinished;
    // For handlers that edit the tree: set while a removal sends this node its exit and
    // cleanup, and while its onEnter runs; and what it does once it has entered (or once its
    // transition events under way ended) when it was taken out meanwhile.
    bool _detaching = false;
    bool _entering = false;
    static constexpr uint8_t kStay = 0;
    static constexpr uint8_t kLeave = 1;
    static constexpr uint8_t kLeaveAndCleanUp = 2;
    uint8_t _leaveAfterEnter = kStay;
    // Added again to a running tree while it still entered (or in a transition event): it
    // enters anew once that (and the leave a removal asked for meanwhile) is done.
    bool _enterAgain = false;
    // Its exitTransitionStart came since it last entered: the exit comes next.
    bool _exitStarted = false;
    // Set while its onExit runs (its callbacks, its children's exits, its script's exit): a
    // removal from them leaves the exit under way to finish, and its cleanup to follow it.
    bool _exiting = false;
    bool _cleanupAfterExit = false;
    // Put back into a running tree meanwhile: it enters there once that exit (or the
    // cleanup below) is done.
    bool _enterAfterExit = false;
    // Set while its cleanup runs: a cleanup asked for meanwhile is that one, and an enter
    // (put back into a running tree) waits for its end.
    bool _cleaningUp = false;
    // It had its cleanup since it last entered (cleanupKeptNode gives no second one).
    bool _cleanedUp = false;
    // Its enterTransitionFinish or exitTransitionStart events under way: a removal from
    // their handlers takes it out once they finished, as one from its enter does.
    uint8_t _transitionEvents = 0;
    // A child was listed while it entered (the enter walks take it).
    bool _childAddedWhileEntering = false;
    // Nodes counted with countKeepers in this subtree (itself, its children and protected
    // children), kept up to date through setParent.
    int _keepersBelow = 0;
    // The walks under way over this node's child lists (see TSNodeTree.cpp).
    struct ListWalk;
    ListWalk* _walks = nullptr;

    int _updateScriptHandler;  // script handler id of the per-frame update, 0 for none
    // Inside update (this class's or an override's): an update asked for meanwhile, by a
    // script the update calls, is refused (StepGuard).
    bool _inUpdate = false;
    int _scriptType;           // decides how script events are sent

    ComponentContainer* _componentContainer;  // owned; made by the first addComponent

    uint8_t _displayedOpacity;
    uint8_t _realOpacity;
    Color3B _displayedColor;
    Color3B _realColor;
    bool _cascadeColorEnabled;
    bool _cascadeOpacityEnabled;

    unsigned short _cameraMask;

    std::function<void()> _onEnterCallback;
    std::function<void()> _onExitCallback;
    std::function<void()> _onEnterTransitionDidFinishCallback;
    std::function<void()> _onExitTransitionDidStartCallback;

    PhysicsBody* _physicsBody;  // not retained; set by the body itself

    // Handed out to each child on add and reorder; plain, main thread only.
    static int s_globalOrderOfArrival;
    // Nodes counted with countKeepers, alive anywhere; main thread only.
    static int s_keepers;

private:
    // A child leaving this node gets its exit calls and, with `cleanup`, its cleanup, while
    // handlers still see it listed; one still entering leaves once it has entered.
    static void sendLeaveEvents(Node* child, bool cleanup);
    // Sends a running `node` its exitTransitionStart (unless it had it) and its exit, then,
    // with `cleanup`, its cleanup.
    static void leave(Node* node, bool cleanup);
    // Carries out what handlers asked of `node` while an event of its held its leave: the
    // leave, then the enter where it was put back meanwhile.
    static void settleHeldLeave(Node* node);
    // Enters a node that was put back into a running tree while it left or was cleaned up,
    // once that is done.
    void enterWherePutBack();
    // How a walk knows the children it did once the list was reordered under it: by their
    // state (the skip tells), or by remembering them (each child is called once).
    enum class WalkBy : uint8_t { state, once };
    // Calls `call` on each child of `list` in order, but those `skip` names, holding each
    // for its call, and goes on after the child it called however handlers edit the list.
    template <class Skip, class Call>
    void walkList(Vector<Node*>& list, WalkBy by, Skip skip, Call call);
    void noteErased(const Vector<Node*>& list, ssize_t index, Node* child);
    void noteReordering(const Vector<Node*>& list);
    static void addKeepersUp(Node* from, int delta, const Node* stop);

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
};

// The child order: local z-order, then order of arrival.
bool nodeComparisonLess(Node* n1, Node* n2);

// Hit test of widgets and menus: whether the ray through a screen point (GL
// coordinates) seen by `camera` meets `rect` in the local space that `worldToLocal`
// leads to. `hitPoint`, when given, receives where the ray meets the rectangle's plane.
bool isScreenPointInRect(const Vec2& point, const Camera* camera, const Mat4& worldToLocal, const Rect& rect,
                         Vec3* hitPoint = nullptr);

} // namespace tessera
