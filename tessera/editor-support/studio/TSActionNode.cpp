/*
 * Animates one widget through lists of key frames, one list per animated property. The readers
 * take the frames from JSON or binary data and bind the widget that carries the action tag.
 * setUnitTime or buildActions then makes a sequence from each list and joins the sequences in one
 * spawn, which play runs on the target; updateToTime instead sets the target to a given moment
 * without running anything. Frames added after a build stay out of play until the next build, and
 * each list has to be in ascending frame order.
 */
#include "tessera/editor-support/studio/TSActionNode.h"

#include <cstdlib>
#include <cstring>

#include "tessera/actions/TSActionInterval.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSUtils.h"
#include "tessera/editor-support/studio/TSBinLoader.h"
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/ui/TSLayout.h"
#include "tessera/ui/TSUIHelper.h"
#include "tessera/ui/TSWidget.h"

namespace studio {

namespace {
tessera::ui::Widget* actionNodeWidget(tessera::Ref* root, int tag)
{
    auto* widget = dynamic_cast<tessera::ui::Widget*>(root);
    return widget != nullptr ? tessera::ui::Helper::seekActionWidgetByActionTag(widget, tag) : nullptr;
}

// Sets the parts that all kinds share; the caller adds the value and puts the frame in a list,
// which keeps it after the autorelease.
template <class Frame>
Frame* actionNodeFrame(int index, int easing, const std::vector<float>& parameters)
{
    Frame* frame = Frame::create();
    frame->setFrameIndex(index);
    frame->setEasingType(easing);
    frame->setEasingParameter(parameters);
    return frame;
}
} // namespace

ActionNode::ActionNode() = default;

// Gives back the references taken by buildActions, play and setTarget.
ActionNode::~ActionNode()
{
    if (_actionSpawn != nullptr) _actionSpawn->release();
    if (_action != nullptr) _action->release();
    if (_target != nullptr) _target->release();
    for (auto& list : _frameLists) list.clear();
}

// Retains the new target before releasing the old one, so setting the same target again cannot
// free it in between. Null just clears the target.
void ActionNode::setTarget(tessera::Ref* target)
{
    if (target != nullptr) target->retain();
    if (_target != nullptr) _target->release();
    _target = target;
}

tessera::Node* ActionNode::getTargetNode() { return dynamic_cast<tessera::Node*>(_target); }

// Unit time is the length of one frame index step. Durations are fixed when the actions are built,
// so a new value needs a rebuild.
void ActionNode::setUnitTime(float unitTime)
{
    _unitTime = unitTime;
    buildActions();
}

// An index equal to the list size appends; a larger or negative one is logged and ignored. The
// caller has to pick a place that keeps the frame indices ascending.
void ActionNode::insertFrame(int index, ActionFrame* frame)
{
    if (frame == nullptr || frame->getFrameType() < 0 || frame->getFrameType() >= kFrameListCount) return;
    tessera::Vector<ActionFrame*>& list = _frameLists[frame->getFrameType()];
    if (index < 0 || index > list.size()) {
        tessera::log("ActionNode: cannot insert a frame at %d of %zd", index, list.size());
        return;
    }
    list.insert(index, frame);
}

void ActionNode::addFrame(ActionFrame* frame)
{
    if (frame == nullptr || frame->getFrameType() < 0 || frame->getFrameType() >= kFrameListCount) return;
    _frameLists[frame->getFrameType()].pushBack(frame);
}

void ActionNode::deleteFrame(ActionFrame* frame)
{
    if (frame == nullptr || frame->getFrameType() < 0 || frame->getFrameType() >= kFrameListCount) return;
    _frameLists[frame->getFrameType()].eraseObject(frame);
}

// Looks only at the front of each list, which is its earliest frame when the list is in order.
// Lists starting at 5 and 12 give 5; with no frames the result is 0, not the starting value 99999.
int ActionNode::firstFrameIndex() const
{
    int first = 99999;
    bool any = false;
    for (const auto& list : _frameLists) {
        if (list.empty()) continue;
        any = true;
        first = std::min(first, list.front()->getFrameIndex());
    }
    return any ? first : 0;
}

// The back of each list is its latest frame: lists ending at 20 and 35 give 35, and no frames give
// 0.
int ActionNode::lastFrameIndex() const
{
    int last = 0;
    for (const auto& list : _frameLists)
        if (!list.empty()) last = std::max(last, list.back()->getFrameIndex());
    return last;
}

// An element adds one frame to the list of each property it holds, all with the same index and
// easing, so a property can skip key frames that others have. The tag is read first because the
// position offset depends on the widget it finds.
void ActionNode::initWithDictionary(const rapidjson::Value& value, tessera::Ref* root)
{
    if (dynamic_cast<tessera::ui::Widget*>(root) == nullptr) return;
    JsonDictionaryHelper* helper = JsonDictionaryHelper::getInstance();
    setActionTag(helper->getIntValue(value, "ActionTag"));
    tessera::ui::Widget* widget = actionNodeWidget(root, _actionTag);
    // False for layouts and when no widget has the tag. Otherwise positions get the parent's
    // anchor point added: (10, 20) with an anchor at (50, 30) points becomes (60, 50).
    const bool positionOffset = widget != nullptr && dynamic_cast<tessera::ui::Layout*>(widget) == nullptr;
    const int count = helper->getArrayCount(value, "actionframelist");
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& element = helper->getSubDictionary(value, "actionframelist", i);
        const int index = helper->getIntValue(element, "frameid");
        const int easing = helper->getIntValue(element, "tweenType");
        std::vector<float> parameters;
        const int parameterCount = helper->getArrayCount(element, "tweenParameter");
        for (int p = 0; p < parameterCount; ++p)
            parameters.push_back(helper->getFloatValueFromArray(element, "tweenParameter", p));
        if (helper->checkObjectExist(element, "positionx")) {
            tessera::Vec2 position(helper->getFloatValue(element, "positionx"), helper->getFloatValue(element, "positiony"));
            if (positionOffset && widget->getParent() != nullptr)
                position += widget->getParent()->getAnchorPointInPoints();
            auto* frame = actionNodeFrame<ActionMoveFrame>(index, easing, parameters);
            frame->setPosition(position);
            _frameLists[0].pushBack(frame);
        }
        if (helper->checkObjectExist(element, "scalex")) {
            auto* frame = actionNodeFrame<ActionScaleFrame>(index, easing, parameters);
            frame->setScaleX(helper->getFloatValue(element, "scalex"));
            frame->setScaleY(helper->getFloatValue(element, "scaley"));
            _frameLists[1].pushBack(frame);
        }
        if (helper->checkObjectExist(element, "rotation")) {
            auto* frame = actionNodeFrame<ActionRotationFrame>(index, easing, parameters);
            frame->setRotation(helper->getFloatValue(element, "rotation"));
            _frameLists[2].pushBack(frame);
        }
        if (helper->checkObjectExist(element, "opacity")) {
            auto* frame = actionNodeFrame<ActionFadeFrame>(index, easing, parameters);
            frame->setOpacity(helper->getIntValue(element, "opacity"));
            _frameLists[3].pushBack(frame);
        }
        if (helper->checkObjectExist(element, "colorr")) {
            auto* frame = actionNodeFrame<ActionTintFrame>(index, easing, parameters);
            frame->setColor(tessera::Color3B(static_cast<uint8_t>(helper->getIntValue(element, "colorr")),
                                             static_cast<uint8_t>(helper->getIntValue(element, "colorg")),
                                             static_cast<uint8_t>(helper->getIntValue(element, "colorb"))));
            _frameLists[4].pushBack(frame);
        }
    }
    bindTargetFromRoot(root);
}

