/*
 * Runs a group of action nodes as one animation. Loading from JSON or from the binary tree fills
 * the node list, gives each node the shared unit time and derives the total length. play() resets
 * and starts the nodes and schedules simulationActionUpdate, which polls them until all are done,
 * runs the end callback, and then plays again or unschedules itself. _runCount links play, stop
 * and that step, so the step can tell whether the callback has already restarted or stopped the
 * animation.
 */
#include "tessera/editor-support/studio/TSActionObject.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tessera/actions/TSActionInstant.h"
#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/core/TSUtils.h"
#include "tessera/core/TSRefHold.h"
#include "tessera/core/TSStepGuard.h"
#include "tessera/editor-support/studio/TSBinLoader.h"
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"

namespace studio {

// The scheduler is retained because the destructor still has to call it.
ActionObject::ActionObject() : _scheduler(tessera::EngineServices::getInstance()->getScheduler()) { _scheduler->retain(); }

ActionObject::~ActionObject()
{
    _loop = false;
    // Comes before the release below, while the scheduler is still held; a step left scheduled
    // would run on a destroyed object.
    _scheduler->unscheduleAllForTarget(this);
    _actionNodes.clear();
    _scheduler->release();
    if (_callback != nullptr) _callback->release();
}

void ActionObject::setUnitTime(float time)
{
    _unitTime = time;
    for (ActionNode* node : _actionNodes) node->setUnitTime(_unitTime);
}

void ActionObject::computeTotalTime()
{
    // Only the widest span counts: nodes with frames 0 to 10 and 5 to 25 span 10 and 20, so a unit
    // time of 0.1 gives a total of 2. Without nodes the total is 0.
    int longest = 0;
    for (ActionNode* node : _actionNodes) longest = std::max(longest, node->lastFrameIndex() - node->firstFrameIndex());
    _totalTime = static_cast<float>(longest) * _unitTime;
}

void ActionObject::initWithDictionary(const rapidjson::Value& value, tessera::Ref* root)
{
    JsonDictionaryHelper* helper = JsonDictionaryHelper::getInstance();
    setName(helper->getStringValue(value, "name"));
    setLoop(helper->getBooleanValue(value, "loop"));
    setUnitTime(helper->getFloatValue(value, "unittime"));
    const int count = helper->getArrayCount(value, "actionnodelist");
    for (int i = 0; i < count; ++i) {
        auto* node = tessera::autoreleased(new ActionNode());
        node->initWithDictionary(helper->getSubDictionary(value, "actionnodelist", i), root);
        node->setUnitTime(_unitTime);
        _actionNodes.pushBack(node);
    }
    computeTotalTime();
}

void ActionObject::initWithBinary(BinLoader* loader, stExpBinNode* node, tessera::Ref* root)
{
    const int count = node->getChildNum();
    stExpBinNode* members = node->getChildArray(loader);
    // Members may come in any order, so the list is only remembered here and read after the loop,
    // when _unitTime has its final value.
    stExpBinNode* nodeList = nullptr;
    for (int i = 0; i < count; ++i) {
        const char* key = members[i].getName(loader);
        if (std::strcmp(key, "name") == 0)
            setName(members[i].getValue(loader));
        else if (std::strcmp(key, "loop") == 0)
            setLoop(std::atoi(members[i].getValue(loader)) == 1);
        else if (std::strcmp(key, "unittime") == 0)
            setUnitTime(static_cast<float>(tessera::utils::atof(members[i].getValue(loader))));
        else if (std::strcmp(key, "actionnodelist") == 0)
            nodeList = &members[i];
    }
    if (nodeList != nullptr) {
        const int nodes = nodeList->getChildNum();
        stExpBinNode* elements = nodeList->getChildArray(loader);
        for (int i = 0; i < nodes; ++i) {
            auto* actionNode = tessera::autoreleased(new ActionNode());
            actionNode->initWithBinary(loader, &elements[i], root);
            actionNode->setUnitTime(_unitTime);
            _actionNodes.pushBack(actionNode);
        }
    }
    computeTotalTime();
}

void ActionObject::addActionNode(ActionNode* node)
{
    if (node == nullptr) return;
    _actionNodes.pushBack(node);
    node->setUnitTime(_unitTime);
}

void ActionObject::removeActionNode(ActionNode* node)
{
    if (node == nullptr) return;
    _actionNodes.eraseObject(node);
}

void ActionObject::play()
{
    // Ends an earlier run first, so its scheduled step is gone before the nodes return to time 0
    // and start again.
    stop();
    updateToFrameByTime(0.f);
    for (ActionNode* node : _actionNodes) node->play();
    _playing = true;
    ++_runCount;
    _scheduler->schedule(TS_SCHEDULE_SELECTOR(ActionObject::simulationActionUpdate), this, 0.f, false);
}

void ActionObject::play(tessera::CallFunc* callback)
{
    play();
    // The new callback is retained before the old one is released, so passing the one already held
    // cannot destroy it. Null leaves the animation without an end callback.
    if (callback != nullptr) callback->retain();
    if (_callback != nullptr) _callback->release();
    _callback = callback;
}

void ActionObject::pause()
{
    _pause = true;
    _playing = false;
}

void ActionObject::stop()
{
    for (ActionNode* node : _actionNodes) node->stop();
    _playing = false;
    _scheduler->unschedule(TS_SCHEDULE_SELECTOR(ActionObject::simulationActionUpdate), this);
    _pause = false;
    ++_runCount;
}

void ActionObject::updateToFrameByTime(float time)
{
    _currentTime = time;
    for (ActionNode* node : _actionNodes) node->updateToTime(time);
}

void ActionObject::simulationActionUpdate(float)
{
    // With no nodes this check passes at once, and the first step ends the run.
    for (ActionNode* node : _actionNodes)
        if (!node->isDoneOnce()) return;
    // The callback may release this animation, play it again with another callback (which
    // releases the one running) or stop it: what it asked for stands. One that steps it again
    // would find every node still done and call itself.
    const tessera::StepGuard step(this, _stepping, "ActionObject: simulationActionUpdate");
    if (!step.entered()) return;
    // Taken before the callback runs. If it is 2 and the callback calls play(), the inner stop()
    // and play() itself raise it to 4, and the mismatch below leaves the new run alone.
    const unsigned int run = _runCount;
    if (_callback != nullptr) {
        const tessera::RefHold<tessera::CallFunc> callback(_callback);
        callback->execute();
    }
    if (run != _runCount) return;
    if (_loop) {
        play();
    } else {
        _playing = false;
        _scheduler->unschedule(TS_SCHEDULE_SELECTOR(ActionObject::simulationActionUpdate), this);
    }
}

} // namespace studio
