#pragma once
// What a material's passes need of the libraries above the renderer: the program state of
// the material's target node (the scene graph), and the binding of a mesh's vertex layout
// (the 3D library's VertexAttribBinding). Each library registers its part before any of
// its objects can reach a pass: the node's file when it is loaded, the binding's factory
// when it makes its first binding. Main thread only.

namespace tessera {

class GLProgramState;
class Node;
class Ref;
class VertexAttribBinding;

struct MaterialTargetHooks {
    GLProgramState* (*programStateOf)(Node* target) = nullptr;
};
void setMaterialTargetHooks(const MaterialTargetHooks& hooks);

struct VertexAttribBindingHooks {
    void (*bind)(VertexAttribBinding* binding) = nullptr;
    void (*unbind)(VertexAttribBinding* binding) = nullptr;
    Ref* (*asRef)(VertexAttribBinding* binding) = nullptr;
};
void setVertexAttribBindingHooks(const VertexAttribBindingHooks& hooks);

} // namespace tessera
