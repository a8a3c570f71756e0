/*
 * Turns live particles into textured quads and gets them drawn in one of two ways. On its own, the
 * emitter holds a quad array, an index array and GL buffers, and draw passes the quads to the
 * renderer in a command. Inside a batch node it gives those up and writes straight into the node's
 * atlas, from _atlasIndex on. Texture coordinates are written apart from positions and colours,
 * which updateParticleQuads refreshes, so code that replaces the quads must fill or copy the
 * coordinates too. _batchNode selects the path and _allocatedParticles sizes the arrays, so both
 * must be up to date before memory or coordinates are touched.
 */
#include "tessera/particles2d/TSParticleSystemQuad.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/particles2d/TSParticleBatchNode.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureAtlas.h"
#include "tessera/scene2d/TSSpriteFrame.h"

namespace tessera {

namespace {

constexpr size_t kParticleQuadBytes = sizeof(V3F_C4B_T2F_Quad);
constexpr size_t kParticleIndexBytesPerQuad = 6 * sizeof(GLushort);
constexpr float kParticleQuadDegreesToRadians = 0.0174532924f;
static_assert(kParticleQuadBytes == 96, "a quad is four vertices of 24 bytes");

// A colour channel as a byte: × 255, truncated. Out-of-range and NaN values (a
// particle born with no life) stay inside the byte.
inline GLubyte particleColorByte(float value) {
    // NaN fails every comparison, so this test turns it into 0 before the cast, which is undefined
    // for values a byte can't hold. For example 0.5 gives 127.5, stored as 127.
    value = value > 0.f ? value : 0.f;
    value = value < 1.f ? value : 1.f;
    return static_cast<GLubyte>(value * 255.f);
}

// Zeroed quads and indices for `count` particles, both or neither.
bool particleQuadArrays(size_t count, V3F_C4B_T2F_Quad** quads, GLushort** indices) {
    *quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(count, kParticleQuadBytes));
    *indices = static_cast<GLushort*>(std::calloc(count, kParticleIndexBytesPerQuad));
    // calloc may return null for a count of 0, which would look like a failure here, so callers
    // ask for at least one quad.
    if (*quads != nullptr && *indices != nullptr) return true;
    log("ParticleSystemQuad: not enough memory for %zu quads", count);
    // Freeing null does nothing, so this releases whichever of the two allocations succeeded.
    std::free(*quads);
    std::free(*indices);
    *quads = nullptr;
    *indices = nullptr;
    return false;
}

} // namespace

// --- creation -------------------------------------------------------------------------------------

ParticleSystemQuad* ParticleSystemQuad::create() {
    // The nothrow form returns null when memory runs out, and the conditional below then skips
    // init, which needs an object.
    auto* emitter = new (std::nothrow) ParticleSystemQuad();
    return emitter == nullptr ? nullptr : created(emitter, emitter->init());
}

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& plistFile) {
    auto* emitter = new (std::nothrow) ParticleSystemQuad();
    return emitter == nullptr ? nullptr : created(emitter, emitter->initWithFile(plistFile));
}

ParticleSystemQuad* ParticleSystemQuad::create(const ValueMap& dictionary) {
    auto* emitter = new (std::nothrow) ParticleSystemQuad();
    return emitter == nullptr ? nullptr : created(emitter, emitter->initWithDictionary(dictionary, ""));
}

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int numberOfParticles) {
    auto* emitter = new (std::nothrow) ParticleSystemQuad();
    return emitter == nullptr ? nullptr
                              : created(emitter, emitter->initWithTotalParticles(numberOfParticles));
}

// Zero stands for "no GL object" in all three names; deleteBuffers and postStep test for it.
ParticleSystemQuad::ParticleSystemQuad() : _quads(nullptr), _indices(nullptr), _VAOname(0), _buffersVBO{0, 0} {}

// An emitter inside a batch node has null arrays and zero names, so for it none of these calls
// does anything.
ParticleSystemQuad::~ParticleSystemQuad() {
    std::free(_quads);
    std::free(_indices);
    deleteBuffers();
}

std::string ParticleSystemQuad::getDescription() const {
    char text[96];
    std::snprintf(text, sizeof(text), "<ParticleSystemQuad | Tag = %d, Total Particles = %d>", _tag,
                  _totalParticles);
    return text;
}

