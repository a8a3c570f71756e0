/*
 * Builds a landscape from a height-map image and answers height queries on it. Creation loads the
 * height map, then the textures, then the render settings; the first step validates the sizes,
 * makes the vertices and normals, cuts them into linked chunks and puts a quad tree on top. The
 * chunk grid owns the chunks, and the tree and the neighbour links only point into it. Height
 * queries read the kept image, not the vertices. Shader locations are gathered on entering the
 * scene, and again when the alpha map changes while running.
 */
#include "tessera/3d/TSTerrain.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/platform/TSImage.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSTexture2D.h"

namespace tessera {

namespace {

// Subtracting one flips the lowest set bit and those below it, so the AND is zero only for a
// single bit: 64 & 63 is 0, but 96 & 95 is 64. The first test keeps out zero, which would
// otherwise pass.
bool terrainIsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Bytes per pixel of a decoded format whose first byte is a usable height; 0 for the
// compressed formats, which have no such byte.
int terrainPixelStride(PixelFormat format) {
    switch (format) {
    case PixelFormat::BGRA8888:
    case PixelFormat::RGBA8888:
        return 4;
    case PixelFormat::RGB888:
        return 3;
    case PixelFormat::RGB565:
    case PixelFormat::AI88:
    case PixelFormat::RGBA4444:
    case PixelFormat::RGB5A1:
        return 2;
    case PixelFormat::A8:
    case PixelFormat::I8:
        return 1;
    default:
        return 0;
    }
}

// Every chunk holds (W + 1) x (H + 1) grid vertices plus, in skirt mode, 2 (W + 1) + 2 (H + 1)
// skirt vertices; all of them must be reachable by 16-bit indices.
constexpr long kTerrainMaxChunkVertices = 65536;

} // namespace

// Leaves the detail map amount at 0. The single texture still loads, because initTextures reads
// entry 0 without looking at the amount when there is no alpha map.
Terrain::TerrainData::TerrainData(const std::string& heightMapSrc, const std::string& textureSrc, const Size& chunksize,
                                  float mapHeight, float mapScale)
    : _chunkSize(chunksize), _heightMapSrc(heightMapSrc), _mapHeight(mapHeight), _mapScale(mapScale) {
    _detailMaps[0]._detailMapSrc = textureSrc;
}

Terrain::TerrainData::TerrainData(const std::string& heightMapSrc, const std::string& alphaMap,
                                  const DetailMap& detail1, const DetailMap& detail2, const DetailMap& detail3,
                                  const DetailMap& detail4, const Size& chunksize, float mapHeight, float mapScale)
    : _chunkSize(chunksize),
      _heightMapSrc(heightMapSrc),
      _alphaMapSrc(alphaMap),
      _mapHeight(mapHeight),
      _mapScale(mapScale),
      _detailMapAmount(4) {
    _detailMaps[0] = detail1;
    _detailMaps[1] = detail2;
    _detailMaps[2] = detail3;
    _detailMaps[3] = detail4;
}

Terrain::Terrain() {
    // The array has no initializer in the class. GL ignores uniform writes to location -1, so that
    // value stands for a uniform not gathered yet.
    for (GLint& location : _uniformLocations) location = -1;
}

Terrain::~Terrain() {
    TS_SAFE_RELEASE(_stateBlock);
    TS_SAFE_RELEASE(_alphaMap);
    TS_SAFE_RELEASE(_lightMap);
    TS_SAFE_RELEASE(_heightMapImage);
    for (Texture2D*& texture : _detailMapTextures) TS_SAFE_RELEASE_NULL(texture);
    // Done in the body, while the other members still exist, because chunks and tree nodes hold a
    // raw pointer back to this terrain.
    clearChunks();
    deleteIndexBuffers();
}

Terrain* Terrain::create(const TerrainData& parameter, CrackFix fixType) {
    auto* terrain = new (std::nothrow) Terrain();
    if (terrain == nullptr) return nullptr;
    if (!terrain->initWithTerrainData(parameter, fixType)) {
        terrain->release();
        return nullptr;
    }
    terrain->autorelease();
    return terrain;
}

// Parameters are stored before initHeightMap runs, since it reads the map height, map scale and
// chunk size from the members. Only its result decides success: a terrain whose textures fail to
// load is still created, with null texture slots.
bool Terrain::initWithTerrainData(const TerrainData& parameter, CrackFix fixType) {
    _skirtRatio = parameter._skirtHeightRatio;
    _terrainData = parameter;
    _crackFixedType = fixType;
    _isCameraViewChanged = true;
    _chunkSize = parameter._chunkSize;
    const bool heightMapReady = initHeightMap(parameter._heightMapSrc);
    initTextures();
    initProperties();
    return heightMapReady;
}

void Terrain::clearChunks() {
    // The tree goes before the grid, because its nodes point at chunks that the grid owns.
    _quadRoot.reset();
    _chunkGrid.clear();
    _chunkRows = 0;
    _chunkColumns = 0;
}

// Needs the GL context that made the buffers. Emptying the lists afterwards keeps a later call
// from deleting the same names twice.
void Terrain::deleteIndexBuffers() {
    for (auto& entry : _chunkLodIndicesSet) glDeleteBuffers(1, &entry.indices._indices);
    for (auto& entry : _chunkLodIndicesSkirtSet) glDeleteBuffers(1, &entry.indices._indices);
    _chunkLodIndicesSet.clear();
    _chunkLodIndicesSkirtSet.clear();
}

// Row-major lookup: with 4 columns, row 1 and column 2 give index 6. Null outside the grid is
// relied on when neighbours are linked, where chunks on the rim ask for row or column -1.
TerrainChunk* Terrain::getChunk(int row, int column) const {
    if (row < 0 || column < 0 || row >= _chunkRows || column >= _chunkColumns) return nullptr;
    return _chunkGrid[static_cast<size_t>(row) * _chunkColumns + column].get();
}

bool Terrain::initHeightMap(const std::string& heightMap) {
    TS_SAFE_RELEASE_NULL(_heightMapImage);
    _heightMapImage = new (std::nothrow) Image();
    if (_heightMapImage == nullptr) return false;
    if (!_heightMapImage->initWithImageFile(heightMap)) {
        log("3d: terrain: height map %s is missing or not a picture", heightMap.c_str());
        _imageWidth = _imageHeight = 0;
        return false;
    }
    _imageWidth = _heightMapImage->getWidth();
    _imageHeight = _heightMapImage->getHeight();

    // Both sides must follow the same rule: 512x256 and 513x257 pass, while 512x257 fails.
    const bool powerOfTwo = _imageWidth >= 1 && terrainIsPowerOfTwo(_imageWidth) && terrainIsPowerOfTwo(_imageHeight);
    const bool onePlus = _imageWidth >= 2 && _imageHeight >= 2 && terrainIsPowerOfTwo(_imageWidth - 1) &&
                         terrainIsPowerOfTwo(_imageHeight - 1);
    if (!powerOfTwo && !onePlus) {
        log("3d: terrain: height map %s is %dx%d: sides must both be 2^n or both 2^n + 1", heightMap.c_str(),
            _imageWidth, _imageHeight);
        return false;
    }
    _pixelStride = terrainPixelStride(_heightMapImage->getRenderFormat());
    // This length test is what lets getImageHeight index the pixels without a check of its own.
    // Widening before the multiplication keeps the product from overflowing an int.
    if (_pixelStride == 0 ||
        _heightMapImage->getDataLen() < static_cast<ssize_t>(_imageWidth) * _imageHeight * _pixelStride) {
        log("3d: terrain: height map %s has no plain pixel bytes", heightMap.c_str());
        return false;
    }

    // Bounded before anything is allocated: the chunk grid, and 16-bit chunk indices.
    const double chunkW = std::floor(_chunkSize.width), chunkH = std::floor(_chunkSize.height);
    // Counts skirt vertices in either crack mode. A 32x32 chunk needs 33 * 33 + 66 + 66 = 1221
    // vertices; the largest square that fits is 253x253 with 65532, as 254x254 would need 66045.
    // The negated comparison also rejects a size that is not a number, and doubles keep huge sizes
    // from overflowing.
    if (!(chunkW >= 1.0 && chunkH >= 1.0) ||
        (chunkW + 1) * (chunkH + 1) + 2 * (chunkW + 1) + 2 * (chunkH + 1) > kTerrainMaxChunkVertices) {
        log("3d: terrain: chunk size %gx%g is below 1 or overflows 16-bit indices", _chunkSize.width,
            _chunkSize.height);
        return false;
    }
    // The fraction is cut off, so the extra pixel of a 2^n + 1 map adds no chunk: 513 / 32 is
    // 16.03 and gives 16, the same as 512 / 32.
    const int rows = static_cast<int>(_imageHeight / chunkH);
    const int columns = static_cast<int>(_imageWidth / chunkW);
    if (rows > MAX_CHUNKS || columns > MAX_CHUNKS) {
        log("3d: terrain: %dx%d chunks exceed the grid's %d in a direction", columns, rows, MAX_CHUNKS);
        return false;
    }
    // The floored size is kept, so chunks and LOD distances work with whole cells.
    _chunkSize = Size(static_cast<float>(chunkW), static_cast<float>(chunkH));

    // Vertices, one per pixel, row after row.
    const float scale = _terrainData._mapScale;
    // Starts from opposite extremes, so the first pixel replaces both and nothing of an earlier
    // map remains.
    _maxHeight = -99999.0f;
    _minHeight = 99999.0f;
    _vertices.clear();
    _vertices.reserve(static_cast<size_t>(_imageWidth) * _imageHeight);
    for (int i = 0; i < _imageHeight; ++i) {
        for (int j = 0; j < _imageWidth; ++j) {
            const float height = getImageHeight(j, i);
            TerrainVertex vertex;
            // Centres the map on the node's origin with an integer half. At scale 0.1, a width of
            // 513 runs from -25.6 to 25.6, and a width of 512 from -25.6 to 25.5. The map scale
            // acts on x and z only; the height already includes the map height.
            vertex._position = Vec3(j * scale - scale * (_imageWidth / 2), height, i * scale - scale * (_imageHeight / 2));
            vertex._texcoord = Tex2F(static_cast<float>(j) / _imageWidth, static_cast<float>(i) / _imageHeight);
            vertex._normal = Vec3::ZERO;
            _vertices.push_back(vertex);
            _maxHeight = std::max(_maxHeight, height);
            _minHeight = std::min(_minHeight, height);
        }
    }
    // Normals: the sum of the faces around each vertex.
    for (int i = 0; i + 1 < _imageHeight; ++i) {
        for (int j = 0; j + 1 < _imageWidth; ++j) {
            const int b = i * _imageWidth + j;
            // Splits the cell along the diagonal from its right neighbour to the vertex below.
            // Both triangles are wound so that the cross product points up for a positive map
            // scale; reversing one would make the sums cancel.
            const int triangles[2][3] = {{b, b + _imageWidth, b + 1}, {b + 1, b + _imageWidth, b + _imageWidth + 1}};
            for (const auto& t : triangles) {
                const Vec3& p0 = _vertices[t[0]]._position;
                Vec3 normal;
                Vec3::cross(_vertices[t[1]]._position - p0, _vertices[t[2]]._position - p0, &normal);
                // Normalized before adding, so each face counts equally whatever its area.
                normal.normalize();
                for (int k = 0; k < 3; ++k) _vertices[t[k]]._normal += normal;
            }
        }
    }
    for (TerrainVertex& vertex : _vertices) vertex._normal.normalize();

    clearChunks();
    _chunkRows = rows;
    _chunkColumns = columns;
    _chunkGrid.resize(static_cast<size_t>(rows) * columns);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            auto chunk = std::make_unique<TerrainChunk>(this, r, c, _chunkSize);
            chunk->build(_imageWidth, _imageHeight);
            _chunkGrid[static_cast<size_t>(r) * columns + c] = std::move(chunk);
        }
    }
    // A second pass, because a link can only be set once the chunk it points to exists.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            TerrainChunk* chunk = getChunk(r, c);
            chunk->_left = getChunk(r, c - 1);
            chunk->_right = getChunk(r, c + 1);
            chunk->_back = getChunk(r - 1, c);
            chunk->_front = getChunk(r + 1, c);
        }
    }
    _quadRoot.reset(new TerrainQuadNode(0, 0, _imageWidth, _imageHeight, this));
    // Overwrites distances set earlier, so custom ones must be set again after a new height map
    // loads. A chunk width of 32 gives 32, 64 and 96.
    setLODDistance(_chunkSize.width, 2 * _chunkSize.width, 3 * _chunkSize.width);
    return true;
}

