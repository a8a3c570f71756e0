#pragma once
// Chains of camera-facing quads: each chain is a ring of elements inserted at the head,
// and consecutive elements are joined by a strip whose edges face the camera. Drawn as
// one transparent mesh command. Indices are 16-bit, so chains x elements stays within
// 32,768 slots (two vertices each).

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSQuaternion.h"
#include "tessera/core/math/TSVec3.h"
#include "tessera/core/math/TSVec4.h"
#include "tessera/platform/TSGLMacros.h"
#include "tessera/renderer/TSRenderState.h"

namespace tessera {

class GLProgramState;
class IndexBuffer;
class MeshCommand;
class ParticleSystem3D;
class Renderer;
class Texture2D;
class VertexBuffer;

class PUBillboardChain {
public:
    static constexpr size_t MAX_SLOTS = 32768;
    static constexpr size_t SEGMENT_EMPTY = static_cast<size_t>(-1);

    struct Element {
        Element() = default;
        Element(const Vec3& position, float width, float texCoord, const Vec4& colour, const Quaternion& orientation)
            : position(position), width(width), texCoord(texCoord), colour(colour), orientation(orientation) {}

        Vec3 position;
        float width = 0.f;
        float texCoord = 0.f;
        Vec4 colour{0.f, 0.f, 0.f, 0.f};
        Quaternion orientation;
    };
    enum TexCoordDirection : int32_t { TCD_U = 0, TCD_V = 1 };

    PUBillboardChain(const std::string& name, const std::string& texFile = "", size_t maxElements = 20,
                     size_t numberOfChains = 1, bool useTextureCoords = true, bool useColours = true,
                     bool dynamic = true);
    virtual ~PUBillboardChain();
    PUBillboardChain(const PUBillboardChain&) = delete;
    PUBillboardChain& operator=(const PUBillboardChain&) = delete;

    // 0 is refused; a value that would take chains x elements past 32,768 is capped.
    // Both empty every chain.
    virtual void setMaxChainElements(size_t maxElements);
    virtual size_t getMaxChainElements() const { return _maxElementsPerChain; }
    virtual void setNumberOfChains(size_t numChains);
    virtual size_t getNumberOfChains() const { return _chainCount; }
    virtual void setUseTextureCoords(bool use);
    virtual bool getUseTextureCoords() const { return _useTexCoords; }
    virtual void setTextureCoordDirection(TexCoordDirection direction);
    virtual TexCoordDirection getTextureCoordDirection() const { return _texCoordDir; }
    virtual void setOtherTextureCoordRange(float start, float end);
    virtual std::pair<float, float> getOtherTextureCoordRange() const { return {_otherTexCoordRange[0], _otherTexCoordRange[1]}; }
    virtual void setUseVertexColours(bool use);
    virtual bool getUseVertexColours() const { return _useVertexColour; }
    virtual void setDynamic(bool dynamic);
    virtual bool getDynamic() const { return _dynamic; }

    // Inserts at the head; a full chain loses its oldest element.
    virtual void addChainElement(size_t chainIndex, const Element& billboardChainElement);
    // Removes the oldest element.
    virtual void removeChainElement(size_t chainIndex);
    // Index 0 is the newest element. An index past the chain's count is refused.
    virtual void updateChainElement(size_t chainIndex, size_t elementIndex, const Element& billboardChainElement);
    // A default element for an index past the chain's count.
    virtual const Element& getChainElement(size_t chainIndex, size_t elementIndex) const;
    // 0 for an empty chain or one past the chain count.
    virtual size_t getNumChainElements(size_t chainIndex) const;
    virtual void clearChain(size_t chainIndex);
    virtual void clearAllChains();

    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem);
    void setDepthTest(bool isDepthTest);
    void setDepthWrite(bool isDepthWrite);

    // What the last updates wrote, for checks.
    const std::vector<float>& getVertices() const { return _vertices; }
    const std::vector<uint16_t>& getIndices() const { return _indices; }
    size_t getIndexCountWritten() const { return _indexCountWritten; }
    bool isTextured() const { return _texture != nullptr; }
    // The texture file once checked: an absolute name or one with ".." is refused.
    const std::string& getTextureFile() const { return _texFile; }

    virtual void setupChainContainers();
    virtual void setupVertexDeclaration() {}
    virtual void setupBuffers();
    virtual void updateVertexBuffer(const Mat4& camMat);
    virtual void updateIndexBuffer();

    static constexpr int VERTEX_FLOATS = 9;  // position 3, texture coordinate 2, colour 4

protected:
    struct ChainSegment {
        size_t start = 0;
        size_t head = SEGMENT_EMPTY;
        size_t tail = SEGMENT_EMPTY;
    };

    void init(const std::string& texFile);
    GLuint getTextureName();
    // Keeps maxElements x chains within the 16-bit index range, with a log line.
    static size_t capToSlots(size_t value, size_t other, const char* what);
    bool validChain(size_t chainIndex) const { return chainIndex < _chainSegmentList.size(); }

    size_t _maxElementsPerChain;
    size_t _chainCount;
    bool _useTexCoords;
    bool _useVertexColour;
    bool _dynamic;
    bool _vertexDeclDirty = true;
    bool _buffersNeedRecreating = true;
    bool _boundsDirty = true;
    bool _indexContentDirty = true;
    bool _vertexContentDirty = true;
    TexCoordDirection _texCoordDir = TCD_U;
    float _otherTexCoordRange[2] = {0.f, 1.f};
    bool _faceCamera = true;
    Vec3 _normalBase{1.f, 0.f, 0.f};
    std::vector<Element> _chainElementList;
    std::vector<ChainSegment> _chainSegmentList;

    MeshCommand* _meshCommand = nullptr;
    RenderState::StateBlock* _stateBlock = nullptr;
    Texture2D* _texture = nullptr;  // not retained: the cache keeps it
    GLProgramState* _glProgramState = nullptr;
    IndexBuffer* _indexBuffer = nullptr;
    VertexBuffer* _vertexBuffer = nullptr;
    std::vector<float> _vertices;  // VERTEX_FLOATS per vertex, two vertices per slot
    std::vector<uint16_t> _indices;
    size_t _indexCountWritten = 0;
    std::string _texFile;
};

} // namespace tessera