// Opacity and colour go to the lists of the JSON reader (fade 3, tint 4), so both forms agree.
void ActionNode::initWithBinary(BinLoader* loader, stExpBinNode* node, tessera::Ref* root)
{
    const int count = node->getChildNum();
    stExpBinNode* members = node->getChildArray(loader);
    for (int i = 0; i < count; ++i) {
        const char* key = members[i].getName(loader);
        if (std::strcmp(key, "ActionTag") == 0) {
            setActionTag(std::atoi(members[i].getValue(loader)));
        } else if (std::strcmp(key, "actionframelist") == 0) {
            const int frames = members[i].getChildNum();
            stExpBinNode* elements = members[i].getChildArray(loader);
            for (int f = 0; f < frames; ++f) {
                // A colorb or colorg that has not been read by the time of colorr is still -1,
                // which the cast to uint8_t turns into 255.
                int index = 0, easing = 0, blue = -1, green = -1;
                float positionX = 0.f, scaleX = 0.f;
                std::vector<float> parameters;
                const int fields = elements[f].getChildNum();
                stExpBinNode* values = elements[f].getChildArray(loader);
                // Fields take effect in stored order. frameid, tweenType and tweenParameter have
                // to precede the values that use them, and a frame is made when the last key of
                // its group arrives: positiony after positionx, scaley after scalex, colorr after
                // colorb and colorg. Thus frameid 10, positionx 5, positiony 7 gives a move frame
                // with index 10 at (5, 7).
                for (int v = 0; v < fields; ++v) {
                    const char* name = values[v].getName(loader);
                    const char* text = values[v].getValue(loader);
                    const float number = static_cast<float>(tessera::utils::atof(text));
                    if (std::strcmp(name, "frameid") == 0) {
                        index = std::atoi(text);
                    } else if (std::strcmp(name, "tweenType") == 0) {
                        easing = std::atoi(text);
                    } else if (std::strcmp(name, "tweenParameter") == 0) {
                        const int n = values[v].getChildNum();
                        stExpBinNode* list = values[v].getChildArray(loader);
                        for (int p = 0; p < n; ++p)
                            parameters.push_back(static_cast<float>(tessera::utils::atof(list[p].getValue(loader))));
                    } else if (std::strcmp(name, "positionx") == 0) {
                        positionX = number;
                    } else if (std::strcmp(name, "positiony") == 0) {
                        auto* frame = actionNodeFrame<ActionMoveFrame>(index, easing, parameters);
                        frame->setPosition(tessera::Vec2(positionX, number));
                        _frameLists[0].pushBack(frame);
                    } else if (std::strcmp(name, "scalex") == 0) {
                        scaleX = number;
                    } else if (std::strcmp(name, "scaley") == 0) {
                        auto* frame = actionNodeFrame<ActionScaleFrame>(index, easing, parameters);
                        frame->setScaleX(scaleX);
                        frame->setScaleY(number);
                        _frameLists[1].pushBack(frame);
                    } else if (std::strcmp(name, "rotation") == 0) {
                        auto* frame = actionNodeFrame<ActionRotationFrame>(index, easing, parameters);
                        frame->setRotation(number);
                        _frameLists[2].pushBack(frame);
                    } else if (std::strcmp(name, "opacity") == 0) {
                        auto* frame = actionNodeFrame<ActionFadeFrame>(index, easing, parameters);
                        frame->setOpacity(std::atoi(text));
                        _frameLists[3].pushBack(frame);
                    } else if (std::strcmp(name, "colorb") == 0) {
                        blue = std::atoi(text);
                    } else if (std::strcmp(name, "colorg") == 0) {
                        green = std::atoi(text);
                    } else if (std::strcmp(name, "colorr") == 0) {
                        auto* frame = actionNodeFrame<ActionTintFrame>(index, easing, parameters);
                        frame->setColor(tessera::Color3B(static_cast<uint8_t>(std::atoi(text)), static_cast<uint8_t>(green),
                                                         static_cast<uint8_t>(blue)));
                        _frameLists[4].pushBack(frame);
                    }
                }
            }
        }
    }
    // Done after the loop, so the tag may stand before or after the frame list.
    bindTargetFromRoot(root);
}

