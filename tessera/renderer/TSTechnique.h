#pragma once
// An ordered list of passes: one way to draw a material.

#include <string>

#include "tessera/core/TSVector.h"
#include "tessera/renderer/TSPass.h"
#include "tessera/renderer/TSRenderState.h"

namespace tessera {

class GLProgramState;
class Material;

class Technique : public RenderState {
public:
    // A technique without passes whose parent is `parent`.
    static Technique* create(Material* parent);
    // The same, with one pass drawing with `state`; null when the pass cannot be made.
    static Technique* createWithGLProgramState(Material* parent, GLProgramState* state);

    ~Technique() override;

    // Appends and retains; the pass's parent is left as it is.
    void addPass(Pass* pass);

    // The technique's own name (not the render state's).
    std::string getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }

    ssize_t getPassCount() const { return _passes.size(); }
    // Null when `index` is not below getPassCount().
    Pass* getPassByIndex(ssize_t index) const { return index >= 0 && index < _passes.size() ? _passes.at(index) : nullptr; }
    const Vector<Pass*>& getPasses() const { return _passes; }

    // Name and render state copied, every pass cloned and re-parented to the copy.
    Technique* clone() const;

protected:
    friend class Material;

    Technique();
    bool init(Material* parent);

    std::string _name;
    Vector<Pass*> _passes;  // retained
};

} // namespace tessera