// With a map height of 2, byte 0 gives -1 and byte 255 gives +1. Coordinates beyond the image read
// the nearest edge pixel, and without a loaded image the result is 0. The node's y scale is not
// included; callers apply it.
float Terrain::getImageHeight(int pixelX, int pixelY) const {
    if (_heightMapImage == nullptr || _imageWidth <= 0 || _imageHeight <= 0) return 0.0f;
    pixelX = std::min(std::max(pixelX, 0), _imageWidth - 1);
    pixelY = std::min(std::max(pixelY, 0), _imageHeight - 1);
    const unsigned char* data = _heightMapImage->getData();
    const double byte = data[(static_cast<size_t>(pixelX) + static_cast<size_t>(pixelY) * _imageWidth) * _pixelStride];
    return static_cast<float>(byte / 255.0 * _terrainData._mapHeight - 0.5 * _terrainData._mapHeight);
}

Vec3 Terrain::getNormal(int pixelX, int pixelY) const {
    // Heights are read clamped to the image; so is the neighbour, even of INT_MAX.
    const int nextX = pixelX < INT_MAX ? pixelX + 1 : pixelX;
    const int nextY = pixelY < INT_MAX ? pixelY + 1 : pixelY;
    const float scaleY = getScaleY();
    const float a = getImageHeight(pixelX, pixelY) * scaleY;
    const float b = getImageHeight(pixelX, nextY) * scaleY;
    const float c = getImageHeight(nextX, pixelY) * scaleY;
    const float d = getImageHeight(nextX, nextY) * scaleY;
    // The constant 2 keeps the vector from having zero length, so normalizing is defined for any
    // finite heights; flat ground gives (0, 1, 0).
    Vec3 normal(c - b, 2.0f, d - a);
    normal.normalize();
    return normal;
}

