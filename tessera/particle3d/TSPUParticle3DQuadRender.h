#pragma once
// Renders that build one mesh per frame from the live particles (billboards here, boxes
// and spheres in TSPUParticle3DBoxRender.h), and the billboard render itself.

#include <cstdint>
#include <string>
#include <vector>

#include "tessera/core/math/TSVec2.h"
#include "tessera/core/math/TSVec4.h"
#include "tessera/particle3d/TSPURender.h"
#include "tessera/renderer/TSRenderState.h"

namespace tessera {

class GLProgramState;
class IndexBuffer;
class MeshCommand;
class PUParticle3D;
class Texture2D;
class VertexBuffer;

// The layout of the vertex buffer: 36 bytes, tightly packed.
struct PUParticleVertex {
    Vec3 position;
    Vec2 uv;
    Vec4 color;  // r, g, b, a in 0..1
};
static_assert(sizeof(PUParticleVertex) == 36, "the particle vertex is 36 bytes");

class PUParticle3DEntityRender : public PURender {
public:
    // The most vertices one 16-bit index can reach.
    static constexpr size_t MAX_VERTICES = 65536;

    ~PUParticle3DEntityRender() override;

    // Builds the GL state again, as at creation.
    void resetRender() override;

    const std::vector<PUParticleVertex>& getVertices() const { return _vertices; }
    const std::vector<uint16_t>& getIndices() const { return _indices; }
    // What the last render handed to GL.
    size_t getDrawnVertexCount() const { return _drawnVertexCount; }
    size_t getDrawnIndexCount() const { return _drawnIndexCount; }
    size_t getBufferedParticleCount() const { return _bufferedParticles; }
    Texture2D* getTexture() const { return _texture; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    MeshCommand* getMeshCommand() const { return _meshCommand; }
    RenderState::StateBlock* getOwnStateBlock() const { return _ownStateBlock; }
    const std::string& getTextureFile() const { return _texFile; }

protected:
    enum class BufferState { FAILED, KEPT, REMADE };

    PUParticle3DEntityRender();
    // Program, program state, texture and mesh command for `texFile`.
    void initRender(const std::string& texFile);
    // Makes the buffers for `particles` particles of the given sizes, or remakes them when
    // the quota outgrew them. `limit` is the most particles the 16-bit indices can address.
    BufferState reserveBuffers(size_t particles, size_t verticesEach, size_t indicesEach);
    // Particles to draw this frame: the live ones, cut to what the buffers hold, with one
    // log line the first time the cut drops some.
    size_t drawableCount(size_t live, size_t limit, const char* what);
    // Uploads the given counts, then sets up and queues the one mesh command.
    void queueMesh(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system, size_t vertexCount,
                   size_t indexCount);

    MeshCommand* _meshCommand = nullptr;
    RenderState::StateBlock* _ownStateBlock = nullptr;  // retained; the block these renders draw with
    Texture2D* _texture = nullptr;                      // the texture cache keeps it
    GLProgramState* _glProgramState = nullptr;          // retained
    IndexBuffer* _indexBuffer = nullptr;                // retained
    VertexBuffer* _vertexBuffer = nullptr;              // retained
    std::vector<PUParticleVertex> _vertices;
    std::vector<uint16_t> _indices;
    std::string _texFile;
    size_t _bufferedParticles = 0;
    size_t _drawnVertexCount = 0;
    size_t _drawnIndexCount = 0;
    bool _overflowLogged = false;
};

class PUParticle3DQuadRender : public PUParticle3DEntityRender {
public:
    enum Type : int {
        POINT = 0,
        ORIENTED_COMMON = 1,
        ORIENTED_SELF = 2,
        ORIENTED_SHAPE = 3,
        PERPENDICULAR_COMMON = 4,
        PERPENDICULAR_SELF = 5,
    };
    enum Origin : int {
        TOP_LEFT = 0,
        TOP_CENTER = 1,
        TOP_RIGHT = 2,
        CENTER_LEFT = 3,
        CENTER = 4,
        CENTER_RIGHT = 5,
        BOTTOM_LEFT = 6,
        BOTTOM_CENTER = 7,
        BOTTOM_RIGHT = 8,
    };
    enum RotateType : int { TEXTURE_COORDS = 0, VERTEX = 1 };
    // 65,536 index positions, six per quad.
    static constexpr size_t MAX_QUADS = 10922;

    static PUParticle3DQuadRender* create(const std::string& texFile = "");

    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) override;
    PURender* clone() override;

    // Types 4 and 5 draw both faces; the others cull back faces.
    void setType(int type);
    int getType() const { return _type; }
    void setOrigin(int origin) { _origin = origin; }
    int getOrigin() const { return _origin; }
    void setRotateType(int rotateType) { _rotateType = rotateType; }
    int getRotateType() const { return _rotateType; }
    void setCommonDirection(const Vec3& direction) { _commonDirection = direction; }
    const Vec3& getCommonDirection() const { return _commonDirection; }
    void setCommonUpVector(const Vec3& up) { _commonUpVector = up; }
    const Vec3& getCommonUpVector() const { return _commonUpVector; }
    // A count of 0 is refused with a log line and the count is kept.
    void setTextureCoordsRows(uint16_t rows);
    uint16_t getTextureCoordsRows() const { return _textureCoordsRows; }
    void setTextureCoordsColumns(uint16_t columns);
    uint16_t getTextureCoordsColumns() const { return _textureCoordsColumns; }
    // The sheet cell of the particle's cell index into its texture rectangle.
    void applyTextureCell(PUParticle3D* particle) const;

protected:
    PUParticle3DQuadRender() = default;

    int _type = POINT;
    int _origin = CENTER;
    int _rotateType = TEXTURE_COORDS;
    Vec3 _commonDirection{0.f, 0.f, 1.f};
    Vec3 _commonUpVector{0.f, 1.f, 0.f};
    uint16_t _textureCoordsRows = 1;
    uint16_t _textureCoordsColumns = 1;
    float _textureCoordsRowStep = 1.f;
    float _textureCoordsColStep = 1.f;
};

} // namespace tessera
