#pragma once
#include <rapidjson/document.h>
#include <string>

#include "tessera/core/TSRef.h"
#include "tessera/core/TSVector.h"
#include "tessera/editor-support/studio/TSActionNode.h"

namespace tessera {
class CallFunc;
class Scheduler;
} // namespace tessera

namespace studio {

// One named animation of an older UI file: its nodes play together, and an end check on the
// scheduler runs the end callback when all are done (a looping one then plays again).
class ActionObject : public tessera::Ref {
public:
    ActionObject();
    ~ActionObject() override;

    void setName(const char* name) { _name = name != nullptr ? name : ""; }
    const char* getName() const { return _name.c_str(); }
    void setLoop(bool loop) { _loop = loop; }
    bool getLoop() const { return _loop; }
    void setUnitTime(float time);
    float getUnitTime() const { return _unitTime; }
    void setCurrentTime(float time) { _currentTime = time; }
    float getCurrentTime() const { return _currentTime; }
    float getTotalTime() const { return _totalTime; }
    bool isPlaying() const { return _playing; }

    void initWithDictionary(const rapidjson::Value& value, tessera::Ref* root);
    void initWithBinary(BinLoader* loader, stExpBinNode* node, tessera::Ref* root);
    void addActionNode(ActionNode* node);
    void removeActionNode(ActionNode* node);
    void play();
    void play(tessera::CallFunc* callback);
    void pause();
    void stop();
    void updateToFrameByTime(float time);
    // The scheduled step: calls the end callback once every node is done. Ignored, with a log
    // line, inside a step of this animation (from its end callback).
    void simulationActionUpdate(float dt);

private:
    void computeTotalTime();

    tessera::Vector<ActionNode*> _actionNodes;
    std::string _name;
    bool _loop = false;
    bool _pause = false;
    bool _playing = false;
    float _unitTime = 0.1f;
    float _currentTime = 0.f;
    tessera::Scheduler* _scheduler;
    tessera::CallFunc* _callback = nullptr;
    unsigned int _runCount = 0; // bumped by play and stop: tells the end callback's own call
    float _totalTime = 0.f;
    bool _stepping = false; // inside simulationActionUpdate
};

} // namespace studio