// Takes world x and z, the latter in the y field, and returns fractional pixel coordinates. With
// an identity transform, 512 pixels and scale 0.1, the corner is -25.6 and the extent 51.2, so
// world 0 becomes pixel 256.
Vec2 Terrain::convertToTerrainSpace(const Vec2& worldSpacePosition) const {
    const Mat4 world = getNodeToWorldTransform();
    const float scale = _terrainData._mapScale;
    Vec3 corner;
    // The corner is transformed as a point (w = 1) and the extent below as a direction (w = 0), so
    // the node's translation enters only once.
    world.transformVector(_imageWidth * (-scale) * 0.5f, 0.0f, _imageHeight * (-scale) * 0.5f, 1.0f, &corner);
    Vec3 extent;
    world.transformVector(_imageWidth * scale, 0.0f, _imageHeight * scale, 0.0f, &extent);
    // A zero extent makes this infinite or not a number, which getHeight's range test then treats
    // as outside.
    const float px = (worldSpacePosition.x - corner.x) / extent.x * _imageWidth;
    const float pz = (worldSpacePosition.y - corner.z) / extent.z * _imageHeight;
    return Vec2(px, pz);
}

// Blends the four pixels around the position. The result includes the node's y scale but not its y
// position. Outside the map it returns 0, which is also a valid height, so a caller that must tell
// them apart should pass a normal and test it for zero.
float Terrain::getHeight(float x, float z, Vec3* normal) const {
    const Vec2 pos = convertToTerrainSpace(Vec2(x, z));
    const float px = pos.x, pz = pos.y;
    // Written so that a coordinate that is not a number lands outside too.
    if (!(px >= 0.0f && px < _imageWidth - 1 && pz >= 0.0f && pz < _imageHeight - 1)) {
        if (normal != nullptr) *normal = Vec3::ZERO;
        return 0.0f;
    }
    // The range test must come first: converting an out-of-range float to int is undefined. Its
    // strict upper bound also keeps i + 1 and j + 1 on the image.
    const int i = static_cast<int>(px);
    const int j = static_cast<int>(pz);
    const float u = px - i;
    const float v = pz - j;
    const float scaleY = getScaleY();
    const float a = getImageHeight(i, j) * scaleY;
    const float b = getImageHeight(i, j + 1) * scaleY;
    const float c = getImageHeight(i + 1, j) * scaleY;
    const float d = getImageHeight(i + 1, j + 1) * scaleY;
    if (normal != nullptr) {
        *normal = Vec3(c - b, 2.0f, d - a);
        normal->normalize();
    }
    // The weights sum to 1. For u = 0.25 and v = 0.5 they are 0.375 for a and b, and 0.125 for c
    // and d.
    return (1 - u) * (1 - v) * a + (1 - u) * v * b + u * (1 - v) * c + u * v * d;
}

