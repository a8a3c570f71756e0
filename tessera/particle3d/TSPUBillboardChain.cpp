/*
 * Keeps rings of elements in one shared array and turns them into camera-facing triangle strips.
 * Adding, changing or removing elements only edits the rings and raises dirty flags; render then
 * rebuilds the vertex and index arrays that are out of date, uploads them and queues one mesh
 * command. A slot in the element array owns two fixed vertices, so the index data depends only on
 * where the heads and tails stand. Resizing empties the chains and has the GPU buffers made again
 * at the next update. The texture is looked up in the cache at draw time, and the chain falls back
 * to an untextured shader when it isn't there.
 */
#include "tessera/particle3d/TSPUBillboardChain.h"

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/particle3d/TSPURender.h"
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

namespace {
// getChainElement returns a reference, so a refused index needs an object that outlives the call.
// This one has zero width and zero colour.
const PUBillboardChain::Element& puChainDefaultElement() {
    static const PUBillboardChain::Element element;
    return element;
}
} // namespace

PUBillboardChain::PUBillboardChain(const std::string& /*name*/, const std::string& texFile, size_t maxElements,
                                   size_t numberOfChains, bool useTextureCoords, bool useColours, bool dynamic)
    : _maxElementsPerChain(maxElements),
      _chainCount(numberOfChains),
      _useTexCoords(useTextureCoords),
      _useVertexColour(useColours),
      _dynamic(dynamic) {
    if (_maxElementsPerChain == 0) {
        log("PUBillboardChain: a chain of 0 elements is refused; 1 is used");
        _maxElementsPerChain = 1;
    }
    // Capped only after the element count is settled, because the limit depends on it: with 20
    // elements per chain, at most 32768 / 20 = 1638 chains are kept.
    _chainCount = capToSlots(_chainCount, _maxElementsPerChain, "chains");
    _stateBlock = RenderState::StateBlock::create();
    _stateBlock->retain();
    _stateBlock->setCullFace(false);
    _stateBlock->setCullFaceSide(GL_BACK);
    _stateBlock->setDepthTest(false);
    _stateBlock->setDepthWrite(false);
    _stateBlock->setBlend(true);
    setupChainContainers();
    // A refused name is not stored, so _texFile stays empty and getTextureName never looks it up
    // later.
    if (PURender::isSafeResourceName(texFile)) {
        _texFile = texFile;
    } else {
        log("PUBillboardChain: texture \"%s\" leaves the search paths; drawing without it", texFile.c_str());
    }
    init(_texFile);
}

// The texture is not released because the chain never retained it. The null checks cover buffers
// and program states that could not be created, or were never needed because nothing was drawn.
PUBillboardChain::~PUBillboardChain() {
    delete _meshCommand;
    if (_stateBlock != nullptr) _stateBlock->release();
    if (_glProgramState != nullptr) _glProgramState->release();
    if (_vertexBuffer != nullptr) _vertexBuffer->release();
    if (_indexBuffer != nullptr) _indexBuffer->release();
}

// The division rounds down, so value x other can't pass MAX_SLOTS. An `other` of 0 counts as 1,
// which avoids dividing by zero while there are no chains.
size_t PUBillboardChain::capToSlots(size_t value, size_t other, const char* what) {
    const size_t limit = MAX_SLOTS / (other == 0 ? 1 : other);
    if (value <= limit) return value;
    log("PUBillboardChain: %zu %s exceed the 16-bit index range; %zu are used", value, what, limit);
    return limit;
}

// A refused 0 leaves the chains and their elements untouched. Otherwise the chains are emptied
// even if the size stays the same. With 100 chains the cap is 32768 / 100 = 327 elements.
void PUBillboardChain::setMaxChainElements(size_t maxElements) {
    if (maxElements == 0) {
        log("PUBillboardChain: a chain of 0 elements is refused");
        return;
    }
    _maxElementsPerChain = capToSlots(maxElements, _chainCount, "elements per chain");
    setupChainContainers();
    _buffersNeedRecreating = _indexContentDirty = _vertexContentDirty = true;
}

// Unlike the element count, 0 is accepted here: the segment list becomes empty, the element
// methods then refuse any chain index, and render returns early.
void PUBillboardChain::setNumberOfChains(size_t numChains) {
    _chainCount = capToSlots(numChains, _maxElementsPerChain, "chains");
    setupChainContainers();
    _buffersNeedRecreating = _indexContentDirty = _vertexContentDirty = true;
}