// The base class goes first: the count is not stored here, and the steps below read
// _allocatedParticles and _totalParticles. Indices are filled before setupBuffers because that
// call uploads them.
bool ParticleSystemQuad::initWithTotalParticles(int numberOfParticles) {
    if (!ParticleSystem::initWithTotalParticles(numberOfParticles)) return false;
    // Inside a batch node the quads are the batch node's.
    if (_batchNode == nullptr) {
        if (!allocMemory()) return false;
        initIndices();
        setupBuffers();
    }
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

bool ParticleSystemQuad::allocMemory() {
    std::free(_quads);
    std::free(_indices);
    _quads = nullptr;
    _indices = nullptr;
    // One quad per particle the arrays hold: a live count above a lowered total stays in bounds.
    const size_t count = static_cast<size_t>(std::max(0, _allocatedParticles));
    // An emitter for no particles succeeds with both arrays null; the other methods check for null
    // before using them.
    return count == 0 || particleQuadArrays(count, &_quads, &_indices);
}

void ParticleSystemQuad::initIndices() {
    if (_indices == nullptr) return;
    // Two triangles per quad share the edge between vertices 1 and 2 and wind the same way. Quad 1
    // has base 4 and gets 4, 5, 6 and 7, 6, 5. The array must hold _totalParticles quads.
    for (int i = 0; i < _totalParticles; ++i) {
        const GLushort base = static_cast<GLushort>(i * 4);
        GLushort* index = _indices + i * 6;
        index[0] = base;
        index[1] = static_cast<GLushort>(base + 1);
        index[2] = static_cast<GLushort>(base + 2);
        index[3] = static_cast<GLushort>(base + 3);
        index[4] = static_cast<GLushort>(base + 2);
        index[5] = static_cast<GLushort>(base + 1);
    }
}

// --- GPU buffers ----------------------------------------------------------------------------------

void ParticleSystemQuad::deleteBuffers() {
    // Names are zeroed after deletion, so a second call does nothing. glDeleteBuffers itself
    // ignores a zero in the pair.
    if (_buffersVBO[0] != 0 || _buffersVBO[1] != 0) glDeleteBuffers(2, _buffersVBO);
    _buffersVBO[0] = _buffersVBO[1] = 0;
    if (_VAOname != 0) {
        if (Renderer::getGLFunctions().deleteVertexArrays != nullptr) {
            Renderer::getGLFunctions().deleteVertexArrays(1, &_VAOname);
        }
        GL::bindVAO(0);
        _VAOname = 0;
    }
}

void ParticleSystemQuad::setupBuffers() {
    // Old objects go first, so the method can be called again whenever the arrays are replaced
    // without leaking GL names.
    deleteBuffers();
    const bool vao = Renderer::supportsVAO();
    if (vao) {
        Renderer::getGLFunctions().genVertexArrays(1, &_VAOname);
        GL::bindVAO(_VAOname);
    }
    const GLsizeiptr count = std::max(0, _totalParticles);
    glGenBuffers(2, _buffersVBO);
    // The array buffer must be bound before the attribute pointers are set: each
    // glVertexAttribPointer call records the buffer bound at that moment in the vertex array
    // object.
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, count * static_cast<GLsizeiptr>(kParticleQuadBytes), _quads, GL_DYNAMIC_DRAW);
    if (vao) {
        constexpr GLsizei stride = sizeof(V3F_C4B_T2F);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, vertices)));
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        // GL_TRUE normalises the bytes, so 255 reaches the shader as 1.0.
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, colors)));
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const GLvoid*>(offsetof(V3F_C4B_T2F, texCoords)));
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, count * static_cast<GLsizeiptr>(kParticleIndexBytesPerQuad), _indices,
                 GL_STATIC_DRAW);
    // The vertex array object goes first: the element binding belongs to it.
    if (vao) GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void ParticleSystemQuad::listenRendererRecreated(EventCustom*) {
    // The names died with the old context: forget them rather than delete them.
    _buffersVBO[0] = _buffersVBO[1] = 0;
    _VAOname = 0;
    // setupBuffers starts by deleting, which the zeroed names turn into a no-op; a stale name
    // could by now belong to another object in the new context. Inside a batch node there are no
    // buffers of its own to rebuild.
    if (_batchNode == nullptr) setupBuffers();
}