// One height per pixel, row after row, without the node's y scale. Empty when no height map has
// been built.
std::vector<float> Terrain::getHeightData() const {
    std::vector<float> heights;
    heights.reserve(_vertices.size());
    for (const TerrainVertex& vertex : _vertices) heights.push_back(vertex._position.y);
    return heights;
}

// Clears the old landscape before loading, so a failed load leaves no vertices or chunks rather
// than the previous ones. Scale, map height and chunk size carry over.
bool Terrain::resetHeightMap(const std::string& heightMap) {
    TS_SAFE_RELEASE_NULL(_heightMapImage);
    _vertices.clear();
    clearChunks();
    return initHeightMap(heightMap);
}

// The caller owns the returned reference. Null means the image or texture could not be made; the
// temporary image is released on both paths.
Texture2D* Terrain::loadDetailTexture(const std::string& path, bool mipmapped) const {
    auto* image = new (std::nothrow) Image();
    if (image == nullptr) return nullptr;
    Texture2D* texture = nullptr;
    if (image->initWithImageFile(path)) {
        texture = new (std::nothrow) Texture2D();
        if (texture != nullptr && texture->initWithImage(image)) {
            if (mipmapped) {
                // The levels must exist before a mipmap filter is used, since GL treats a texture
                // lacking them as incomplete.
                texture->generateMipmap();
                texture->setTexParameters({GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT});
            }
        } else {
            // Covers a failed allocation, where there is nothing to release, and a failed init.
            // Both end as null, which the log test below relies on.
            TS_SAFE_RELEASE_NULL(texture);
        }
    }
    if (texture == nullptr) log("3d: terrain: texture %s cannot be read", path.c_str());
    image->release();
    return texture;
}