// The vertex layout keeps its nine floats either way. The flag only decides whether
// updateVertexBuffer writes floats 3 and 4, so the contents have to be produced again.
void PUBillboardChain::setUseTextureCoords(bool use) {
    _useTexCoords = use;
    _vertexDeclDirty = _buffersNeedRecreating = true;
    _indexContentDirty = _vertexContentDirty = true;
}

// Only vertex data depends on the direction; the indices stay valid, so their flag is left alone.
void PUBillboardChain::setTextureCoordDirection(TexCoordDirection direction) {
    _texCoordDir = direction;
    _vertexContentDirty = true;
}

void PUBillboardChain::setOtherTextureCoordRange(float start, float end) {
    _otherTexCoordRange[0] = start;
    _otherTexCoordRange[1] = end;
    _vertexContentDirty = true;
}

void PUBillboardChain::setUseVertexColours(bool use) {
    _useVertexColour = use;
    _vertexDeclDirty = _buffersNeedRecreating = true;
    _indexContentDirty = _vertexContentDirty = true;
}

void PUBillboardChain::setDynamic(bool dynamic) {
    _dynamic = dynamic;
    _buffersNeedRecreating = _indexContentDirty = _vertexContentDirty = true;
}

// Chain i owns the slots from i * _maxElementsPerChain on; with 20 elements, chain 2 starts at
// slot 40. Changing the size moves these starts, so old heads and tails would point at the wrong
// elements and are reset. The dirty flags are left to the caller.
void PUBillboardChain::setupChainContainers() {
    _chainElementList.resize(_chainCount * _maxElementsPerChain);
    _chainSegmentList.resize(_chainCount);
    for (size_t i = 0; i < _chainCount; ++i) {
        ChainSegment& segment = _chainSegmentList[i];
        segment.start = i * _maxElementsPerChain;
        segment.head = segment.tail = SEGMENT_EMPTY;
    }
}

// The head moves down through the ring and wraps from 0 to the last slot. With 4 slots, the first
// element goes to slot 3 and the next three to 2, 1 and 0. A fifth wraps the head to 3, where it
// meets the tail, so the tail steps back to 2 and the oldest element is overwritten.
void PUBillboardChain::addChainElement(size_t chainIndex, const Element& element) {
    if (!validChain(chainIndex)) return;
    ChainSegment& segment = _chainSegmentList[chainIndex];
    if (segment.head == SEGMENT_EMPTY) {
        segment.head = segment.tail = _maxElementsPerChain - 1;
    } else {
        segment.head = segment.head == 0 ? _maxElementsPerChain - 1 : segment.head - 1;
        if (segment.head == segment.tail) {
            segment.tail = segment.tail == 0 ? _maxElementsPerChain - 1 : segment.tail - 1;
        }
    }
    _chainElementList[segment.start + segment.head] = element;
    _vertexContentDirty = _boundsDirty = _indexContentDirty = true;
}

void PUBillboardChain::removeChainElement(size_t chainIndex) {
    if (!validChain(chainIndex)) return;
    ChainSegment& segment = _chainSegmentList[chainIndex];
    if (segment.head == SEGMENT_EMPTY) return;
    // Head equal to tail means one element, not none, so removing the last one has to set
    // SEGMENT_EMPTY explicitly.
    if (segment.head == segment.tail) {
        segment.head = segment.tail = SEGMENT_EMPTY;
    } else {
        segment.tail = segment.tail == 0 ? _maxElementsPerChain - 1 : segment.tail - 1;
    }
    _vertexContentDirty = _boundsDirty = _indexContentDirty = true;
}

size_t PUBillboardChain::getNumChainElements(size_t chainIndex) const {
    if (!validChain(chainIndex)) return 0;
    const ChainSegment& segment = _chainSegmentList[chainIndex];
    if (segment.head == SEGMENT_EMPTY) return 0;
    // The ring has wrapped. With 4 slots, head 3 and tail 2 this gives 2 - 3 + 4 + 1 = 4. The
    // subtraction may pass below zero for a moment, but unsigned arithmetic wraps and the sum
    // comes out right.
    if (segment.tail < segment.head) return segment.tail - segment.head + _maxElementsPerChain + 1;
    return segment.tail - segment.head + 1;
}