// If no widget matches, an earlier target stays bound.
void ActionNode::bindTargetFromRoot(tessera::Ref* root)
{
    if (tessera::ui::Widget* widget = actionNodeWidget(root, _actionTag)) setTarget(widget);
}

// Each pair of neighbouring frames gives one action, so a list with a single frame adds nothing.
// Without a target it returns and leaves earlier actions as they were.
void ActionNode::buildActions()
{
    if (_target == nullptr) return;
    tessera::Vector<tessera::FiniteTimeAction*> sequences;
    for (const auto& list : _frameLists) {
        tessera::Vector<tessera::FiniteTimeAction*> actions;
        for (ssize_t i = 1; i < list.size(); ++i) {
            ActionFrame* previous = list.at(i - 1);
            ActionFrame* frame = list.at(i);
            // Frames 10 and 25 with a unit time of 0.1 give 1.5.
            const float duration = static_cast<float>(frame->getFrameIndex() - previous->getFrameIndex()) * _unitTime;
            if (tessera::ActionInterval* action = frame->getAction(duration)) actions.pushBack(action);
        }
        if (!actions.empty()) sequences.pushBack(tessera::Sequence::create(actions));
    }
    // The played action wraps the old spawn, so both go, even when there is nothing to take their
    // place.
    if (_action != nullptr) _action->release();
    _action = nullptr;
    if (_actionSpawn != nullptr) _actionSpawn->release();
    _actionSpawn = nullptr;
    if (sequences.empty()) return;
    _actionSpawn = tessera::Spawn::create(sequences);
    _actionSpawn->retain();
}

