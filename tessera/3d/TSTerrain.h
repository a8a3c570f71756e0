#pragma once
// A landscape from a grey-scale height map: one vertex per pixel, cut into chunks drawn
// at four levels of detail through a quad tree, textured with one detail texture or four
// blended by an alpha map, lit by a direction and an optional light map.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tessera/core/TSGeometry.h"
#include "tessera/core/math/TSAABB.h"
#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/platform/TSGLMacros.h"
#include "tessera/renderer/TSRenderState.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

class Camera;
class Image;
class Texture2D;
class Terrain;

// 32 bytes: the layout the fixed attribute slots are pointed at.
struct TerrainVertex {
    Vec3 _position;
    Tex2F _texcoord;
    Vec3 _normal;
};
static_assert(sizeof(TerrainVertex) == 32, "terrain vertex is 32 bytes");

// Index lists of one chunk, independent of GL (W x H cells, s = 2^lod). Rows and columns
// past the chunk's edge are clamped to it, so no index reaches past the chunk's vertices.
struct TerrainIndexLayout {
    // neighbourLods: left, right, previous row, next row; -1 where none.
    static std::vector<uint16_t> stitched(int width, int height, int lod, const int neighbourLods[4]);
    // skirtOffsets: K0 to K3, where each skirt starts in the chunk's vertices.
    static std::vector<uint16_t> skirted(int width, int height, int lod, const int skirtOffsets[4]);
    // The LOD for a horizontal distance d: the first k with d <= distances[k], else 3.
    static int lodForDistance(float distance, const float distances[3]);
    // Heights of the interior vertices at LOD 2 and 3 averaged over their neighbourhood
    // (row-major grid of (W + 1) x (H + 1) heights; the border keeps its heights).
    static void smooth(std::vector<float>& heights, const std::vector<float>& own, int width, int height, int lod);
};

class TerrainQuadNode;

class TerrainChunk {
public:
    TerrainChunk(Terrain* terrain, int row, int column, const Size& size);
    ~TerrainChunk();
    TerrainChunk(const TerrainChunk&) = delete;
    TerrainChunk& operator=(const TerrainChunk&) = delete;

    void build(int imageWidth, int imageHeight);
    void finish();
    void computeSlope();
    void computeBounds();
    void smoothForLod();
    void buildLodIndices();
    void buildSkirtIndices();
    void draw();
    // Drops the GL names of a lost context and uploads the vertices again.
    void recreateBuffers();

    std::vector<TerrainVertex> _originalVertices;
    std::vector<TerrainVertex> _currentVertices;
    GLuint _vbo = 0;
    GLuint _indexBuffer = 0;
    GLsizei _indexCount = 0;
    std::array<std::vector<uint16_t>, 4> _lodIndices;
    AABB _aabb;
    int _currentLod = 0;
    int _oldLod = -1;
    std::array<int, 5> _lastChoice{{-1, -1, -1, -1, -1}};  // own LOD, then the four neighbours
    TerrainChunk* _left = nullptr;
    TerrainChunk* _right = nullptr;
    TerrainChunk* _back = nullptr;   // previous row
    TerrainChunk* _front = nullptr;  // next row
    TerrainQuadNode* _parent = nullptr;
    int _posX;  // column
    int _posY;  // row
    Terrain* _terrain;
    Size _size;
    float _slope = 0.0f;

private:
    int neighbourLod(const TerrainChunk* chunk) const { return chunk != nullptr ? chunk->_currentLod : -1; }
};

class TerrainQuadNode {
public:
    TerrainQuadNode(int x, int y, int width, int height, Terrain* terrain);
    ~TerrainQuadNode();
    TerrainQuadNode(const TerrainQuadNode&) = delete;
    TerrainQuadNode& operator=(const TerrainQuadNode&) = delete;

    void updateWorldBounds(const Mat4& worldTransform);
    void setNeedDraw(bool needDraw);
    void cullAgainstCamera(Camera* camera);
    void drawVisible();

    TerrainQuadNode* _children[4] = {nullptr, nullptr, nullptr, nullptr};
    bool _isTerminal = false;
    TerrainChunk* _chunk = nullptr;
    int _posX, _posY, _height, _width;
    TerrainQuadNode* _parent = nullptr;
    AABB _localAABB;
    AABB _worldSpaceAABB;
    Terrain* _terrain;
    bool _needDraw = true;
};

