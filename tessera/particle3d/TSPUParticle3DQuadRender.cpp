/*
 * Holds the GPU side shared by the mesh-drawing particle renders, and draws particles as textured
 * quads on top of it. initRender must come first, as it makes the program state and the mesh
 * command; each frame then goes through reserveBuffers, drawableCount and queueMesh, with the
 * subclass filling _vertices and _indices before the last of these. The quad render derives up,
 * right and rotation axis from its type, once per call for the common types and per particle for
 * the self and shape ones. Indices are 16-bit, which is why the number of drawn particles is
 * capped.
 */
#include "tessera/particle3d/TSPUParticle3DQuadRender.h"

#include <algorithm>
#include <cmath>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/particle3d/TSPUParticle3D.h"
#include "tessera/particle3d/TSParticleSystem3D.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSMeshCommand.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/renderer/TSVertexIndexBuffer.h"
#include "tessera/scene2d/TSCamera.h"

namespace tessera {

// ---- PUParticle3DEntityRender ----

PUParticle3DEntityRender::PUParticle3DEntityRender() {
    _ownStateBlock = RenderState::StateBlock::create();
    _ownStateBlock->retain();
    _ownStateBlock->setCullFace(false);
    _ownStateBlock->setCullFaceSide(GL_BACK);
    _ownStateBlock->setDepthTest(false);
    _ownStateBlock->setDepthWrite(false);
    _ownStateBlock->setBlend(true);
}

PUParticle3DEntityRender::~PUParticle3DEntityRender() {
    delete _meshCommand;
    if (_ownStateBlock != nullptr) _ownStateBlock->release();
    if (_glProgramState != nullptr) _glProgramState->release();
    if (_vertexBuffer != nullptr) _vertexBuffer->release();
    if (_indexBuffer != nullptr) _indexBuffer->release();
}

void PUParticle3DEntityRender::resetRender() { initRender(_texFile); }

// Falls back to the untextured program when the name is empty or the image fails to load. It may
// run again through resetRender, so it replaces the program state and the mesh command instead of
// assuming there are none.
void PUParticle3DEntityRender::initRender(const std::string& texFile) {
    GLProgramCache* programs = GLProgramCache::getInstance();
    GLProgram* program = programs->getGLProgram(GLProgram::SHADER_NAME_3D_PARTICLE_COLOR);
    if (!texFile.empty()) {
        TextureCache* cache = EngineServices::getInstance()->getTextureCache();
        _texture = cache != nullptr ? cache->addImage(texFile) : nullptr;
        if (_texture != nullptr) program = programs->getGLProgram(GLProgram::SHADER_NAME_3D_PARTICLE_TEXTURE);
    }
    if (program != nullptr) {
        GLProgramState* state = GLProgramState::create(program);
        if (state != nullptr) {
            // Retained before the old state is let go; when no program or state can be had, the
            // previous one stays in use.
            state->retain();
            if (_glProgramState != nullptr) _glProgramState->release();
            _glProgramState = state;
            const auto stride = static_cast<GLsizei>(sizeof(PUParticleVertex));
            // With a vertex buffer bound, these pointers are byte offsets into one vertex, so a
            // change to PUParticleVertex must be matched here in component count and type.
            state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                                          reinterpret_cast<GLvoid*>(offsetof(PUParticleVertex, position)));
            state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                                          reinterpret_cast<GLvoid*>(offsetof(PUParticleVertex, uv)));
            state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_COLOR, 4, GL_FLOAT, GL_FALSE, stride,
                                          reinterpret_cast<GLvoid*>(offsetof(PUParticleVertex, color)));
        }
    }
    delete _meshCommand;
    _meshCommand = new MeshCommand();
    _meshCommand->setTransparent(true);
    _meshCommand->setSkipBatching(true);
    _ownStateBlock->setDepthTest(_depthTest);
    _ownStateBlock->setDepthWrite(_depthWrite);
    _ownStateBlock->setCullFaceSide(GL_BACK);
    _ownStateBlock->setCullFace(true);
}

