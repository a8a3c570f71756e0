/*
 * Gathers, while a document loads, what its timelines need later, then plays them by name or by
 * id. Tracks, base values and animated objects sit in three maps keyed by node pointer; the
 * loader's read methods fill the last two and addNodeTracks the first. Callback names, nodes and
 * event masks are separate lists tied together by index alone, so a callback needs one entry in
 * each of them. The root node and the container size have to be set before properties are read,
 * since the loader picks callback targets and converts positions through them.
 */
#pragma once
// One loaded document's timelines: its sequences, each animated node's tracks and base values,
// the document's outlet and callback lists, and the running of a sequence as engine actions.

#include <map>
#include <utility>
#include <vector>
#include <string>
#include <unordered_map>

#include "tessera/actions/TSActionInstant.h"
#include "tessera/core/TSGeometry.h"
#include "tessera/core/TSMap.h"
#include "tessera/core/TSRef.h"
#include "tessera/core/TSValue.h"
#include "tessera/core/TSVector.h"
#include "tessera/editor-support/scenebuilder/TSBHooks.h"
#include "tessera/editor-support/scenebuilder/TSBSequence.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

class ActionInterval;
// Only pointers to it are used here, so a forward declaration is enough. This is the engine action
// that the channel methods below build, not the document's own timeline type, TSBSequence.
class Sequence;

namespace scenebuilder {

class TSBAnimationManager : public Ref {
public:
    // sequence id -> property name -> track
    using SequenceTracks = std::unordered_map<int, Map<std::string, TSBSequenceProperty*>>;

    static TSBAnimationManager* create();
    TSBAnimationManager();
    ~TSBAnimationManager() override;
    bool init() { return true; }

    bool isScriptControlled() const { return _scriptControlled; }
    void setScriptControlled(bool value) { _scriptControlled = value; }
    Ref* getOwner() const { return _owner; }
    // Stored without a reference, so the owner has to outlive this manager or be reset to null
    // first.
    void setOwner(Ref* owner) { _owner = owner; }

    // A mutable reference: a caller can append to the manager's own list, whereas setSequences
    // replaces the whole list.
    Vector<TSBSequence*>& getSequences() { return _sequences; }
    void setSequences(const Vector<TSBSequence*>& sequences) { _sequences = sequences; }
    int getAutoPlaySequenceId() const { return _autoPlaySequenceId; }
    void setAutoPlaySequenceId(int id) { _autoPlaySequenceId = id; }

    Node* getRootNode() const { return _rootNode; }
    // NodeLoader::readProperties compares nodes that carry extra properties with this pointer to
    // recognise the document's root, and callbacks of kind 1 use it as their target.
    void setRootNode(Node* node) { _rootNode = node; }
    const Size& getRootContainerSize() const { return _rootContainerSize; }
    // Stands in for the parent's size where there is no parent: getContainerSize(nullptr) returns
    // it, so the root's own position and size are converted against it.
    void setRootContainerSize(const Size& size) { _rootContainerSize = size; }
    // The node's content size, or the root container size for no node.
    Size getContainerSize(Node* node) const;

    void setDelegate(TSBAnimationManagerDelegate* delegate);
    TSBAnimationManagerDelegate* getDelegate() const { return _delegate; }

    const std::string& getDocumentControllerName() const { return _documentControllerName; }
    void setDocumentControllerName(const std::string& name) { _documentControllerName = name; }
    void addDocumentOutletName(const std::string& name) { _documentOutletNames.push_back(Value(name)); }
    void addDocumentOutletNode(Node* node);
    const ValueVector& getDocumentOutletNames() const { return _documentOutletNames; }
    Vector<Node*> getDocumentOutletNodes() const { return documentNodes(_documentOutletNodes); }
    void addDocumentCallbackName(const std::string& name) { _documentCallbackNames.push_back(Value(name)); }
    void addDocumentCallbackNode(Node* node);
    void addDocumentCallbackControlEvents(int mask) { _documentCallbackControlEvents.push_back(Value(mask)); }
    const ValueVector& getDocumentCallbackNames() const { return _documentCallbackNames; }
    Vector<Node*> getDocumentCallbackNodes() const { return documentNodes(_documentCallbackNodes); }
    const ValueVector& getDocumentCallbackControlEvents() const { return _documentCallbackControlEvents; }

