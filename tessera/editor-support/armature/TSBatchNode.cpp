/*
 * Draws its children in order, with a separate render group around each run of neighbouring
 * armatures. visit prepares the matrix and the child order, then hands over to draw, which takes
 * group commands from a pool that later frames use again. The add and remove overrides let the
 * base class act first and then read the child's parent to decide whether its link to this node is
 * set or cleared.
 */
#include "tessera/editor-support/armature/TSBatchNode.h"

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSRefHold.h"
#include "tessera/core/TSVector.h"
#include "tessera/editor-support/armature/TSArmature.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSGroupCommand.h"
#include "tessera/renderer/TSRenderer.h"

namespace studio {

BatchNode* BatchNode::create()
{
    auto* batch = new BatchNode();
    if (!batch->init()) {
        delete batch;
        return nullptr;
    }
    return tessera::autoreleased(batch);
}

BatchNode::~BatchNode()
{
    // A script may hold its armatures.
    for (tessera::Node* child : _children) {
        auto* armature = dynamic_cast<Armature*>(child);
        // The comparison spares an armature that names another batch node by now.
        if (armature != nullptr && armature->getBatchNode() == this) armature->setBatchNode(nullptr);
    }
}

bool BatchNode::init()
{
    const bool ok = tessera::Node::init();
    setGLProgramState(
        tessera::GLProgramState::getOrCreateWithGLProgramName(tessera::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return ok;
}

void BatchNode::adoptArmature(tessera::Node* child)
{
    auto* armature = dynamic_cast<Armature*>(child);
    // One addChild refused (or a handler took out again) is not this node's.
    if (armature == nullptr || armature->getParent() != this) return;
    armature->setBatchNode(this);
    // The first command is made here; draw adds more when a frame has more runs than the pool has
    // commands.
    if (_groupCommands.empty()) _groupCommands.emplace_back(new tessera::GroupCommand());
}

void BatchNode::letGoOfArmature(tessera::Node* child)
{
    auto* armature = dynamic_cast<Armature*>(child);
    // An armature that still has this node as its parent after the base call keeps its link.
    if (armature != nullptr && armature->getParent() != this && armature->getBatchNode() == this) {
        armature->setBatchNode(nullptr);
    }
}

void BatchNode::addChild(tessera::Node* child, int localZOrder, int tag)
{
    // The child's enter handler may let go of it.
    const tessera::RefHold<tessera::Node> held(child);
    tessera::Node::addChild(child, localZOrder, tag);
    adoptArmature(child);
}

void BatchNode::addChild(tessera::Node* child, int localZOrder, const std::string& name)
{
    const tessera::RefHold<tessera::Node> held(child);
    tessera::Node::addChild(child, localZOrder, name);
    adoptArmature(child);
}

void BatchNode::removeChild(tessera::Node* child, bool cleanup)
{
    // The removal may drop the last other reference, and letGoOfArmature still reads the child
    // afterwards.
    const tessera::RefHold<tessera::Node> held(child);
    tessera::Node::removeChild(child, cleanup);
    letGoOfArmature(child);
}

void BatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    // The base call empties _children, so this copy is what the loop below walks.
    const tessera::Vector<tessera::Node*> children = _children;
    tessera::Node::removeAllChildrenWithCleanup(cleanup);
    for (tessera::Node* child : children) letGoOfArmature(child);
}

void BatchNode::visit(tessera::Renderer* renderer, const tessera::Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible) return;
    // This comes before the camera check, so the flags are processed even when the visiting camera
    // skips the node.
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (!isVisitableByVisitingCamera()) return;
    _director->pushMatrix(tessera::MatrixStackType::MODELVIEW);
    _director->loadMatrix(tessera::MatrixStackType::MODELVIEW, _modelViewTransform);
    // draw finds the runs by walking _children, so the order must be settled first.
    sortAllChildren();
    draw(renderer, _modelViewTransform, flags);
    _director->popMatrix(tessera::MatrixStackType::MODELVIEW);
}

// For children A, A, S, A, where A is an armature and S is not, the first A opens group 0 and the
// second joins it. S closes that group and is visited outside it, and the last A opens group 1.
// The count of runs restarts at 0 on each call, so the next frame begins with command 0 again.
void BatchNode::draw(tessera::Renderer* renderer, const tessera::Mat4& transform, uint32_t flags)
{
    bool groupOpen = false;
    size_t runs = 0;
    for (tessera::Node* child : _children) {
        if (dynamic_cast<Armature*>(child) != nullptr) {
            if (!groupOpen) {
                if (runs == _groupCommands.size()) _groupCommands.emplace_back(new tessera::GroupCommand());
                tessera::GroupCommand* group = _groupCommands[runs++].get();
                group->init(_globalZOrder);
                // The command is added before its own queue is pushed, so it lands in the outer
                // queue and keeps its place among the siblings.
                renderer->addCommand(group);
                renderer->pushGroup(group->getRenderQueueID());
                groupOpen = true;
            }
            child->visit(renderer, transform, flags);
            continue;
        }
        if (groupOpen) {
            renderer->popGroup();
            groupOpen = false;
        }
        child->visit(renderer, transform, flags);
    }
    // A run of armatures at the end closes its group too.
    if (groupOpen) renderer->popGroup();
}

} // namespace studio