void ParticleSystemQuad::postStep() {
    // True inside a batch node, where the quads live in the atlas and there is nothing to upload.
    if (_quads == nullptr || _buffersVBO[0] == 0) return;
    const GLsizeiptr count = std::min(_totalParticles, _allocatedParticles);
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    // Overwrites the existing store without reallocating it. The range follows the capacity, not
    // the live count, so quads of dead particles are sent too.
    glBufferSubData(GL_ARRAY_BUFFER, 0, count * static_cast<GLsizeiptr>(kParticleQuadBytes), _quads);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// --- texture --------------------------------------------------------------------------------------

void ParticleSystemQuad::setTexture(Texture2D* texture) {
    if (texture == nullptr) {
        log("ParticleSystemQuad: a null texture is ignored");
        return;
    }
    const Size& size = texture->getContentSize();
    setTextureWithRect(texture, Rect(0, 0, size.width, size.height));
}

void ParticleSystemQuad::setTextureWithRect(Texture2D* texture, const Rect& rect) {
    if (texture == nullptr) {
        log("ParticleSystemQuad: a null texture is ignored");
        return;
    }
    // The base version is named explicitly: the virtual setTexture would come straight back here
    // and recurse. Textures are compared by GL name, and the coordinates below are redone even for
    // the same texture, since the rectangle may differ.
    if (_texture == nullptr || texture->getName() != _texture->getName()) ParticleSystem::setTexture(texture);
    initTexCoordsWithRect(rect);
}

void ParticleSystemQuad::setDisplayFrame(SpriteFrame* spriteFrame) {
    if (spriteFrame == nullptr) return;
    Texture2D* texture = spriteFrame->getTexture();
    // Only the frame's texture is used, and setTexture maps the whole of it onto each quad. A
    // frame whose texture has the current GL name changes nothing; a null texture is logged and
    // ignored by setTexture.
    if (_texture == nullptr || texture == nullptr || texture->getName() != _texture->getName()) setTexture(texture);
}

void ParticleSystemQuad::initTexCoordsWithRect(const Rect& pointRect) {
    // The rectangle comes in points but the texture is measured in pixels. At scale 2, a 64 by 32
    // point rectangle at the origin becomes 128 by 64 pixels; on a 256 by 64 texture, right is 0.5
    // and lower is 1.
    const float scale = EngineServices::getInstance()->getContentScaleFactor();
    const Rect rect(pointRect.origin.x * scale, pointRect.origin.y * scale, pointRect.size.width * scale,
                    pointRect.size.height * scale);
    float wide = pointRect.size.width;
    float high = pointRect.size.height;
    if (_texture != nullptr) {
        wide = static_cast<float>(_texture->getPixelsWide());
        high = static_cast<float>(_texture->getPixelsHigh());
    }
    const float left = rect.origin.x / wide;
    const float right = left + rect.size.width / wide;
    // Rows are stored top first: the top corners take the smaller v.
    const float upper = rect.origin.y / high;
    const float lower = upper + rect.size.height / high;

    V3F_C4B_T2F_Quad* quads = _quads;
    ssize_t count = std::min(_totalParticles, _allocatedParticles);
    if (_batchNode != nullptr) {
        TextureAtlas* atlas = _batchNode->getTextureAtlas();
        if (atlas == nullptr || _atlasIndex < 0) return;
        quads = atlas->getQuads() + _atlasIndex;
        // If the block starts beyond the atlas's capacity this is negative and the loop doesn't
        // run.
        count = std::min<ssize_t>(_totalParticles, atlas->getCapacity() - _atlasIndex);
    }
    if (quads == nullptr) return;
    for (ssize_t i = 0; i < count; ++i) {
        quads[i].bl.texCoords = Tex2F(left, lower);
        quads[i].br.texCoords = Tex2F(right, lower);
        quads[i].tl.texCoords = Tex2F(left, upper);
        quads[i].tr.texCoords = Tex2F(right, upper);
    }
}

// --- quads ----------------------------------------------------------------------------------------

void ParticleSystemQuad::updateParticleQuads() {
    if (_particleCount <= 0) return;
    const ParticleData& p = _particleData;
    // Read once for all particles: each one's shift is the difference between this point and its
    // own start position.
    const Vec2 current = currentPosition();

    V3F_C4B_T2F_Quad* quads = _quads;
    const unsigned int* slots = nullptr;  // quad of each particle inside the batch block
    ssize_t room = _particleCount;
    Vec2 offset = Vec2::ZERO;
    if (_batchNode != nullptr) {
        // The batch node draws with its own transform: the emitter's position is added here.
        TextureAtlas* atlas = _batchNode->getTextureAtlas();
        // The atlas is checked on each call; without a valid block start inside it, nothing is
        // written.
        if (atlas == nullptr || _atlasIndex < 0 || _atlasIndex >= atlas->getCapacity()) return;
        quads = atlas->getQuads() + _atlasIndex;
        slots = p.atlasIndex;
        // Quads from the block's start to the end of the atlas. A particle whose slot falls past
        // that is skipped in the loop. Outside a batch node room equals the live count, so none is
        // skipped.
        room = atlas->getCapacity() - _atlasIndex;
        offset = _position;
    }
    if (quads == nullptr) return;

    // Free particles stay where they were born in the world: bring the emitter's move
    // since then back into its own space.
    Mat4 worldToNode;
    Vec2 p1;
    if (_positionType == PositionType::FREE) {
        // The matrix is column-major: m[12] and m[13] hold the translation. Computing it and p1
        // before the loop leaves one point transform per particle.
        worldToNode = getWorldToNodeTransform();
        const float* m = worldToNode.m;
        p1 = Vec2(m[0] * current.x + m[4] * current.y + m[12], m[1] * current.x + m[5] * current.y + m[13]);
    }
    const float* m = worldToNode.m;

    for (int i = 0; i < _particleCount; ++i) {
        const ssize_t slot = slots != nullptr ? static_cast<ssize_t>(slots[i]) : i;
        if (slot >= room) continue;
        V3F_C4B_T2F_Quad& quad = quads[slot];

        float cx = p.posx[i];
        float cy = p.posy[i];
        switch (_positionType) {
        case PositionType::FREE: {
            const float sx = p.startPosX[i];
            const float sy = p.startPosY[i];
            const float p2x = m[0] * sx + m[4] * sy + m[12];
            const float p2y = m[1] * sx + m[5] * sy + m[13];
            // p1 - p2 is how far the reference point has moved since birth, in the emitter's
            // space. With no rotation or scale, born at x 100 and now at 130: p1 is 0, p2 is -30,
            // so cx drops by 30 and the particle stays put in the world.
            cx -= (p1.x - p2x) - offset.x;
            cy -= (p1.y - p2y) - offset.y;
            break;
        }
        case PositionType::RELATIVE:
            // The same correction without a matrix: with a start of 10 and a current x of 25, the
            // particle is drawn 15 to the left of posx, plus the batch offset.
            cx = cx - (current.x - p.startPosX[i]) + offset.x;
            cy = cy - (current.y - p.startPosY[i]) + offset.y;
            break;
        case PositionType::GROUPED:
            cx += offset.x;
            cy += offset.y;
            break;
        }

        const float h = p.size[i] * 0.5f;
        float c = 1.f;
        float s = 0.f;
        // Unrotated particles keep c = 1 and s = 0 and skip the trigonometry.
        if (p.rotation[i] != 0.f) {
            const float theta = p.rotation[i] * kParticleQuadDegreesToRadians;
            c = std::cos(theta);
            // The negated angle makes positive degrees turn clockwise with y up. At 90 degrees and
            // h = 5, c is 0 and s is -1, so the bottom-left corner (-5, -5) moves to (-5, 5).
            s = std::sin(-theta);
        }
        // Corner (ox, oy) turned: (ox·c − oy·s, ox·s + oy·c).
        quad.bl.vertices.x = -h * c + h * s + cx;
        quad.bl.vertices.y = -h * s - h * c + cy;
        quad.br.vertices.x = h * c + h * s + cx;
        quad.br.vertices.y = h * s - h * c + cy;
        quad.tr.vertices.x = h * c - h * s + cx;
        quad.tr.vertices.y = h * s + h * c + cy;
        quad.tl.vertices.x = -h * c - h * s + cx;
        quad.tl.vertices.y = -h * s + h * c + cy;

        const float alpha = p.colorA[i];
        // With the flag set, the colour is multiplied by alpha before conversion: red 1 at alpha
        // 0.5 is stored as 127 rather than 255. The alpha byte is the same either way.
        const float scale = _opacityModifyRGB ? alpha : 1.f;
        const Color4B color(particleColorByte(p.colorR[i] * scale), particleColorByte(p.colorG[i] * scale),
                            particleColorByte(p.colorB[i] * scale), particleColorByte(alpha));
        quad.bl.colors = color;
        quad.br.colors = color;
        quad.tl.colors = color;
        quad.tr.colors = color;
    }
}

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Without a texture there is nothing to sample: the particles are not drawn.
    if (_particleCount <= 0 || _quads == nullptr || _texture == nullptr) return;
    // Inside a batch node _quads is null and the check above has already returned, so the emitter
    // doesn't draw itself a second time. The command is a member because the renderer receives its
    // address, which must outlive this call.
    _quadCommand.init(_globalZOrder, _texture->getName(), getGLProgramState(), _blendFunc, _quads, _particleCount,
                      transform, flags);
    renderer->addCommand(&_quadCommand);
}

