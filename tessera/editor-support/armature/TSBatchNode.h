#pragma once
#include <memory>
#include <string>
#include <vector>

#include "tessera/renderer/TSGroupCommand.h"
#include "tessera/scene2d/TSNode.h"

namespace studio {

// A node that collects the render commands of its armature children into render groups: each
// run of consecutive armatures draws inside one group.
class BatchNode : public tessera::Node {
public:
    static BatchNode* create();
    BatchNode() = default;
    ~BatchNode() override;
    // Group commands made so far (the most runs of armatures one frame has needed).
    size_t getGroupCommandCount() const { return _groupCommands.size(); }
    BatchNode(const BatchNode&) = delete;
    BatchNode& operator=(const BatchNode&) = delete;

    bool init() override;
    using tessera::Node::addChild;
    void addChild(tessera::Node* child, int localZOrder, int tag) override;
    void addChild(tessera::Node* child, int localZOrder, const std::string& name) override;
    void removeChild(tessera::Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void visit(tessera::Renderer* renderer, const tessera::Mat4& parentTransform, uint32_t parentFlags) override;
    // Leaves the renderer's group stack as it found it.
    void draw(tessera::Renderer* renderer, const tessera::Mat4& transform, uint32_t flags) override;

protected:
    // An armature child names this batch node while it is its child, and no longer.
    void adoptArmature(tessera::Node* child);
    void letGoOfArmature(tessera::Node* child);

    // One group per run of armatures in a frame: a command queued twice in one frame would
    // draw one run's queue in both places. Made as the runs need them.
    std::vector<std::unique_ptr<tessera::GroupCommand>> _groupCommands;
};

} // namespace studio
