#pragma once
#include <cstdint>
#include <sys/types.h>

#include "tessera/core/TSTypes.h"
#include "tessera/platform/TSGLMacros.h"
#include "tessera/renderer/TSRenderCommand.h"

namespace tessera {

class GLProgramState;

// Indexed triangles drawn through the renderer's triangle batch.
class TrianglesCommand : public RenderCommand {
public:
    // Not owned; indices count from verts[0].
    struct Triangles {
        V3F_C4B_T2F* verts = nullptr;
        unsigned short* indices = nullptr;
        ssize_t vertCount = 0;
        ssize_t indexCount = 0;
    };

    TrianglesCommand();
    ~TrianglesCommand() override;

    // The index count is cut down to whole triangles.
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              const Triangles& triangles, const Mat4& modelViewTransform, uint32_t flags);

    // Binds texture, blend and the whole program state.
    void useMaterial() const;

    uint32_t getMaterialID() const { return _materialID; }
    GLuint getTextureID() const { return _textureID; }
    const Triangles& getTriangles() const { return _triangles; }
    ssize_t getVertexCount() const { return _triangles.vertCount; }
    ssize_t getIndexCount() const { return _triangles.indexCount; }
    const V3F_C4B_T2F* getVertices() const { return _triangles.verts; }
    const unsigned short* getIndices() const { return _triangles.indices; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    BlendFunc getBlendType() const { return _blendType; }
    const Mat4& getModelView() const { return _mv; }

protected:
    void generateMaterialID();

    uint32_t _materialID;
    GLuint _textureID;
    GLProgramState* _glProgramState;  // not retained
    BlendFunc _blendType;
    Triangles _triangles;
    Mat4 _mv;
};

// The 32-bit material id of a batchable command: XXH32 (seed 0) over the program
// name, texture, blend source and destination, or MATERIAL_ID_DO_NOT_BATCH when the
// state carries uniform values of its own. Shared by quads and triangles.
uint32_t computeMaterialID(GLProgramState* glProgramState, GLuint textureID, const BlendFunc& blend);

} // namespace tessera
