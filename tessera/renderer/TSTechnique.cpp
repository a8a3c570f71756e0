/*
 * Makes techniques in two steps, constructor then init, and hands them out autoreleased, so a
 * caller that keeps one must retain it. Until autorelease is called the object belongs to the
 * factory, which deletes it outright when a step fails.
 */
#include "tessera/renderer/TSTechnique.h"

#include <new>

#include "tessera/renderer/TSMaterial.h"

namespace tessera {

Technique* Technique::create(Material* parent) {
    Technique* technique = new (std::nothrow) Technique();
    if (technique != nullptr && technique->init(parent)) {
        technique->autorelease();
        return technique;
    }
    delete technique;
    return nullptr;
}

Technique* Technique::createWithGLProgramState(Material* parent, GLProgramState* state) {
    Technique* technique = new (std::nothrow) Technique();
    if (technique == nullptr || !technique->init(parent)) {
        delete technique;
        return nullptr;
    }
    // The pass gets the technique as its parent here, because addPass only stores the pass and
    // sets no parent.
    Pass* pass = Pass::createWithGLProgramState(technique, state);
    if (pass == nullptr) {
        delete technique;
        return nullptr;
    }
    technique->addPass(pass);
    technique->autorelease();
    return technique;
}

Technique::Technique() {}

Technique::~Technique() {}

bool Technique::init(Material* parent) {
    _parent = parent;
    return true;
}

void Technique::addPass(Pass* pass) {
    if (pass != nullptr) _passes.pushBack(pass);
}

Technique* Technique::clone() const {
    Technique* technique = new (std::nothrow) Technique();
    if (technique == nullptr) return nullptr;
    technique->_name = _name;
    RenderState::cloneInto(technique);
    for (Pass* pass : _passes) {
        Pass* copy = pass->clone();
        // A pass that cannot be cloned is left out, so the copy may hold fewer passes and later
        // ones then move to lower indexes.
        if (copy == nullptr) continue;
        copy->setParent(technique);
        technique->_passes.pushBack(copy);
    }
    technique->autorelease();
    return technique;
}

} // namespace tessera