void PUBillboardChain::updateChainElement(size_t chainIndex, size_t elementIndex, const Element& element) {
    // An invalid chain counts 0 elements, so this one test refuses a bad chain as well as a bad
    // element index.
    if (elementIndex >= getNumChainElements(chainIndex)) return;
    const ChainSegment& segment = _chainSegmentList[chainIndex];
    // Counts from the newest element and wraps at the end of the chain's slots: with head 3 and 4
    // slots, index 2 is slot (3 + 2) % 4 = 1. Head and tail don't move, so the indices need no
    // update.
    _chainElementList[segment.start + (segment.head + elementIndex) % _maxElementsPerChain] = element;
    _vertexContentDirty = _boundsDirty = true;
}

const PUBillboardChain::Element& PUBillboardChain::getChainElement(size_t chainIndex, size_t elementIndex) const {
    if (elementIndex >= getNumChainElements(chainIndex)) return puChainDefaultElement();
    const ChainSegment& segment = _chainSegmentList[chainIndex];
    return _chainElementList[segment.start + (segment.head + elementIndex) % _maxElementsPerChain];
}

void PUBillboardChain::clearChain(size_t chainIndex) {
    if (!validChain(chainIndex)) return;
    ChainSegment& segment = _chainSegmentList[chainIndex];
    segment.head = segment.tail = SEGMENT_EMPTY;
    _vertexContentDirty = _boundsDirty = _indexContentDirty = true;
}

void PUBillboardChain::clearAllChains() {
    for (size_t i = 0; i < _chainCount; ++i) clearChain(i);
}

// Makes buffers for the full capacity, not for the elements in use. The CPU arrays are sized even
// if a GPU buffer can't be created, so the update methods can still write to them. Nothing is
// uploaded here: whoever sets _buffersNeedRecreating must also mark both contents dirty, or the
// new buffers would stay unfilled.
void PUBillboardChain::setupBuffers() {
    if (!_buffersNeedRecreating) return;
    if (_vertexBuffer != nullptr) _vertexBuffer->release();
    if (_indexBuffer != nullptr) _indexBuffer->release();
    const size_t vertexCount = 2 * _chainElementList.size();
    _vertexBuffer = VertexBuffer::create(VERTEX_FLOATS * sizeof(float), static_cast<int>(vertexCount));
    if (_vertexBuffer != nullptr) _vertexBuffer->retain();
    const size_t oldVertices = _vertices.size() / VERTEX_FLOATS;
    _vertices.resize(vertexCount * VERTEX_FLOATS, 0.f);
    // Vertices added by the resize start with a white, opaque colour (floats 5 to 8). Without
    // vertex colours nothing else writes these floats, and zeros would leave the strip black and
    // transparent.
    for (size_t v = oldVertices; v < vertexCount; ++v) {
        float* vertex = &_vertices[v * VERTEX_FLOATS];
        for (int i = 5; i < 9; ++i) vertex[i] = 1.f;
    }
    // Six indices per slot is slightly more than an open strip can use: a full chain of 20
    // elements has 19 joins and writes 114 of its 120 indices.
    const size_t indexCount = _maxElementsPerChain * _chainCount * 6;
    _indexBuffer = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, static_cast<int>(indexCount));
    if (_indexBuffer != nullptr) _indexBuffer->retain();
    _indices.resize(indexCount, 0);
    _buffersNeedRecreating = false;
}