// Releases the previous textures first, because reload runs this again. A texture that fails to
// load leaves its slot null and the result is still true.
bool Terrain::initTextures() {
    for (Texture2D*& texture : _detailMapTextures) TS_SAFE_RELEASE_NULL(texture);
    TS_SAFE_RELEASE_NULL(_alphaMap);
    // Only four samplers exist: further entries are ignored.
    const int amount = std::min(std::max(_terrainData._detailMapAmount, 0), 4);
    if (!_terrainData._alphaMapSrc.empty()) {
        _alphaMap = loadDetailTexture(_terrainData._alphaMapSrc, false);
        // Clamped so that filtering at the border does not mix in texels from the opposite edge,
        // as repeating would.
        if (_alphaMap != nullptr) _alphaMap->setTexParameters({GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE});
        for (int i = 0; i < amount; ++i) {
            _detailMapTextures[i] = loadDetailTexture(_terrainData._detailMaps[i]._detailMapSrc, true);
        }
    } else {
        _detailMapTextures[0] = loadDetailTexture(_terrainData._detailMaps[0]._detailMapSrc, true);
    }
    setMaxDetailMapAmount(amount);
    return true;
}

void Terrain::setLightMap(const std::string& fileName) {
    TS_SAFE_RELEASE_NULL(_lightMap);
    _lightMap = loadDetailTexture(fileName, false);
    if (_lightMap != nullptr) _lightMap->setTexParameters({GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT});
}

void Terrain::setAlphaMap(Texture2D* newAlphaMapTexture) {
    // Retained before the old one is released, so passing the current alpha map again cannot
    // destroy it in between. Null removes the map.
    TS_SAFE_RETAIN(newAlphaMapTexture);
    TS_SAFE_RELEASE(_alphaMap);
    _alphaMap = newAlphaMapTexture;
    // The sampler locations depend on whether an alpha map is there.
    if (_running) cacheUniformAttribLocation();
}

