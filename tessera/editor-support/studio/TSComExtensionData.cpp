/*
 * Stores an action tag for a node inside a timeline data object that the component owns. The
 * constructor only sets the name; init makes the data, and the tag methods work on it from then
 * on. Code that constructs the component itself must therefore call init before setting a tag.
 */
#include "tessera/editor-support/studio/TSComExtensionData.h"

#include "tessera/core/TSLog.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/timeline/TSActionTimeline.h"

namespace studio {

const std::string ComExtensionData::ComponentName = "ComExtensionData";

namespace {
// Readers make the component by its class name.
const tessera::ObjectFactory::TypeEntry comExtensionDataTypeEntry("ComExtensionData",
                                                                  &ComExtensionData::createInstance);
} // namespace

ComExtensionData* ComExtensionData::create()
{
    auto* component = new ComExtensionData();
    if (!component->init()) {
        delete component;
        return nullptr;
    }
    return tessera::autoreleased(component);
}

tessera::Ref* ComExtensionData::createInstance() { return create(); }

ComExtensionData::ComExtensionData() { _name = ComponentName; }

ComExtensionData::~ComExtensionData()
{
    if (_timelineData != nullptr) _timelineData->release();
}

bool ComExtensionData::init()
{
    // A repeated init drops the old data first, so nothing leaks, but a tag set earlier is lost.
    if (_timelineData != nullptr) _timelineData->release();
    _timelineData = timeline::ActionTimelineData::create(0);
    // This reference is balanced by the release in the destructor or in the next init.
    _timelineData->retain();
    return true;
}

// The tag lives in the timeline data init makes: a component made by new() has none yet.
void ComExtensionData::setActionTag(int actionTag)
{
    if (_timelineData == nullptr) {
        tessera::log("ComExtensionData: not initialised (made by new without init): action tag %d ignored", actionTag);
        return;
    }
    _timelineData->setActionTag(actionTag);
}

int ComExtensionData::getActionTag() const { return _timelineData != nullptr ? _timelineData->getActionTag() : 0; }

} // namespace studio
