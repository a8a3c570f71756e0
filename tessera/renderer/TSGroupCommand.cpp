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
    // An id given back twice would be handed to two groups, and a group nested in its twin
    // would then hold its own queue.
    auto it = _groupMapping.find(groupID);
    if (it == _groupMapping.end() || !it->second) return;
    it->second = false;
    _unusedIDs.push_back(groupID);
}

namespace {
GroupCommandManager* directorGroupManager() {
    return EngineServices::getInstance()->getRenderer()->getGroupCommandManager();
}
} // namespace

GroupCommand::GroupCommand() : _manager(directorGroupManager()) {
    _type = Type::GROUP_COMMAND;
    _manager->retain();
    _renderQueueID = _manager->getGroupID();
}

GroupCommand::~GroupCommand() {
    _manager->releaseGroupID(_renderQueueID);
    _manager->release();
}

void GroupCommand::init(float globalOrder) {
    _globalOrder = globalOrder;
    _manager->releaseGroupID(_renderQueueID);
    // Ids come from the renderer that draws now.
    GroupCommandManager* current = directorGroupManager();
    if (current != _manager) {
        current->retain();
        _manager->release();
        _manager = current;
    }
    _renderQueueID = _manager->getGroupID();
}

} // namespace tessera
