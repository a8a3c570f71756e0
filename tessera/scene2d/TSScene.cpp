#include "tessera/scene2d/TSScene.h"

#include <cstdio>
#include <new>

#include "tessera/core/TSDirector.h"

namespace tessera {

Scene::Scene() { _ignoreAnchorPointForPosition = true; setAnchorPoint(Vec2(0.5f, 0.5f)); }

Scene::~Scene() {}

Scene* Scene::create() {
    Scene* scene = new (std::nothrow) Scene();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

std::string Scene::getDescription() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<Scene | tag = %d>", _tag);
    return text;
}

bool Scene::init() { return true; }

void Scene::render(Renderer* renderer) {
    visit(renderer, getNodeToParentTransform(), 0);
}

} // namespace tessera