void PUBillboardChain::updateVertexBuffer(const Mat4& camMat) {
    setupBuffers();
    if (!_vertexContentDirty) return;
    // The translation part of the camera's node-to-world matrix is the eye's position in world
    // space.
    const Vec3 eyePosition(camMat.m[12], camMat.m[13], camMat.m[14]);
    for (const ChainSegment& segment : _chainSegmentList) {
        // A strip needs two elements; a lone one has no neighbour to take a direction from.
        // updateIndexBuffer skips the same chains, so their stale vertices are not drawn.
        if (segment.head == SEGMENT_EMPTY || segment.head == segment.tail) continue;
        size_t last = segment.head;
        // Walks from the newest element to the oldest. The head can lie above the tail after a
        // wrap, so the loop has no end condition and leaves through the break once the tail has
        // been written.
        for (size_t e = segment.head;; ++e) {
            if (e == _maxElementsPerChain) e = 0;
            const Element& element = _chainElementList[segment.start + e];
            const size_t next = e + 1 == _maxElementsPerChain ? 0 : e + 1;
            Vec3 tangent;
            // The ends have one neighbour and use the direction to or from it. Inner elements use
            // the line between both neighbours, so the two quads that meet there share one slanted
            // edge and leave no gap.
            if (e == segment.head) {
                tangent = _chainElementList[segment.start + next].position - element.position;
            } else if (e == segment.tail) {
                tangent = element.position - _chainElementList[segment.start + last].position;
            } else {
                tangent = _chainElementList[segment.start + next].position -
                          _chainElementList[segment.start + last].position;
            }
            const Vec3 toEye = eyePosition - element.position;
            Vec3 perpendicular;
            // The edge is at right angles to both the chain and the view line, which turns the
            // strip's flat side to the eye. For tangent (1, 0, 0), toEye (0, 0, 10) and width 4,
            // the cross product (0, -10, 0) becomes (0, -2, 0), so the two vertices lie 2 above
            // and 2 below the element.
            Vec3::cross(tangent, toEye, &perpendicular);
            perpendicular.normalize();
            perpendicular *= element.width * 0.5f;
            // The vertex pair follows from the slot, not from the order of the walk, and
            // updateIndexBuffer computes the same number. The highest slot, 32767, gives vertices
            // 65534 and 65535, the last that 16 bits can hold.
            const auto base = static_cast<uint16_t>((segment.start + e) * 2);
            float* minus = &_vertices[static_cast<size_t>(base) * VERTEX_FLOATS];
            float* plus = minus + VERTEX_FLOATS;
            const Vec3 minusPosition = element.position - perpendicular;
            const Vec3 plusPosition = element.position + perpendicular;
            minus[0] = minusPosition.x;
            minus[1] = minusPosition.y;
            minus[2] = minusPosition.z;
            plus[0] = plusPosition.x;
            plus[1] = plusPosition.y;
            plus[2] = plusPosition.z;
            if (_useVertexColour) {
                const float colour[4] = {element.colour.x, element.colour.y, element.colour.z, element.colour.w};
                for (int i = 0; i < 4; ++i) minus[5 + i] = plus[5 + i] = colour[i];
            }
            if (_useTexCoords) {
                // The element's coordinate runs along the chain and the other range across it.
                // With texCoord 0.25 and the range 0 to 1, TCD_U gives (0.25, 0) and (0.25, 1),
                // while TCD_V gives (0, 0.25) and (1, 0.25).
                if (_texCoordDir == TCD_U) {
                    minus[3] = element.texCoord;
                    minus[4] = _otherTexCoordRange[0];
                    plus[3] = element.texCoord;
                    plus[4] = _otherTexCoordRange[1];
                } else {
                    minus[3] = _otherTexCoordRange[0];
                    minus[4] = element.texCoord;
                    plus[3] = _otherTexCoordRange[1];
                    plus[4] = element.texCoord;
                }
            }
            if (e == segment.tail) break;
            last = e;
        }
    }
    if (_vertexBuffer != nullptr && !_vertices.empty()) {
        _vertexBuffer->updateVertices(_vertices.data(), static_cast<int>(_vertices.size() / VERTEX_FLOATS), 0);
    }
    _vertexContentDirty = false;
}

void PUBillboardChain::updateIndexBuffer() {
    setupBuffers();
    if (!_indexContentDirty) return;
    uint16_t position = 0;
    for (const ChainSegment& segment : _chainSegmentList) {
        if (segment.head == SEGMENT_EMPTY || segment.head == segment.tail) continue;
        size_t e = segment.head;
        while (e != segment.tail) {
            // Each join makes two triangles that share the edge from b + 1 to c. For slots 2 and 3
            // of the first chain, b is 4 and c is 6, which writes 4, 5, 6 and 5, 7, 6.
            const size_t n = e + 1 == _maxElementsPerChain ? 0 : e + 1;
            const auto b = static_cast<uint16_t>((segment.start + e) * 2);
            const auto c = static_cast<uint16_t>((segment.start + n) * 2);
            _indices[position++] = b;
            _indices[position++] = static_cast<uint16_t>(b + 1);
            _indices[position++] = c;
            _indices[position++] = static_cast<uint16_t>(b + 1);
            _indices[position++] = static_cast<uint16_t>(c + 1);
            _indices[position++] = c;
            e = n;
        }
    }
    _indexCountWritten = position;
    if (_indexBuffer != nullptr && !_indices.empty()) {
        _indexBuffer->updateIndices(_indices.data(), static_cast<int>(_indices.size()), 0);
    }
    _indexContentDirty = false;
}