    ValueVector& getKeyframeCallbacks() { return _keyframeCallbacks; }
    void setCallFuncForLuaCallbackNamed(CallFunc* callFunc, const std::string& key);
    CallFunc* getCallFuncForKey(const std::string& key) const { return _keyframeCallFuncs.at(key); }

    // Replaces all tracks the node had; nothing is merged. A second call that holds only sequence
    // 2 drops the tracks given earlier for sequence 1.
    void addNodeTracks(Node* node, const SequenceTracks& tracks) { _nodeSequences[node] = tracks; }
    bool hasTracks(Node* node) const { return _nodeSequences.count(node) != 0; }
    // The loader passes values as the file gives them, before conversion: a position or scale as
    // {x, y, type}, an angle as one float, a colour as a map with r, g and b. A position of 50, 20
    // with type 4 is therefore kept as {50, 20, 4}, not as the converted point.
    void setBaseValue(const Value& value, Node* node, const std::string& propertyName);
    const Value& getBaseValue(Node* node, const std::string& propertyName) const;
    // For animated values that are engine objects and not plain data, such as the sprite frame
    // that readSpriteFrame looks up.
    void setObject(Ref* object, Node* node, const std::string& propertyName);
    Ref* findObject(Node* node, const std::string& propertyName) const;
    void moveAnimationsFromNode(Node* fromNode, Node* toNode);
    // Forgets every node of the document (a failed load leaves no stale keys behind).
    void forgetNodes();

    TSBSequence* findSequence(int id) const;
    int getSequenceId(const std::string& name) const;
    float getSequenceDuration(const std::string& name) const;
    void runAnimationsForSequenceNamed(const std::string& name);
    void runAnimationsForSequenceNamedTweenDuration(const std::string& name, float tween);
    void runAnimationsForSequenceIdTweenDuration(int id, float tween);
    // The running sequence's name, or null when idle.
    const char* getRunningSequenceName() const;
    std::string getLastCompletedSequenceName() const { return _lastCompletedSequenceName; }

    Sequence* actionForCallbackChannel(TSBSequenceProperty* channel);
    Sequence* actionForSoundChannel(TSBSequenceProperty* channel);

    // The easing of a segment: type 0-13, option the rate or period.
    static ActionInterval* createEaseAction(ActionInterval* action, int type, float option);

    void debug() {}

private:
    void applyPropertyValue(const std::string& name, Node* node, const Value& value, Ref* object, float tween);
    ActionInterval* createPropertyAction(TSBKeyframe* k0, TSBKeyframe* k1, const std::string& name, Node* node);
    void runPropertyActions(Node* node, TSBSequenceProperty* track, float tween);
    Vec2 convertedPosition(Node* node, float x, float y) const;
    float scaleFactorFor(Node* node) const;
    void onSequenceComplete();

    // A document node and whether this manager holds a reference to it. The root is held
    // weakly: it holds this manager as its user object, and a reference back would keep both.
    using DocumentNodes = std::vector<std::pair<Node*, bool>>;
    void addDocumentNode(DocumentNodes& list, Node* node);
    static void releaseDocumentNodes(DocumentNodes& list);
    static Vector<Node*> documentNodes(const DocumentNodes& list);

    bool _scriptControlled = false;
    Ref* _owner = nullptr;  // not retained
    Vector<TSBSequence*> _sequences;
    // The key is a bare address. An entry that outlives its node could match a new node created at
    // the same address and give it foreign tracks, so entries have to be dropped no later than the
    // node. The same holds for the two maps below.
    std::unordered_map<Node*, SequenceTracks> _nodeSequences;
    std::unordered_map<Node*, std::map<std::string, Value>> _baseValues;
    std::unordered_map<Node*, Map<std::string, Ref*>> _objects;
    int _autoPlaySequenceId = 0;
    Node* _rootNode = nullptr;  // not retained
    Size _rootContainerSize;
    TSBAnimationManagerDelegate* _delegate = nullptr;
    TSBSequence* _runningSequence = nullptr;  // not retained
    ValueVector _documentOutletNames;
    DocumentNodes _documentOutletNodes;
    ValueVector _documentCallbackNames;
    DocumentNodes _documentCallbackNodes;
    ValueVector _documentCallbackControlEvents;
    ValueVector _keyframeCallbacks;
    Map<std::string, CallFunc*> _keyframeCallFuncs;
    std::string _documentControllerName;
    std::string _lastCompletedSequenceName;
};

} // namespace scenebuilder
} // namespace tessera