// --- capacity and batching ------------------------------------------------------------------------

void ParticleSystemQuad::setTotalParticles(int totalParticles) {
    if (totalParticles < 0) {
        log("ParticleSystemQuad: a negative particle count (%d) is ignored", totalParticles);
        return;
    }
    if (totalParticles > _allocatedParticles) {
        // Everything new is made before anything old goes: a failure leaves the emitter
        // as it was, safe to update and draw.
        ParticleData grown;
        if (!grown.init(totalParticles)) {
            log("ParticleSystemQuad: not enough memory for %d particles", totalParticles);
            return;
        }
        V3F_C4B_T2F_Quad* quads = nullptr;
        GLushort* indices = nullptr;
        // Inside a batch node the atlas holds the quads, so both pointers stay null and only the
        // particle arrays grow.
        if (_batchNode == nullptr && !particleQuadArrays(static_cast<size_t>(totalParticles), &quads, &indices)) {
            return;
        }
        // The live particles went with the old arrays.
        _particleData.swap(grown);
        _particleCount = 0;
        _allocatedParticles = _totalParticles = totalParticles;
        if (_batchNode != nullptr) {
            // The new arrays are not zeroed, so each particle must be given its slot in the block
            // before quads are built.
            for (int i = 0; i < totalParticles; ++i) _particleData.atlasIndex[i] = static_cast<unsigned int>(i);
        } else {
            std::free(_quads);
            std::free(_indices);
            _quads = quads;
            _indices = indices;
            initIndices();
            setupBuffers();
        }
        if (_texture != nullptr) {
            // The new quads start zeroed, coordinates included. In a batch node the call fills
            // this emitter's block of the atlas instead.
            const Size& size = _texture->getContentSize();
            initTexCoordsWithRect(Rect(0, 0, size.width, size.height));
        }
    } else {
        // Lowering the total keeps the larger arrays, so raising it again up to
        // _allocatedParticles needs no allocation.
        _totalParticles = totalParticles;
    }
    // At this rate, births over one average life add up to the total: 150 particles living 3
    // seconds gives 50 per second. It replaces any rate set before.
    _emissionRate = static_cast<float>(_totalParticles) / _life;
    resetSystem();
}