void Terrain::setLODDistance(float lod1, float lod2, float lod3) {
    _lodDistance[0] = lod1;
    _lodDistance[1] = lod2;
    _lodDistance[2] = lod3;
}

bool Terrain::initProperties() {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_3D_TERRAIN);
    if (program != nullptr) setGLProgramState(GLProgramState::create(program));
    // Lets a repeated init replace the block without leaking it. The retain below matches the
    // release in the destructor.
    TS_SAFE_RELEASE(_stateBlock);
    _stateBlock = RenderState::StateBlock::create();
    TS_SAFE_RETAIN(_stateBlock);
    if (_stateBlock != nullptr) {
        _stateBlock->setBlend(false);
        _stateBlock->setDepthWrite(true);
        _stateBlock->setDepthTest(true);
        _stateBlock->setCullFace(true);
    }
    setDrawWire(false);
    setIsEnableFrustumCull(true);
    setAnchorPoint(Vec2(0.0f, 0.0f));
    return true;
}

// Meant for after the GL context is lost. The index lists are emptied without deleteIndexBuffers,
// because the new context may already have given the same names to other buffers, which a delete
// would destroy.
bool Terrain::reload() {
    for (auto& chunk : _chunkGrid) chunk->recreateBuffers();
    // The old names died with the context.
    _chunkLodIndicesSet.clear();
    _chunkLodIndicesSkirtSet.clear();
    _isCameraViewChanged = true;
    return initTextures();
}

void Terrain::cacheUniformAttribLocation() {
    GLProgram* program = getGLProgram();
    if (program == nullptr) return;
    _positionLocation = program->getAttribLocation("a_position");
    _texcoordLocation = program->getAttribLocation("a_texCoord");
    _normalLocation = program->getAttribLocation("a_normal");
    // Cleared first because the two branches below fill different slots; otherwise a switch from
    // an alpha map to none would keep the old detail locations.
    for (GLint& location : _uniformLocations) location = -1;
    _uniformLocations[U_HAS_ALPHA] = program->getUniformLocation("u_has_alpha");
    _uniformLocations[U_HAS_LIGHT_MAP] = program->getUniformLocation("u_has_light_map");
    if (_alphaMap != nullptr) {
        // With four detail maps, i fills texture slots 0 to 3 and size slots 8 to 11. Array
        // elements are looked up singly, for example as u_detailSize[2].
        for (int i = 0; i < _maxDetailMapValue; ++i) {
            char name[32];
            std::snprintf(name, sizeof(name), "u_texture%d", i);
            _uniformLocations[U_TEXTURE0 + i] = program->getUniformLocation(name);
            std::snprintf(name, sizeof(name), "u_detailSize[%d]", i);
            _uniformLocations[U_DETAIL_SIZE0 + i] = program->getUniformLocation(name);
        }
        _uniformLocations[U_ALPHA_MAP] = program->getUniformLocation("u_alphaMap");
    } else {
        _uniformLocations[U_TEXTURE0] = program->getUniformLocation("u_texture0");
    }
    _uniformLocations[U_LIGHT_MAP] = program->getUniformLocation("u_lightMap");
    _uniformLocations[U_LIGHT_DIR] = program->getUniformLocation("u_lightDir");
}

// If a script takes the event, nothing below runs, including the world bounds and the shader
// locations. Gathering locations this late lets an alpha map set before entry be taken into
// account.
void Terrain::onEnter() {
    if (_scriptType == kScriptTypeOwnsObjects && ScriptEngineManager::currentEngine() != nullptr &&
        ScriptEngineManager::sendNodeEventIfNotFromScript(this, kNodeOnEnter)) {
        return;
    }
    Node::onEnter();
    // Taken after the base class has entered, and before the bounds, which are computed from it.
    // The tree is absent when no height map was built.
    _terrainModelMatrix = getNodeToWorldTransform();
    if (_quadRoot) _quadRoot->updateWorldBounds(_terrainModelMatrix);
    cacheUniformAttribLocation();
}

} // namespace tessera
