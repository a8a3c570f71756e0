#pragma once
#include <string>

#include "tessera/scene2d/TSComponent.h"

namespace tessera {
class Node;
}

namespace studio {

// Shows a node loaded from a resource (sprite, sheet frame, tile map, particles, armature,
// widget tree) as a child of its owner.
class ComRender : public tessera::Component {
public:
    static ComRender* create();
    static ComRender* create(tessera::Node* node, const char* componentName);
    static tessera::Ref* createInstance();

    ~ComRender() override;
    bool serialize(void* data) override;
    void onEnter() override;
    void onExit() override;
    void onAdd() override;
    void onRemove() override;
    virtual tessera::Node* getNode() { return _render; }
    virtual void setNode(tessera::Node* node);

protected:
    ComRender();

private:
    void attachToOwner();
    void detachFromOwner();
    bool readArmature(const std::string& filePath, const std::string& action);

    tessera::Node* _render = nullptr;
};

} // namespace studio