// KEPT leaves buffers and contents alone, REMADE tells the caller to rebuild whatever it derived
// from the slot count, and FAILED leaves the old buffers and count in place. After a request for
// 100 particles, one for 50 is KEPT.
PUParticle3DEntityRender::BufferState PUParticle3DEntityRender::reserveBuffers(size_t particles, size_t verticesEach,
                                                                               size_t indicesEach) {
    if (_vertexBuffer != nullptr && _indexBuffer != nullptr && particles <= _bufferedParticles) {
        return BufferState::KEPT;
    }
    // Grown quotas remake both buffers at the new size.
    VertexBuffer* vertexBuffer = VertexBuffer::create(static_cast<int>(sizeof(PUParticleVertex)),
                                                      static_cast<int>(verticesEach * particles), GL_DYNAMIC_DRAW);
    IndexBuffer* indexBuffer = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16,
                                                   static_cast<int>(indicesEach * particles), GL_DYNAMIC_DRAW);
    if (vertexBuffer == nullptr || indexBuffer == nullptr) return BufferState::FAILED;
    if (_vertexBuffer != nullptr) _vertexBuffer->release();
    if (_indexBuffer != nullptr) _indexBuffer->release();
    _vertexBuffer = vertexBuffer;
    _vertexBuffer->retain();
    _indexBuffer = indexBuffer;
    _indexBuffer->retain();
    _bufferedParticles = particles;
    return BufferState::REMADE;
}

// Logs once per render object, so a system that stays over the limit does not fill the log every
// frame. With 2000 alive, a limit of 1820 and 1820 buffered it returns 1820.
size_t PUParticle3DEntityRender::drawableCount(size_t live, size_t limit, const char* what) {
    const size_t drawable = std::min(std::min(live, limit), _bufferedParticles);
    if (drawable < live && !_overflowLogged) {
        log("PUParticle3DEntityRender: %zu live particles, 16-bit indices reach %zu %s; the rest are not drawn", live,
            drawable, what);
        _overflowLogged = true;
    }
    return drawable;
}

void PUParticle3DEntityRender::queueMesh(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system,
                                         size_t vertexCount, size_t indexCount) {
    // Recorded before the early return, so the counts tell what was prepared even when nothing is
    // queued.
    _drawnVertexCount = vertexCount;
    _drawnIndexCount = indexCount;
    if (vertexCount == 0 || indexCount == 0 || _glProgramState == nullptr || _meshCommand == nullptr) return;
    // Just the first vertexCount and indexCount entries are uploaded, so slots beyond them may
    // hold data of earlier frames.
    _vertexBuffer->updateVertices(_vertices.data(), static_cast<int>(vertexCount), 0);
    _indexBuffer->updateIndices(_indices.data(), static_cast<int>(indexCount), 0);
    _ownStateBlock->setBlendFunc(system->getBlendFunc());
    const GLuint textureName = _texture != nullptr ? _texture->getName() : 0;
    _meshCommand->init(0.f, textureName, _glProgramState, _ownStateBlock, _vertexBuffer->getVBO(),
                       _indexBuffer->getVBO(), GL_TRIANGLES, GL_UNSIGNED_SHORT, static_cast<ssize_t>(indexCount),
                       transform, 8);
    _meshCommand->setTransparent(true);
    _meshCommand->setSkipBatching(true);
    _glProgramState->setUniformVec4("u_color", Vec4(1.f, 1.f, 1.f, 1.f));
    if (renderer != nullptr) renderer->addCommand(_meshCommand);
}

// ---- PUParticle3DQuadRender ----

namespace {
// The multipliers of the half-width and half-height vectors, per origin.
void quadRenderOriginFactors(int origin, float* x, float* y) {
    // A factor of 1 moves the quad by half its size so that its left or bottom edge meets the
    // particle; -1 does the same for the right or top edge. Entry 0 with a quad 4 wide and 2 high
    // spans 0 to 4 across and -2 to 0 upward; entry 4 is centred. Origins outside the table count
    // as entry 0.
    static const float kFactors[9][2] = {{1, -1}, {0, -1}, {-1, -1}, {1, 0}, {0, 0},
                                         {-1, 0}, {1, 1},  {0, 1},   {-1, 1}};
    if (origin < 0 || origin > 8) origin = 0;
    *x = kFactors[origin][0];
    *y = kFactors[origin][1];
}

Vec3 quadRenderCross(const Vec3& a, const Vec3& b) {
    Vec3 result;
    Vec3::cross(a, b, &result);
    return result;
}

Vec3 quadRenderNormalized(Vec3 v) {
    v.normalize();
    return v;
}
} // namespace

PUParticle3DQuadRender* PUParticle3DQuadRender::create(const std::string& texFile) {
    auto* render = new (std::nothrow) PUParticle3DQuadRender();
    if (render == nullptr) return nullptr;
    render->autorelease();
    render->initRender(texFile);
    render->_texFile = texFile;
    return render;
}

void PUParticle3DQuadRender::setType(int type) {
    _type = type;
    // The perpendicular types are not turned to the camera, so they can be seen from behind and
    // need both faces drawn.
    _ownStateBlock->setCullFace(!(type == PERPENDICULAR_COMMON || type == PERPENDICULAR_SELF));
}