// Wraps the spawn in a new sequence each time and keeps it, as stop and isDoneOnce need a handle
// on what is running. Does nothing until a target is bound and actions are built.
void ActionNode::play()
{
    if (_target == nullptr || _actionSpawn == nullptr) return;
    tessera::Sequence* action = tessera::Sequence::create(_actionSpawn, nullptr);
    action->retain();
    if (_action != nullptr) _action->release();
    _action = action;
    runOnTarget();
}

void ActionNode::runOnTarget()
{
    if (tessera::Node* node = getTargetNode()) node->runAction(_action);
}

void ActionNode::stop()
{
    tessera::Node* node = getTargetNode();
    if (node != nullptr && _action != nullptr) node->stopAction(_action);
}

// Also counts as done when nothing was played since the last build.
bool ActionNode::isDoneOnce() { return _action == nullptr || _action->isDone(); }

// Handles each list by itself and applies the first frame at or after the time, blending from the
// frame before it where there is one. A list whose last frame lies before the time changes
// nothing.
bool ActionNode::updateToTime(float time)
{
    bool result = false;
    for (const auto& list : _frameLists) {
        if (list.empty()) continue;
        for (ssize_t i = 0; i < list.size(); ++i) {
            ActionFrame* frame = list.at(i);
            const float at = static_cast<float>(frame->getFrameIndex()) * _unitTime;
            if (at == time) {
                applyFrameEasing(1.f, 1.f, nullptr, frame);
                result = true;
                break;
            }
            if (at > time) {
                if (i == 0) {
                    applyFrameEasing(1.f, 1.f, nullptr, frame);
                    result = false;
                } else {
                    ActionFrame* source = list.at(i - 1);
                    const float sourceAt = static_cast<float>(source->getFrameIndex()) * _unitTime;
                    const float duration = static_cast<float>(frame->getFrameIndex() - source->getFrameIndex()) * _unitTime;
                    // Puts the target at the source value first, since a rotation built from a
                    // source turns by a difference from where the node stands. Take rotation 30 at
                    // frame 10 and 70 at frame 20, unit time 0.1 and time 1.25: the node is set to
                    // 30, then turned by 0.25 of 40, which gives 40 without an ease.
                    applyFrameEasing(duration, 1.f, nullptr, source);
                    // The loop passed the source because its time is below the given one, so the
                    // duration is above 0 and the fraction lies between 0 and 1.
                    applyFrameEasing(duration, (time - sourceAt) / duration, source, frame);
                    result = true;
                }
                break;
            }
        }
    }
    return result;
}

// Drives a short-lived action by hand instead of passing it to runAction. startWithTarget has to
// come before update, because that is where an action takes its target and starting values; an
// ease then reshapes the fraction inside update.
void ActionNode::applyFrameEasing(float duration, float fraction, ActionFrame* source, ActionFrame* destination)
{
    tessera::ActionInterval* action = destination->getAction(duration, source);
    tessera::Node* node = getTargetNode();
    if (action == nullptr || node == nullptr) return;
    action->startWithTarget(node);
    action->update(fraction);
}

} // namespace studio