class Terrain : public Node {
public:
    // How cracks between chunks of different detail are hidden.
    enum class CrackFix { SKIRTS = 0, STITCH_TO_COARSER = 1 };
    // The grid's limit in each direction.
    static constexpr int MAX_CHUNKS = 256;

    struct DetailMap {
        DetailMap() = default;
        DetailMap(const std::string& detailMapSrc, float size = 35.0f) : _detailMapSrc(detailMapSrc), _detailMapSize(size) {}
        std::string _detailMapSrc;
        float _detailMapSize = 35.0f;
    };

    struct TerrainData {
        TerrainData() = default;
        TerrainData(const std::string& heightMapSrc, const std::string& textureSrc, const Size& chunksize = Size(32, 32),
                    float mapHeight = 2, float mapScale = 0.1f);
        TerrainData(const std::string& heightMapSrc, const std::string& alphaMap, const DetailMap& detail1,
                    const DetailMap& detail2, const DetailMap& detail3, const DetailMap& detail4,
                    const Size& chunksize = Size(32, 32), float mapHeight = 2, float mapScale = 0.1f);
        Size _chunkSize;
        std::string _heightMapSrc;
        std::string _alphaMapSrc;
        DetailMap _detailMaps[4];
        float _mapHeight = 2.0f;
        float _mapScale = 0.1f;
        int _detailMapAmount = 0;
        float _skirtHeightRatio = 1.0f;
    };

    // Null when the height map cannot be read, breaks the size rule, or gives a chunk
    // layout the 16-bit indices or the grid cannot hold (logged).
    static Terrain* create(const TerrainData& parameter, CrackFix fixType = CrackFix::STITCH_TO_COARSER);
    bool initWithTerrainData(const TerrainData& parameter, CrackFix fixType);
    bool initHeightMap(const std::string& heightMap);
    bool initTextures();
    bool initProperties();

    float getHeight(float x, float z, Vec3* normal = nullptr) const;
    float getHeight(const Vec2& pos, Vec3* normal = nullptr) const { return getHeight(pos.x, pos.y, normal); }
    // Neighbours are clamped to the map.
    Vec3 getNormal(int pixelX, int pixelY) const;
    // The first byte of the pixel mapped to -half to +half of the map height.
    float getImageHeight(int pixelX, int pixelY) const;
    Vec2 convertToTerrainSpace(const Vec2& worldSpacePosition) const;
    std::vector<float> getHeightData() const;
    float getMinHeight() const { return _minHeight; }
    float getMaxHeight() const { return _maxHeight; }
    Size getTerrainSize() const { return Size(static_cast<float>(_imageWidth), static_cast<float>(_imageHeight)); }
    bool resetHeightMap(const std::string& heightMap);

    void setLightMap(const std::string& fileName);
    void setLightDir(const Vec3& lightDir) { _lightDir = lightDir; }
    void setAlphaMap(Texture2D* newAlphaMapTexture);
    void setDrawWire(bool boolValue) { _isDrawWire = boolValue; }
    void setIsEnableFrustumCull(bool boolValue) { _isEnableFrustumCull = boolValue; }
    void setSkirtHeightRatio(float ratio) { _skirtRatio = ratio; }
    void setLODDistance(float lod1, float lod2, float lod3);
    void setMaxDetailMapAmount(int maxValue) { _maxDetailMapValue = maxValue; }
    bool reload();

    void onEnter() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onDraw(const Mat4& transform, uint32_t flags);

    void selectLods(const Vec3& cameraPos);
    // Index buffers shared by chunks of the same LOD configuration.
    struct ChunkIndices {
        GLuint _indices = 0;
        GLsizei _size = 0;
    };
    bool findLodIndexBuffer(const std::array<int, 5>& lods, ChunkIndices* found) const;
    ChunkIndices addLodIndexBuffer(const std::array<int, 5>& lods, const std::vector<uint16_t>& indices);
    bool findSkirtIndexBuffer(int lod, ChunkIndices* found) const;
    ChunkIndices addSkirtIndexBuffer(int lod, const std::vector<uint16_t>& indices);