void PUParticle3DQuadRender::setTextureCoordsRows(uint16_t rows) {
    // Zero rows have no step, and refusing them keeps count and step in agreement; 4 rows give a
    // step of 0.25.
    if (rows == 0) {
        log("PUParticle3DQuadRender: a texture sheet of 0 rows is refused; %u kept", _textureCoordsRows);
        return;
    }
    _textureCoordsRows = rows;
    _textureCoordsRowStep = 1.f / static_cast<float>(rows);
}

void PUParticle3DQuadRender::setTextureCoordsColumns(uint16_t columns) {
    // applyTextureCell also divides by this count in integers, where zero would be undefined
    // behaviour.
    if (columns == 0) {
        log("PUParticle3DQuadRender: a texture sheet of 0 columns is refused; %u kept", _textureCoordsColumns);
        return;
    }
    _textureCoordsColumns = columns;
    _textureCoordsColStep = 1.f / static_cast<float>(columns);
}

// With 4 columns and 2 rows, cell 5 is column 1 of the second row from the top, so the uv runs
// from (0.25, 0) to (0.5, 0.5). A 1 by 1 sheet leaves the particle's own uv untouched.
void PUParticle3DQuadRender::applyTextureCell(PUParticle3D* particle) const {
    if (_textureCoordsColumns == 1 && _textureCoordsRows == 1) return;
    const uint16_t cell = particle->textureCoordsCurrent;
    const unsigned column = cell % _textureCoordsColumns;
    const unsigned row = cell / _textureCoordsColumns;
    // Cell 0 is the sheet's top-left; rows past the sheet wrap as 16-bit values.
    const auto fromBottom = static_cast<uint16_t>(_textureCoordsRows - 1u - row);
    const float left = _textureCoordsColStep * static_cast<float>(column);
    const float bottom = _textureCoordsRowStep * static_cast<float>(fromBottom);
    particle->uvBottomLeft = Vec2(left, bottom);
    particle->uvTopRight = Vec2(left + _textureCoordsColStep, bottom + _textureCoordsRowStep);
}

PURender* PUParticle3DQuadRender::clone() {
    PUParticle3DQuadRender* render = create(_texFile);
    if (render == nullptr) return nullptr;
    copyAttributesTo(render);
    // setType keeps the clone's culling in step with its type.
    render->setType(_type);
    render->_origin = _origin;
    render->_rotateType = _rotateType;
    render->_commonDirection = _commonDirection;
    render->_commonUpVector = _commonUpVector;
    render->_textureCoordsRows = _textureCoordsRows;
    render->_textureCoordsColumns = _textureCoordsColumns;
    render->_textureCoordsRowStep = _textureCoordsRowStep;
    render->_textureCoordsColStep = _textureCoordsColStep;
    return render;
}

