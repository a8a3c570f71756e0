#pragma once
// How a mesh is drawn: named techniques of passes, one technique current, read from a
// material file in the properties format or made from a program state.

#include <string>

#include "tessera/core/TSVector.h"
#include "tessera/renderer/TSRenderState.h"
#include "tessera/renderer/TSTechnique.h"

namespace tessera {

class GLProgramState;
class Node;
class Properties;

class Material : public RenderState {
public:
    // The first top-level namespace of the file, whatever its name; null when the
    // path does not resolve or the file holds no namespace.
    static Material* createWithFilename(const std::string& path);
    // The given material namespace of a loaded tree; the tree stays the caller's.
    static Material* createWithProperties(Properties* materialProperties);
    // One technique with one pass drawing with `state`.
    static Material* createWithGLStateProgram(GLProgramState* state);

    ~Material() override;

    // The material's own name (not the render state's).
    std::string getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }

    const Vector<Technique*>& getTechniques() const { return _techniques; }
    ssize_t getTechniqueCount() const { return _techniques.size(); }
    // Null when `index` is not below getTechniqueCount().
    Technique* getTechniqueByIndex(ssize_t index) const {
        return index >= 0 && index < _techniques.size() ? _techniques.at(index) : nullptr;
    }
    // The first technique of that name, or null.
    Technique* getTechniqueByName(const std::string& name) const;
    // Appends and retains; the current technique stays as it is.
    void addTechnique(Technique* technique);

    Technique* getTechnique() const { return _currentTechnique; }
    // The first technique of that name becomes current; an unknown name changes nothing.
    void setTechnique(const std::string& techniqueName);

    // A pass without a program state draws with this node's. Not retained.
    void setTarget(Node* target) { _target = target; }
    Node* getTarget() const { return _target; }

    // Render state copied, every technique cloned and re-parented; the copy's name
    // stays empty and it has no target. The source must have a current technique.
    virtual Material* clone() const;

protected:
    Material();
    bool initWithFile(const std::string& fullPath);
    bool initWithProperties(Properties* materialProperties);
    bool initWithGLProgramState(GLProgramState* state);

    bool parseProperties(Properties* materialProperties);
    bool parseTechnique(Properties* techniqueProperties);
    bool parsePass(Technique* technique, Properties* passProperties);
    bool parseShader(Pass* pass, Properties* shaderProperties);
    bool parseSampler(GLProgramState* glProgramState, Properties* samplerProperties);
    bool parseRenderState(RenderState* renderState, Properties* renderStateProperties);

    std::string _name;
    Vector<Technique*> _techniques;  // retained
    Technique* _currentTechnique;    // one of _techniques, or null
    Node* _target;                   // not retained
};

} // namespace tessera