    // Inspection.
    CrackFix getCrackFixType() const { return _crackFixedType; }
    const TerrainData& getTerrainData() const { return _terrainData; }
    const std::vector<TerrainVertex>& getVertices() const { return _vertices; }
    TerrainChunk* getChunk(int row, int column) const;
    int getChunkRows() const { return _chunkRows; }
    int getChunkColumns() const { return _chunkColumns; }
    TerrainQuadNode* getQuadRoot() const { return _quadRoot.get(); }
    const float* getLODDistances() const { return _lodDistance; }
    size_t getLodIndexBufferCount() const { return _chunkLodIndicesSet.size(); }
    size_t getSkirtIndexBufferCount() const { return _chunkLodIndicesSkirtSet.size(); }
    const std::array<int, 4>& getSkirtOffsets() const { return _skirtVerticesOffset; }
    // Null outside 0..3.
    Texture2D* getDetailTexture(int i) const { return i >= 0 && i < 4 ? _detailMapTextures[i] : nullptr; }
    Texture2D* getAlphaMap() const { return _alphaMap; }
    Texture2D* getLightMap() const { return _lightMap; }
    // -1, as GL says of an unknown uniform, outside the slots below.
    GLint getUniformLocation(int which) const {
        return which >= 0 && which < UNIFORM_COUNT ? _uniformLocations[which] : -1;
    }
    // Which uniform getUniformLocation reads, in the order they are gathered.
    enum UniformSlot {
        U_TEXTURE0 = 0, U_ALPHA_MAP = 4, U_HAS_ALPHA = 5, U_HAS_LIGHT_MAP = 6, U_LIGHT_MAP = 7,
        U_DETAIL_SIZE0 = 8, U_LIGHT_DIR = 12, UNIFORM_COUNT = 13
    };
    bool isCameraViewChanged() const { return _isCameraViewChanged; }

protected:
    friend class TerrainChunk;
    friend class TerrainQuadNode;
    Terrain();
    ~Terrain() override;
    void cacheUniformAttribLocation();
    void clearChunks();
    void deleteIndexBuffers();
    Texture2D* loadDetailTexture(const std::string& path, bool mipmapped) const;

    struct LodIndexEntry {
        std::array<int, 5> key;  // own LOD, then left, right, previous row, next row
        ChunkIndices indices;
    };
    struct SkirtIndexEntry {
        int lod;
        ChunkIndices indices;
    };
    std::vector<LodIndexEntry> _chunkLodIndicesSet;
    std::vector<SkirtIndexEntry> _chunkLodIndicesSkirtSet;
    Mat4 _CameraMatrix;
    bool _isCameraViewChanged = true;
    TerrainData _terrainData;
    bool _isDrawWire = false;
    float _lodDistance[3] = {64, 128, 192};
    Texture2D* _detailMapTextures[4] = {nullptr, nullptr, nullptr, nullptr};
    Texture2D* _alphaMap = nullptr;
    Texture2D* _lightMap = nullptr;
    Vec3 _lightDir{-1.0f, -1.0f, 0.0f};
    CustomCommand _customCommand;
    std::unique_ptr<TerrainQuadNode> _quadRoot;
    std::vector<std::unique_ptr<TerrainChunk>> _chunkGrid;  // row-major, _chunkRows x _chunkColumns
    int _chunkRows = 0;
    int _chunkColumns = 0;
    std::vector<TerrainVertex> _vertices;
    int _imageWidth = 0;
    int _imageHeight = 0;
    int _pixelStride = 1;
    Size _chunkSize;
    bool _isEnableFrustumCull = true;
    int _maxDetailMapValue = 0;
    Image* _heightMapImage = nullptr;
    Mat4 _oldCameraModelMatrix;
    Mat4 _terrainModelMatrix;
    GLint _normalLocation = -1;
    GLint _positionLocation = -1;
    GLint _texcoordLocation = -1;
    float _maxHeight = -99999.0f;
    float _minHeight = 99999.0f;
    CrackFix _crackFixedType = CrackFix::STITCH_TO_COARSER;
    float _skirtRatio = 1.0f;
    std::array<int, 4> _skirtVerticesOffset{{0, 0, 0, 0}};
    GLint _uniformLocations[UNIFORM_COUNT];
    RenderState::StateBlock* _stateBlock = nullptr;  // retained
};

} // namespace tessera
