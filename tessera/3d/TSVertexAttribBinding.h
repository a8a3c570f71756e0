#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tessera/core/TSRef.h"
#include "tessera/platform/TSGLMacros.h"
#include "tessera/3d/TSMeshVertexIndexData.h"
#include "tessera/renderer/TSGLProgramState.h"

namespace tessera {

class IndexBuffer;
class VertexBuffer;

// Ties a mesh's vertex layout to a program state's attributes; recorded once in a
// vertex array object where the platform has them, else replayed at every bind.
// One binding per (mesh index data, program state) pair is shared while it lives.
class VertexAttribBinding : public Ref {
public:
    // The live binding of the pair, or a new autoreleased one. When init fails the
    // uninitialised binding is returned, neither cached nor autoreleased.
    static VertexAttribBinding* create(MeshIndexData* meshIndexData, GLProgramState* glProgramState);

    ~VertexAttribBinding() override;

    void bind();
    void unbind();

    uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }
    // A name the program lacks changes nothing. The offset is in bytes into the buffer.
    void setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                GLsizei stride, GLvoid* pointer);

    GLuint getVertexArrayObject() const { return _handle; }

protected:
    VertexAttribBinding();
    bool init(MeshIndexData* meshIndexData, GLProgramState* glProgramState);
    void parseAttributes();
    VertexAttribValue* getVertexAttribValue(const std::string& name);

    GLuint _handle;  // vertex array object, 0 when none
    MeshIndexData* _meshIndexData;    // retained
    GLProgramState* _glProgramState;  // retained
    std::unordered_map<std::string, VertexAttribValue> _attributes;
    uint32_t _vertexAttribsFlags;
};

} // namespace tessera
