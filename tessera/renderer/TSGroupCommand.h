#pragma once
#include <unordered_map>
#include <vector>

#include "tessera/core/TSRef.h"
#include "tessera/renderer/TSRenderCommand.h"

namespace tessera {

// The pool of render-queue ids that group commands stand for. Ids are never
// destroyed: a returned id goes back to the free list and is handed out again,
// most recently returned first.
class GroupCommandManager : public Ref {
public:
    GroupCommandManager();
    ~GroupCommandManager() override;

    // A free id, or a new queue of the director's renderer.
    int getGroupID();
    void releaseGroupID(int groupID);

protected:
    std::unordered_map<int, bool> _groupMapping;  // id -> in use
    std::vector<int> _unusedIDs;
};

// Stands in its parent queue for a queue of its own: commands added between
// Renderer::pushGroup(getRenderQueueID()) and popGroup() are drawn where it stands.
class GroupCommand : public RenderCommand {
public:
    GroupCommand();
    ~GroupCommand() override;

    void init(float globalOrder);
    int getRenderQueueID() const { return _renderQueueID; }

protected:
    int _renderQueueID;
    // The pool the id came from, held: a command that outlives its director (a node the
    // script kept past an end) gives its id back there, never to the next director's pool,
    // where the same number may stand for another live group.
    GroupCommandManager* _manager;
};

} // namespace tessera
