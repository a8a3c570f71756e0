#include "tessera/renderer/TSGroupCommand.h"

#include "tessera/core/TSEngineServices.h"
#include "tessera/renderer/TSRenderer.h"

namespace tessera {

GroupCommandManager::GroupCommandManager() { _groupMapping.max_load_factor(1.0f); }

GroupCommandManager::~GroupCommandManager() {}

int GroupCommandManager::getGroupID() {
    int groupID;
    if (!_unusedIDs.empty()) {
        // Most recently returned first, so a re-initialised group keeps its queue.
        groupID = _unusedIDs.back();
        _unusedIDs.pop_back();
    } else {
        groupID = EngineServices::getInstance()->getRenderer()->createRenderQueue();
    }
    _groupMapping[groupID] = true;
    return groupID;
}

void GroupCommandManager::releaseGroupID(int groupID) {
    _groupMapping[groupID] = false;
    _unusedIDs.push_back(groupID);
}

namespace {
GroupCommandManager* directorGroupManager() {
    return EngineServices::getInstance()->getRenderer()->getGroupCommandManager();
}
} // namespace

GroupCommand::GroupCommand() {
    _type = Type::GROUP_COMMAND;
    _renderQueueID = directorGroupManager()->getGroupID();
}

GroupCommand::~GroupCommand() { directorGroupManager()->releaseGroupID(_renderQueueID); }

void GroupCommand::init(float globalOrder) {
    _globalOrder = globalOrder;
    GroupCommandManager* manager = directorGroupManager();
    manager->releaseGroupID(_renderQueueID);
    _renderQueueID = manager->getGroupID();
}

} // namespace tessera