// Picks the textured program only if the image loads, and the plain colour one otherwise. If no
// program or state can be had, it returns before touching the current state and mesh command; on
// the first call that leaves _meshCommand null, and render draws nothing.
void PUBillboardChain::init(const std::string& texFile) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_3D_PARTICLE_COLOR);
    _texture = nullptr;
    TextureCache* cache = EngineServices::getInstance()->getTextureCache();
    if (!texFile.empty() && cache != nullptr) {
        Texture2D* texture = cache->addImage(texFile);
        if (texture != nullptr) {
            _texture = texture;
            program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_3D_PARTICLE_TEXTURE);
        }
    }
    if (program == nullptr) return;
    GLProgramState* state = GLProgramState::create(program);
    if (state == nullptr) return;
    state->retain();
    if (_glProgramState != nullptr) _glProgramState->release();
    _glProgramState = state;
    // These offsets must match the order in which updateVertexBuffer fills a vertex: 36 bytes in
    // all, position at 0, texture coordinate at 12 and colour at 20.
    const auto stride = static_cast<GLsizei>(VERTEX_FLOATS * sizeof(float));
    _glProgramState->setVertexAttribPointer("a_position", 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    _glProgramState->setVertexAttribPointer("a_texCoord", 2, GL_FLOAT, GL_FALSE, stride,
                                            reinterpret_cast<GLvoid*>(3 * sizeof(float)));
    _glProgramState->setVertexAttribPointer("a_color", 4, GL_FLOAT, GL_FALSE, stride,
                                            reinterpret_cast<GLvoid*>(5 * sizeof(float)));
    delete _meshCommand;
    _meshCommand = new MeshCommand();
    _meshCommand->setTransparent(true);
    _meshCommand->setSkipBatching(true);
    // Overrides the constructor's setting: the chain is tested against the depth buffer but does
    // not write to it, so it can't hide transparent things drawn after it.
    _stateBlock->setDepthTest(true);
    _stateBlock->setDepthWrite(false);
    _stateBlock->setCullFaceSide(GL_BACK);
    // The strip turns to the camera, but its winding follows the direction of motion:
    // culling would hide every chain moving one way.
    _stateBlock->setCullFace(false);
}

// The cache is asked again on each draw because the chain holds no reference to its texture. If
// the file is cached but the chain has no texture, init picks it up; if it is gone, the pointer is
// dropped and init switches to the untextured program. Returns 0 when there is no texture.
GLuint PUBillboardChain::getTextureName() {
    TextureCache* cache = EngineServices::getInstance()->getTextureCache();
    if (!_texFile.empty() && cache != nullptr && cache->getTextureForKey(_texFile) != nullptr) {
        if (_texture == nullptr) init(_texFile);
        return _texture != nullptr ? _texture->getName() : 0;
    }
    if (_texture != nullptr || _texFile.empty() == false) {
        _texture = nullptr;
        init("");
    }
    return 0;
}

void PUBillboardChain::render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem) {
    Camera* camera = Camera::getVisitingCamera();
    // A mesh command exists only after init has also set a program state, so this one check covers
    // both.
    if (camera == nullptr || _chainSegmentList.empty() || _meshCommand == nullptr) return;
    // Both updates call setupBuffers; the first one rebuilds the buffers if needed and the second
    // finds the flag already cleared.
    updateVertexBuffer(camera->getNodeToWorldTransform());
    updateIndexBuffer();
    if (_vertices.empty() || _indices.empty() || _indexCountWritten == 0) return;
    if (_vertexBuffer == nullptr || _indexBuffer == nullptr) return;
    // Has to come before the mesh command is filled in: it may run init, which replaces both
    // _meshCommand and _glProgramState.
    const GLuint textureName = getTextureName();
    if (particleSystem != nullptr) _stateBlock->setBlendFunc(particleSystem->getBlendFunc());
    // Only what the last index update wrote is drawn; older entries past it are stale.
    _meshCommand->init(0.f, textureName, _glProgramState, _stateBlock, _vertexBuffer->getVBO(),
                       _indexBuffer->getVBO(), GL_TRIANGLES, GL_UNSIGNED_SHORT,
                       static_cast<ssize_t>(_indexCountWritten), transform, 8);
    _meshCommand->setTransparent(true);
    _meshCommand->setSkipBatching(true);
    _glProgramState->setUniformVec4("u_color", Vec4(1.f, 1.f, 1.f, 1.f));
    renderer->addCommand(_meshCommand);
}

void PUBillboardChain::setDepthTest(bool isDepthTest) { _stateBlock->setDepthTest(isDepthTest); }

void PUBillboardChain::setDepthWrite(bool isDepthWrite) { _stateBlock->setDepthWrite(isDepthWrite); }

} // namespace tessera
