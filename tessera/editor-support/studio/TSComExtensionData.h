#pragma once
#include <string>

#include "tessera/scene2d/TSComponent.h"

namespace studio {

namespace timeline {
class ActionTimelineData;
}

// What the editor attaches to a node beyond its properties: a custom property text, and the
// action tag that ties the node to its timelines (read when a timeline action starts).
class ComExtensionData : public tessera::Component {
public:
    // The component's name, under which nodes find it.
    static const std::string ComponentName;

    static ComExtensionData* create();
    // The creator registered with the object factory under "ComExtensionData".
    static tessera::Ref* createInstance();

    ComExtensionData();
    ~ComExtensionData() override;
    bool init() override;
    void onEnter() override {}
    void onExit() override { onRemove(); }
    void onAdd() override {}
    void onRemove() override {}

    virtual void setCustomProperty(const std::string& property) { _customProperty = property; }
    virtual std::string getCustomProperty() const { return _customProperty; }
    virtual void setActionTag(int actionTag);
    virtual int getActionTag() const;

protected:
    std::string _customProperty;
    timeline::ActionTimelineData* _timelineData = nullptr; // retained
};

} // namespace studio
