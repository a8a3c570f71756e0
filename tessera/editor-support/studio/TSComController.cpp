/*
 * Registers the controller with the object factory and keeps its owner's update scheduled. Both
 * onEnter and onAdd ask for it, since a component can join a node before or after that node enters
 * the scene. The update here is empty: a subclass supplies the work done each frame.
 */
#include "tessera/editor-support/studio/TSComController.h"

#include "tessera/core/TSObjectFactory.h"
#include "tessera/scene2d/TSNode.h"

namespace studio {

namespace {
const tessera::ObjectFactory::TypeEntry comControllerType("ComController", &ComController::createInstance);
}

ComController::ComController() { _name = "TSComController"; }

ComController::~ComController() = default;

ComController* ComController::create()
{
    auto* component = new ComController();
    if (!component->init()) {
        delete component;
        return nullptr;
    }
    return tessera::autoreleased(component);
}

tessera::Ref* ComController::createInstance() { return create(); }

bool ComController::init() { return true; }
void ComController::update(float) {}

void ComController::onEnter()
{
    if (_owner != nullptr) _owner->scheduleUpdate();
}

void ComController::onAdd()
{
    if (_owner != nullptr) _owner->scheduleUpdate();
}

void ComController::onExit() {}
void ComController::onRemove() {}

} // namespace studio
