#pragma once
// Minimal version for now: the root of a displayed tree; cameras, lights and physics
// come with the scene itself.

#include "tessera/scene2d/TSNode.h"

namespace tessera {

class Renderer;

class Scene : public Node {
public:
    static Scene* create();

    ~Scene() override;
    std::string getDescription() const override;
    bool init() override;

    // Visits the tree into the renderer's queues.
    virtual void render(Renderer* renderer);

protected:
    Scene();
};

} // namespace tessera