void PUParticle3DQuadRender::render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) {
    if (!_isVisible || system == nullptr) return;
    ParticlePool& pool = system->getParticlePool();
    if (pool.empty()) return;
    const size_t live = pool.getActiveDataList().size();
    const size_t wanted = std::min<size_t>(std::max<size_t>(system->getParticleQuota(), live), MAX_QUADS);
    if (reserveBuffers(std::max<size_t>(wanted, 1), 4, 6) == BufferState::FAILED) return;
    // The end of this function trims both arrays to what was drawn, so they are regrown here by
    // size rather than on REMADE.
    if (_vertices.size() < 4 * _bufferedParticles) {
        _vertices.resize(4 * _bufferedParticles);
        _indices.resize(6 * _bufferedParticles);
    }

    // Right, up and back are the first three columns of the camera's world matrix; with no camera
    // being visited the world axes serve.
    Vec3 camRight(1, 0, 0), camUp(0, 1, 0), camBack(0, 0, 1);
    if (Camera* camera = Camera::getVisitingCamera()) {
        const Mat4 view = camera->getNodeToWorldTransform();
        camRight.set(view.m[0], view.m[1], view.m[2]);
        camUp.set(view.m[4], view.m[5], view.m[6]);
        camBack.set(view.m[8], view.m[9], view.m[10]);
    }
    float originX = 0.f, originY = 0.f;
    quadRenderOriginFactors(_origin, &originX, &originY);
    Vec3 up = camUp, right = camRight, axis = camBack;
    // Up follows the given direction and right is made perpendicular to both it and the view, so
    // the quad turns about its direction to face the camera as far as it can. The order of the
    // cross product matters: (0, 1, 0) x (0, 0, 1) gives (1, 0, 0), the camera's right.
    if (_type == ORIENTED_COMMON) {
        up = quadRenderNormalized(_commonDirection);
        right = quadRenderNormalized(quadRenderCross(up, camBack));
    } else if (_type == PERPENDICULAR_COMMON) {
        // Here the quad turns about the common direction, which is its normal when the up vector
        // is at right angles to it.
        up = quadRenderNormalized(_commonUpVector);
        right = quadRenderNormalized(quadRenderCross(up, _commonDirection));
        axis = _commonDirection;
    }

    const size_t count = drawableCount(live, std::min(_bufferedParticles, MAX_QUADS), "billboards");
    size_t n = 0, k = 0;
    auto it = pool.getActiveDataList().begin();
    for (size_t p = 0; p < count; ++p, ++it) {
        auto* particle = static_cast<PUParticle3D*>(*it);
        applyTextureCell(particle);
        if (_type == ORIENTED_SELF) {
            up = quadRenderNormalized(particle->direction);
            right = quadRenderNormalized(quadRenderCross(up, camBack));
        } else if (_type == ORIENTED_SHAPE) {
            // The x, y and z parts of the quaternion serve directly as the up direction; w is not
            // read.
            const Quaternion& q = particle->orientation;
            up = quadRenderNormalized(Vec3(q.x, q.y, q.z));
            right = quadRenderNormalized(quadRenderCross(up, camBack));
        } else if (_type == PERPENDICULAR_SELF) {
            // Up is rebuilt from d and right, so the three stand at right angles even when the
            // common up vector is tilted. With a common up of (0, 1, 0) and d = (0, 0, 1), right
            // is (1, 0, 0) and up comes out as (0, 1, 0).
            const Vec3 d = quadRenderNormalized(particle->direction);
            right = quadRenderNormalized(quadRenderCross(_commonUpVector, d));
            up = quadRenderNormalized(quadRenderCross(d, right));
            axis = d;
        }
        const Vec3 w = right * (particle->width * 0.5f);
        const Vec3 h = up * (particle->height * 0.5f);
        const Vec3 offset = w * originX + h * originY;
        // The order is bottom left, bottom right, top left, top right; uvs and the indices below
        // depend on it.
        const Vec3 corners[4] = {-w - h, w - h, -w + h, w + h};
        const float uL = particle->uvBottomLeft.x, vB = particle->uvBottomLeft.y;
        const float uR = particle->uvTopRight.x, vT = particle->uvTopRight.y;
        const Vec2 uvs[4] = {Vec2(uL, vB), Vec2(uR, vB), Vec2(uL, vT), Vec2(uR, vT)};
        const float theta = particle->zRotation;
        Mat4 turn;
        // VERTEX turns the quad itself. The offset is turned along with the corners, so the pivot
        // is the particle's position and not the quad's centre.
        if (_rotateType == VERTEX) Mat4::createRotation(axis, -theta, &turn);
        const float cu = (uL + uR) * 0.5f, cv = (vB + vT) * 0.5f;
        const float c = std::cos(theta), s = std::sin(-theta);
        for (int corner = 0; corner < 4; ++corner) {
            PUParticleVertex& vertex = _vertices[n + corner];
            if (_rotateType == VERTEX) {
                Vec3 turned;
                turn.transformVector(offset + corners[corner], &turned);
                vertex.position = particle->position + turned;
                vertex.uv = uvs[corner];
            } else {
                vertex.position = particle->position + offset + corners[corner];
                // Otherwise the quad stands still and its uv turns about the centre of the texture
                // cell. For a full texture and a theta of 90 degrees, c = 0 and s = -1, so the
                // bottom-left corner reads uv (0, 1).
                const float du = uvs[corner].x - cu, dv = uvs[corner].y - cv;
                vertex.uv = Vec2(cu + c * du - s * dv, cv + s * du + c * dv);
            }
            vertex.color = particle->color;
        }
        const auto base = static_cast<uint16_t>(n);
        // Both triangles run counter-clockwise with right and up as drawn, which back-face culling
        // needs; the third quad, base 8, gives 8, 9, 11 and 8, 11, 10.
        const uint16_t quad[6] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 3),
                                  base, static_cast<uint16_t>(base + 3), static_cast<uint16_t>(base + 2)};
        std::copy(quad, quad + 6, _indices.begin() + static_cast<std::ptrdiff_t>(k));
        n += 4;
        k += 6;
    }
    _vertices.resize(n);
    _indices.resize(k);
    queueMesh(renderer, transform, system, n, k);
}

} // namespace tessera