void ParticleSystemQuad::setBatchNode(ParticleBatchNode* batchNode) {
    if (_batchNode == batchNode) return;
    ParticleBatchNode* oldBatch = _batchNode;
    // From here _batchNode is the new value, and allocMemory, setTexture and the coordinates below
    // depend on it. The old node was saved first because its texture is still needed.
    ParticleSystem::setBatchNode(batchNode);

    if (batchNode == nullptr) {
        // Drawing itself again, with the batch node's texture.
        if (!allocMemory()) return;
        initIndices();
        // Must follow allocMemory, since it writes coordinates into the new quads, and precede
        // setupBuffers, which uploads them.
        setTexture(oldBatch->getTexture());
        setupBuffers();
    } else if (oldBatch == nullptr) {
        TextureAtlas* atlas = batchNode->getTextureAtlas();
        const ssize_t count = std::min(_totalParticles, _allocatedParticles);
        // The copy carries the texture coordinates into the atlas, as updateParticleQuads won't
        // write them. It happens only if the whole range fits. A move from one batch node to
        // another takes neither branch, having no quads of its own to copy.
        if (_quads != nullptr && atlas != nullptr && _atlasIndex >= 0 &&
            _atlasIndex + count <= atlas->getCapacity()) {
            std::memcpy(static_cast<void*>(atlas->getQuads() + _atlasIndex), _quads,
                        static_cast<size_t>(count) * kParticleQuadBytes);
        }
        std::free(_quads);
        std::free(_indices);
        _quads = nullptr;
        _indices = nullptr;
        deleteBuffers();
    }
}

} // namespace tessera
