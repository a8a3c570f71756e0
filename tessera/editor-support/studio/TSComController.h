#pragma once
#include "tessera/editor-support/studio/TSInputDelegate.h"
#include "tessera/scene2d/TSComponent.h"

namespace studio {

// A game object's controller: schedules its owner's update when it enters or joins a node;
// subclasses override the input handlers they need.
class ComController : public tessera::Component, public InputDelegate {
public:
    static ComController* create();
    static tessera::Ref* createInstance();

    ~ComController() override;
    bool init() override;
    void update(float delta) override;
    void onEnter() override;
    void onExit() override;
    void onAdd() override;
    void onRemove() override;

protected:
    ComController();
};

} // namespace studio
