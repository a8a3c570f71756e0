/*
 * Plays timelines, called sequences, on a graph of nodes. Starting one stops the running actions,
 * puts each node's properties at their first keyframe or base value, and turns every track with
 * two or more keyframes into an action sequence on its node. The root node also runs the callback
 * and sound channels and a timed completion step, which ends in onSequenceComplete(), where a
 * chained sequence is started and the delegate told. Everything depends on _rootNode being set;
 * forgetNodes() clears it along with all per-node data.
 */
#include "tessera/editor-support/scenebuilder/TSBAnimationManager.h"

#include <cstdlib>
#include <memory>
#include <set>

#include "tessera/actions/TSActionAppearance.h"
#include "tessera/actions/TSActionEase.h"
#include "tessera/actions/TSActionInstant.h"
#include "tessera/actions/TSActionInterval.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSRefHold.h"
#include "tessera/editor-support/scenebuilder/TSBActions.h"
#include "tessera/editor-support/scenebuilder/TSBRelativePositioning.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSSpriteFrame.h"

namespace tessera {
namespace scenebuilder {

TSBAnimationManager* TSBAnimationManager::create()
{
    return autoreleased(new TSBAnimationManager());
}

TSBAnimationManager::TSBAnimationManager() = default;

TSBAnimationManager::~TSBAnimationManager()
{
    // The completion action holds this manager, so none of its actions can outlive it; the root
    // node may already be gone here, so it is not touched.
    setDelegate(nullptr);
    releaseDocumentNodes(_documentOutletNodes);
    releaseDocumentNodes(_documentCallbackNodes);
}

// A null node stands for the parent of a node that has none, as with the root; the size then comes
// from _rootContainerSize.
Size TSBAnimationManager::getContainerSize(Node* node) const
{
    return node != nullptr ? node->getContentSize() : _rootContainerSize;
}

void TSBAnimationManager::setDelegate(TSBAnimationManagerDelegate* delegate)
{
    // The new delegate is retained before the old one is released, so setting the same object
    // again cannot destroy it. A delegate that is not a Ref is not retained, and its owner must
    // keep it alive until it is replaced.
    if (auto* ref = dynamic_cast<Ref*>(delegate)) ref->retain();
    if (auto* old = dynamic_cast<Ref*>(_delegate)) old->release();
    _delegate = delegate;
}

void TSBAnimationManager::addDocumentNode(DocumentNodes& list, Node* node)
{
    if (node == nullptr) return;
    // The root is listed without a reference. The flag is stored with the entry so that the
    // release matches what was done here, even if _rootNode has changed since. For this to work
    // the root must be set before nodes are added.
    const bool held = node != _rootNode;
    if (held) node->retain();
    list.emplace_back(node, held);
}

void TSBAnimationManager::releaseDocumentNodes(DocumentNodes& list)
{
    for (auto& entry : list) {
        if (entry.second) entry.first->release();
    }
    list.clear();
}

// Hands out a new list without the reference flags, in the order the nodes were added; changing it
// does not affect the manager.
Vector<Node*> TSBAnimationManager::documentNodes(const DocumentNodes& list)
{
    Vector<Node*> nodes;
    for (const auto& entry : list) nodes.pushBack(entry.first);
    return nodes;
}

void TSBAnimationManager::addDocumentOutletNode(Node* node) { addDocumentNode(_documentOutletNodes, node); }

void TSBAnimationManager::addDocumentCallbackNode(Node* node) { addDocumentNode(_documentCallbackNodes, node); }

// The key has the form actionForCallbackChannel() builds, the kind, a colon and the name, such as
// "1:start". A null function removes the entry.
void TSBAnimationManager::setCallFuncForLuaCallbackNamed(CallFunc* callFunc, const std::string& key)
{
    if (callFunc == nullptr) {
        _keyframeCallFuncs.erase(key);
        return;
    }
    _keyframeCallFuncs.insert(key, callFunc);
}

void TSBAnimationManager::setBaseValue(const Value& value, Node* node, const std::string& propertyName)
{
    _baseValues[node][propertyName] = value;
}

// Looks up with find, so asking about an unknown node or property adds no empty entry; both cases
// give Value::Null. Otherwise the reference points into the map and is good only while that entry
// stays.
const Value& TSBAnimationManager::getBaseValue(Node* node, const std::string& propertyName) const
{
    auto byNode = _baseValues.find(node);
    if (byNode == _baseValues.end()) return Value::Null;
    auto it = byNode->second.find(propertyName);
    return it == byNode->second.end() ? Value::Null : it->second;
}

void TSBAnimationManager::setObject(Ref* object, Node* node, const std::string& propertyName)
{
    // Null removes the property's object and leaves the node's other objects in place.
    if (object == nullptr) {
        auto byNode = _objects.find(node);
        if (byNode != _objects.end()) byNode->second.erase(propertyName);
        return;
    }
    _objects[node].insert(propertyName, object);
}

Ref* TSBAnimationManager::findObject(Node* node, const std::string& propertyName) const
{
    auto byNode = _objects.find(node);
    return byNode == _objects.end() ? nullptr : byNode->second.at(propertyName);
}

void TSBAnimationManager::moveAnimationsFromNode(Node* fromNode, Node* toNode)
{
    auto base = _baseValues.find(fromNode);
    if (base != _baseValues.end()) {
        // The entry is taken out before the new key is inserted, because inserting may invalidate
        // the iterator. It also makes moving a node onto itself harmless. Data already held for
        // toNode is replaced, but only in the maps where fromNode has an entry.
        auto moved = std::move(base->second);
        _baseValues.erase(base);
        _baseValues[toNode] = std::move(moved);
    }
    auto objects = _objects.find(fromNode);
    if (objects != _objects.end()) {
        auto moved = std::move(objects->second);
        _objects.erase(objects);
        _objects[toNode] = std::move(moved);
    }
    auto tracks = _nodeSequences.find(fromNode);
    if (tracks != _nodeSequences.end()) {
        auto moved = std::move(tracks->second);
        _nodeSequences.erase(tracks);
        _nodeSequences[toNode] = std::move(moved);
    }
}

// Drops everything tied to the node graph while the sequences themselves stay. With no root, later
// runs only log, and with no running sequence a completion step that still fires returns at once.
void TSBAnimationManager::forgetNodes()
{
    _nodeSequences.clear();
    _baseValues.clear();
    _objects.clear();
    releaseDocumentNodes(_documentOutletNodes);
    releaseDocumentNodes(_documentCallbackNodes);
    _rootNode = nullptr;
    _runningSequence = nullptr;
}

TSBSequence* TSBAnimationManager::findSequence(int id) const
{
    for (TSBSequence* sequence : _sequences) {
        if (sequence->getSequenceId() == id) return sequence;
    }
    return nullptr;
}

// Returns -1 for an unknown name, the same number that marks "no chained sequence", so no real
// sequence can use it as its id. With duplicate names the first one wins.
int TSBAnimationManager::getSequenceId(const std::string& name) const
{
    for (TSBSequence* sequence : _sequences) {
        if (sequence->getName() == name) return sequence->getSequenceId();
    }
    return -1;
}

// An unknown name gives 0, which looks the same as an empty sequence.
float TSBAnimationManager::getSequenceDuration(const std::string& name) const
{
    int id = getSequenceId(name);
    TSBSequence* sequence = id == -1 ? nullptr : findSequence(id);
    return sequence != nullptr ? sequence->getDuration() : 0.0f;
}

void TSBAnimationManager::runAnimationsForSequenceNamed(const std::string& name)
{
    // A tween of 0 sets the starting values at once instead of easing into them.
    runAnimationsForSequenceNamedTweenDuration(name, 0);
}

void TSBAnimationManager::runAnimationsForSequenceNamedTweenDuration(const std::string& name, float tween)
{
    int id = getSequenceId(name);
    if (id == -1) {
        log("TSBAnimationManager: no sequence named '%s'", name.c_str());
        return;
    }
    runAnimationsForSequenceIdTweenDuration(id, tween);
}

// Null when nothing runs, which includes the time after a sequence has completed without a
// successor.
const char* TSBAnimationManager::getRunningSequenceName() const
{
    return _runningSequence != nullptr ? _runningSequence->getName().c_str() : nullptr;
}

void TSBAnimationManager::runAnimationsForSequenceIdTweenDuration(int id, float tween)
{
    // Without the sequence there is no duration for the completion step: do nothing.
    TSBSequence* sequence = findSequence(id);
    if (sequence == nullptr) {
        log("TSBAnimationManager: no sequence with id %d", id);
        return;
    }
    if (_rootNode == nullptr) {
        log("TSBAnimationManager: no root node to run sequence %d on", id);
        return;
    }
    // Both checks come first, so a wrong id leaves the current animation running. Stopping the
    // root's actions also cancels the previous run's completion step, callbacks and sounds: a
    // sequence that is replaced never reports completion.
    _rootNode->stopAllActions();

    // Only nodes with an entry in _nodeSequences are visited. The entry need not hold tracks for
    // this id; such a node is just put back to its base values.
    for (auto& entry : _nodeSequences) {
        Node* node = entry.first;
        node->stopAllActions();
        // Names of the properties this sequence drives. The two walks below skip them, or the base
        // values would overwrite the first keyframes.
        std::set<std::string> animated;
        auto tracks = entry.second.find(id);
        if (tracks != entry.second.end()) {
            for (auto& named : tracks->second) {
                animated.insert(named.first);
                TSBSequenceProperty* track = named.second;
                auto& keyframes = track->getKeyframes();
                if (!keyframes.empty()) {
                    // The property takes the first keyframe's value straight away, even when that
                    // keyframe lies later on the timeline. A track without keyframes falls back to
                    // the base value and object.
                    TSBKeyframe* first = keyframes.at(0);
                    applyPropertyValue(named.first, node, first->getValue(), first->getObject(), tween);
                } else {
                    applyPropertyValue(named.first, node, getBaseValue(node, named.first),
                                       findObject(node, named.first), tween);
                }
                runPropertyActions(node, track, tween);
            }
        }
        // Puts back what an earlier sequence may have changed: if that one faded the opacity and
        // this one has no opacity track, the node returns to its base opacity.
        auto base = _baseValues.find(node);
        if (base != _baseValues.end()) {
            // Copy: applying may not touch the map, but keep the walk independent of it.
            auto values = base->second;
            for (auto& value : values) {
                if (animated.count(value.first) == 0) applyPropertyValue(value.first, node, value.second, nullptr, tween);
            }
        }
        auto objects = _objects.find(node);
        if (objects != _objects.end()) {
            auto held = objects->second;
            for (auto& object : held) {
                if (animated.count(object.first) == 0) applyPropertyValue(object.first, node, Value::Null, object.second, tween);
            }
        }
    }

    // One reference is taken for the completion step, and the shared pointer gives it back when
    // the last copy of the lambda is gone, whether the step has run or was stopped.
    retain();
    std::shared_ptr<TSBAnimationManager> self(this, [](TSBAnimationManager* held) { held->release(); });
    // The tween comes before the timeline, so a 2 second sequence with a tween of 0.5 completes
    // after 2.5 seconds. The tracks are shifted by the same amount in runPropertyActions().
    auto* completion = Sequence::createWithTwoActions(DelayTime::create(sequence->getDuration() + tween),
                                                      CallFunc::create([self]() { self->onSequenceComplete(); }));
    _rootNode->runAction(completion);
    // The callback and sound channels count their times from the start of the run and are not
    // given the tween.
    if (sequence->getCallbackChannel() != nullptr) {
        if (Sequence* action = actionForCallbackChannel(sequence->getCallbackChannel())) _rootNode->runAction(action);
    }
    if (sequence->getSoundChannel() != nullptr) {
        if (Sequence* action = actionForSoundChannel(sequence->getSoundChannel())) _rootNode->runAction(action);
    }
    _runningSequence = sequence;
}

// Keyframes supply only x and y. How they are to be read comes from the third element of the
// node's base position, so one type holds for all its keyframes; without that element it is 0.
Vec2 TSBAnimationManager::convertedPosition(Node* node, float x, float y) const
{
    const Value& base = getBaseValue(node, "position");
    int type = 0;
    if (base.getType() == Value::Type::VECTOR && base.asValueVector().size() > 2) type = base.asValueVector()[2].asInt();
    return convertPosition(Vec2(x, y), type, getContainerSize(node->getParent()));
}

float TSBAnimationManager::scaleFactorFor(Node* node) const
{
    const Value& base = getBaseValue(node, "scale");
    int type = 0;
    if (base.getType() == Value::Type::VECTOR && base.asValueVector().size() > 2) type = base.asValueVector()[2].asInt();
    // With type 1 the keyframe scale is multiplied by the resolution scale, so 1.5 at a resolution
    // scale of 2 becomes 3. Any other type leaves it as it is.
    return type == 1 ? getResolutionScale() : 1.0f;
}

namespace {
// A keyframe value vector's element, or 0 when the value has fewer elements.
float tsbVectorElement(const Value& value, size_t index)
{
    if (value.getType() != Value::Type::VECTOR) return 0;
    const ValueVector& vector = value.asValueVector();
    return index < vector.size() ? vector[index].asFloat() : 0.0f;
}

Color3B tsbColorOf(const Value& value)
{
    // A value that is not a map gives black.
    if (value.getType() != Value::Type::MAP) return Color3B(0, 0, 0);
    const ValueMap& map = value.asValueMap();
    return Color3B(valueForKey(map, "r").asByte(), valueForKey(map, "g").asByte(), valueForKey(map, "b").asByte());
}
} // namespace

// Sets a property at once, or, with a tween, runs an action that gets there in that time. The
// names handled here and in createPropertyAction() must stay in step, since the same property
// passes through one or the other depending on the tween.
void TSBAnimationManager::applyPropertyValue(const std::string& name, Node* node, const Value& value, Ref* object,
                                             float tween)
{
    if (tween > 0) {
        auto* keyframe = TSBKeyframe::create();
        keyframe->setObject(object);
        keyframe->setValue(value);
        keyframe->setTime(tween);
        keyframe->setEasingType(1);
        // With no earlier keyframe the action's duration is the keyframe's time, which is the
        // tween. The action runs as created, without createEaseAction().
        if (ActionInterval* action = createPropertyAction(nullptr, keyframe, name, node)) node->runAction(action);
        return;
    }
    if (name == "position") {
        node->setPosition(convertedPosition(node, tsbVectorElement(value, 0), tsbVectorElement(value, 1)));
    } else if (name == "scale") {
        float factor = scaleFactorFor(node);
        node->setScaleX(tsbVectorElement(value, 0) * factor);
        node->setScaleY(tsbVectorElement(value, 1) * factor);
    } else if (name == "skew") {
        node->setSkewX(tsbVectorElement(value, 0));
        node->setSkewY(tsbVectorElement(value, 1));
    } else if (name == "rotation") {
        node->setRotation(value.asFloat());
    } else if (name == "rotationX") {
        node->setRotationSkewX(value.asFloat());
    } else if (name == "rotationY") {
        node->setRotationSkewY(value.asFloat());
    } else if (name == "opacity") {
        node->setOpacity(value.asByte());
    } else if (name == "displayFrame") {
        auto* sprite = dynamic_cast<Sprite*>(node);
        auto* frame = dynamic_cast<SpriteFrame*>(object);
        // Needs both a sprite and a sprite frame; with either missing, the node keeps what it
        // shows.
        if (sprite != nullptr && frame != nullptr) sprite->setSpriteFrame(frame);
    } else if (name == "color") {
        node->setColor(tsbColorOf(value));
    } else if (name == "visible") {
        node->setVisible(value.asBool());
    } else {
        log("unsupported property name is %s", name.c_str());
    }
}

ActionInterval* TSBAnimationManager::createPropertyAction(TSBKeyframe* k0, TSBKeyframe* k1, const std::string& name,
                                                          Node* node)
{
    float d = k1->getTime() - (k0 != nullptr ? k0->getTime() : 0.0f);
    const Value& value = k1->getValue();
    if (name == "rotationX") return TSBRotateXTo::create(d, value.asFloat());
    if (name == "rotationY") return TSBRotateYTo::create(d, value.asFloat());
    if (name == "rotation") return TSBRotateTo::create(d, value.asFloat());
    if (name == "opacity") return FadeTo::create(d, value.asByte());
    if (name == "color") return TintTo::create(d, tsbColorOf(value));
    if (name == "visible") {
        // Visibility and sprite frames cannot be interpolated. They wait out the whole stretch and
        // switch at the time of k1, so the old state holds until then.
        FiniteTimeAction* change = value.asBool() ? static_cast<FiniteTimeAction*>(Show::create())
                                                  : static_cast<FiniteTimeAction*>(Hide::create());
        return Sequence::createWithTwoActions(DelayTime::create(d), change);
    }
    if (name == "displayFrame") {
        return Sequence::createWithTwoActions(DelayTime::create(d),
                                              TSBSetSpriteFrame::create(dynamic_cast<SpriteFrame*>(k1->getObject())));
    }
    if (name == "position") {
        // Converted once, with the parent's size at this moment; a parent resized during the run
        // does not move the goal.
        return MoveTo::create(d, convertedPosition(node, tsbVectorElement(value, 0), tsbVectorElement(value, 1)));
    }
    if (name == "scale") {
        float factor = scaleFactorFor(node);
        return ScaleTo::create(d, tsbVectorElement(value, 0) * factor, tsbVectorElement(value, 1) * factor);
    }
    if (name == "skew") return SkewTo::create(d, tsbVectorElement(value, 0), tsbVectorElement(value, 1));
    log("TSBReader: Failed to create animation for property: %s", name.c_str());
    return nullptr;
}

ActionInterval* TSBAnimationManager::createEaseAction(ActionInterval* action, int type, float option)
{
    // A sequence here is a delay followed by a switch, as built for "visible" and "displayFrame".
    // Easing would distort the delay, and type 0 would make the switch happen at the start of the
    // stretch, so it is returned unchanged.
    if (action == nullptr || dynamic_cast<Sequence*>(action) != nullptr) return action;
    // Through unsigned, a negative type also lands in the default case, where the action is kept
    // without easing. The option matters only for types 2 to 7.
    switch (static_cast<unsigned>(type)) {
    case 0: return TSBEaseInstant::create(action);
    case 1: return action;
    case 2: return EaseIn::create(action, option);
    case 3: return EaseOut::create(action, option);
    case 4: return EaseInOut::create(action, option);
    case 5: return EaseElasticIn::create(action, option);
    case 6: return EaseElasticOut::create(action, option);
    case 7: return EaseElasticInOut::create(action, option);
    case 8: return EaseBounceIn::create(action);
    case 9: return EaseBounceOut::create(action);
    case 10: return EaseBounceInOut::create(action);
    case 11: return EaseBackIn::create(action);
    case 12: return EaseBackOut::create(action);
    case 13: return EaseBackInOut::create(action);
    default:
        log("TSBReader: Unknown easing type %d", type);
        return action;
    }
}

void TSBAnimationManager::runPropertyActions(Node* node, TSBSequenceProperty* track, float tween)
{
    auto& keyframes = track->getKeyframes();
    // A single keyframe has nothing to move towards, and its value has already been applied by the
    // caller.
    if (keyframes.size() < 2) return;
    Vector<FiniteTimeAction*> actions;
    // Waits for the tween and for the first keyframe. With keyframes at 0.5 and 1.5 and a tween of
    // 0.25, that is a delay of 0.75 followed by a 1 second stretch.
    float firstDelay = keyframes.at(0)->getTime() + tween;
    if (firstDelay > 0) actions.pushBack(DelayTime::create(firstDelay));
    for (ssize_t i = 0; i + 1 < keyframes.size(); ++i) {
        TSBKeyframe* k0 = keyframes.at(i);
        TSBKeyframe* k1 = keyframes.at(i + 1);
        if (ActionInterval* segment = createPropertyAction(k0, k1, track->getName(), node)) {
            // The easing belongs to the keyframe where the stretch begins; that of the last
            // keyframe is not used.
            if (ActionInterval* eased = createEaseAction(segment, k0->getEasingType(), k0->getEasingOption())) {
                actions.pushBack(eased);
            }
        }
    }
    if (actions.empty()) return;
    if (Sequence* sequence = Sequence::create(actions)) node->runAction(sequence);
}

// Turns the channel into delays and calls. Each delay is the gap to the previous keyframe, so
// times are expected to ascend: 0.5, 0.5 and 2.0 give a delay of 0.5, two calls, then a delay of
// 1.5. Returns null when there is nothing to run.
Sequence* TSBAnimationManager::actionForCallbackChannel(TSBSequenceProperty* channel)
{
    // No channel has no keyframes.
    if (channel == nullptr) return nullptr;
    Vector<FiniteTimeAction*> actions;
    float last = 0;
    for (TSBKeyframe* keyframe : channel->getKeyframes()) {
        float gap = keyframe->getTime() - last;
        last = keyframe->getTime();
        // Added before the keyframe's content is checked, so one that is skipped below still keeps
        // the later calls on time.
        if (gap > 0) actions.pushBack(DelayTime::create(gap));
        const Value& value = keyframe->getValue();
        if (value.getType() != Value::Type::VECTOR || value.asValueVector().size() < 2) continue;
        std::string name = value.asValueVector()[0].asString();
        int kind = value.asValueVector()[1].asInt();
        if (_scriptControlled) {
            std::string key = std::to_string(kind) + ":" + name;
            if (CallFunc* callFunc = _keyframeCallFuncs.at(key)) {
                // A copy for every keyframe: the same name may occur several times in the channel,
                // and the registered function stays unused for the next run.
                if (CallFunc* copy = callFunc->clone()) actions.pushBack(copy);
            }
            continue;
        }
        // Kind 1 calls the root node and kind 2 the owner; any other kind has no target and is
        // skipped.
        Ref* target = kind == 1 ? static_cast<Ref*>(_rootNode) : kind == 2 ? _owner : nullptr;
        if (target == nullptr || name.empty()) continue;
        // The target itself translates the name into a member function. One that cannot, or does
        // not know the name, is passed over without a message.
        auto* resolver = dynamic_cast<TSBSelectorResolver*>(target);
        if (resolver == nullptr) continue;
        TSBCallFuncHandler handler = resolver->resolveCallFuncSelector(target, name.c_str());
        if (handler == nullptr) continue;
        // Every copy of the function shares one holder that keeps the target alive.
        std::shared_ptr<Ref> holder(target, [](Ref* held) { held->release(); });
        target->retain();
        actions.pushBack(CallFuncN::create([holder, handler](Node* sender) { (holder.get()->*handler)(sender); }));
    }
    return actions.empty() ? nullptr : Sequence::create(actions);
}

// Laid out like the callback channel, with gaps as delays. A keyframe needs four fields, the file,
// pitch, pan and gain; one with fewer adds only its delay.
Sequence* TSBAnimationManager::actionForSoundChannel(TSBSequenceProperty* channel)
{
    if (channel == nullptr) return nullptr;
    Vector<FiniteTimeAction*> actions;
    float last = 0;
    for (TSBKeyframe* keyframe : channel->getKeyframes()) {
        float gap = keyframe->getTime() - last;
        last = keyframe->getTime();
        if (gap > 0) actions.pushBack(DelayTime::create(gap));
        const Value& value = keyframe->getValue();
        if (value.getType() != Value::Type::VECTOR || value.asValueVector().size() < 4) continue;
        const ValueVector& fields = value.asValueVector();
        // Through text and back, as the editor's player did.
        float pitch = std::strtof(fields[1].asString().c_str(), nullptr);
        float pan = std::strtof(fields[2].asString().c_str(), nullptr);
        float gain = std::strtof(fields[3].asString().c_str(), nullptr);
        actions.pushBack(TSBSoundEffect::create(fields[0].asString(), pitch, pan, gain));
    }
    return actions.empty() ? nullptr : Sequence::create(actions);
}

// Called by the completion step on the root. The name and the chained id are copied first, because
// the calls below can start another sequence or change the manager.
void TSBAnimationManager::onSequenceComplete()
{
    if (_runningSequence == nullptr) return;
    std::string name = _runningSequence->getName();
    int next = _runningSequence->getChainedSequenceId();
    // Cleared before the next run, so that if the chained sequence cannot start, no finished one
    // is still reported as running.
    _runningSequence = nullptr;
    _lastCompletedSequenceName = name;
    // Keep this manager alive while the delegate may drop the graph, and the delegate while it
    // may let go of itself (setDelegate with another).
    const RefHold<TSBAnimationManager> hold(this);
    // The chained sequence starts before the delegate is told. The delegate therefore already sees
    // it as the running one and can replace it by starting another. A sequence chained to its own
    // id repeats.
    if (next != -1) runAnimationsForSequenceIdTweenDuration(next, 0);
    // The delegate is read only now, after the chained run, and kept in a local because the call
    // may change the member.
    if (TSBAnimationManagerDelegate* delegate = _delegate) {
        const RefHold<Ref> holdDelegate(dynamic_cast<Ref*>(delegate));
        delegate->sequenceCompleted(name.c_str());
    }
}

} // namespace scenebuilder
} // namespace tessera
