// The drawing half of the terrain: chunks, their index layouts, the quad tree and the
// per-frame pass.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "tessera/3d/TSTerrain.h"
#include "tessera/core/TSEngineServices.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/scene2d/TSCamera.h"

namespace tessera {

namespace {

// Chunk-local vertex (row i, column j), clamped to the chunk.
struct TerrainGridIndex {
    // Both count cells, so a row holds width + 1 vertices. With width 4, row 1, column 2 is index
    // 1 * 5 + 2 = 7.
    int width, height;
    uint16_t operator()(int i, int j) const {
        i = std::min(std::max(i, 0), height);
        j = std::min(std::max(j, 0), width);
        // Indices are 16 bits wide, so the grid, and any skirt vertices numbered after it, must
        // fit in 65536 vertices.
        return static_cast<uint16_t>(i * (width + 1) + j);
    }
};

void terrainPush(std::vector<uint16_t>& list, uint16_t a, uint16_t b, uint16_t c) {
    list.push_back(a);
    list.push_back(b);
    list.push_back(c);
}

// Covers rows i0 to i1 and columns j0 to j1 with squares of s cells, two triangles each, split
// along the diagonal from (i + s, j) to (i, j + s). An empty range adds nothing, and a last step
// past the chunk is clamped by idx.
void terrainPlainCells(std::vector<uint16_t>& list, const TerrainGridIndex& idx, int s, int i0, int i1, int j0, int j1) {
    for (int i = i0; i < i1; i += s) {
        for (int j = j0; j < j1; j += s) {
            terrainPush(list, idx(i, j), idx(i + s, j), idx(i, j + s));
            terrainPush(list, idx(i, j + s), idx(i + s, j), idx(i + s, j + s));
        }
    }
}

} // namespace

// --- index layouts ---------------------------------------------------------------------

std::vector<uint16_t> TerrainIndexLayout::stitched(int W, int H, int lod, const int n[4]) {
    // Each entry of n is a neighbour's level, in the order left, right, back, front. Only a
    // coarser neighbour matters here: the finer side of a shared edge adapts, so a chunk next to
    // finer ones keeps its plain edge.
    const TerrainGridIndex idx{W, H};
    const int s = 1 << lod;
    const int S = 2 * s;
    const bool left = n[0] > lod, right = n[1] > lod, back = n[2] > lod, front = n[3] > lod;
    std::vector<uint16_t> list;
    if (!left && !right && !back && !front) {
        terrainPlainCells(list, idx, s, 0, H, 0, W);
        return list;
    }
    // With at least one coarser neighbour, the plain grid shrinks by one step on each side. The
    // ring left open is filled by the four edge strips below, each stitched or plain by its own
    // neighbour.
    terrainPlainCells(list, idx, s, s, H - s, s, W - s);
    // Corner squares belong to the column strips unless the row beside them is stitched. A
    // stitched row runs the full width and takes its corners itself, so a plain column then starts
    // or ends one step further in.
    const int start = back ? s : 0;
    const int end = front ? H - s : H;
    // First column.
    if (left) {
        // Each pass spans two steps and joins three inner vertices to two outer ones, skipping the
        // edge vertex between them that the coarser side lacks. For a 4 by 4 chunk at level 0, the
        // first pass gives 1,0,10, then 1,10,6, then 6,10,11; edge vertex 5 is unused, so no gap
        // can open there.
        for (int i = 0; i < H; i += S) {
            terrainPush(list, idx(i, s), idx(i, 0), idx(i + S, 0));
            terrainPush(list, idx(i, s), idx(i + S, 0), idx(i + s, s));
            terrainPush(list, idx(i + s, s), idx(i + S, 0), idx(i + S, s));
        }
    } else {
        for (int i = start; i < end; i += s) {
            terrainPush(list, idx(i, s), idx(i, 0), idx(i + s, 0));
            terrainPush(list, idx(i, s), idx(i + s, 0), idx(i + s, s));
        }
    }
    // Last column.
    if (right) {
        // Mirror of the left strip: the edge at column W advances by S while the inner column W -
        // s advances by s. The vertex order is chosen to keep the same winding as the plain cells.
        for (int i = 0; i < H; i += S) {
            terrainPush(list, idx(i, W), idx(i, W - s), idx(i + s, W - s));
            terrainPush(list, idx(i, W), idx(i + s, W - s), idx(i + S, W - s));
            terrainPush(list, idx(i, W), idx(i + S, W - s), idx(i + S, W));
        }
    } else {
        for (int i = start; i < end; i += s) {
            terrainPush(list, idx(i, W), idx(i, W - s), idx(i + s, W - s));
            terrainPush(list, idx(i, W), idx(i + s, W - s), idx(i + s, W));
        }
    }
    // Last row.
    if (front) {
        // Runs from 0 to W, corners included, which is why end was pulled in by s for the plain
        // columns.
        for (int j = 0; j < W; j += S) {
            terrainPush(list, idx(H - s, j), idx(H, j), idx(H - s, j + s));
            terrainPush(list, idx(H - s, j + s), idx(H, j), idx(H, j + S));
            terrainPush(list, idx(H - s, j + s), idx(H, j + S), idx(H - s, j + S));
        }
    } else {
        // Leaves out both corner squares, because the column strips have already filled them.
        for (int j = s; j < W - s; j += s) {
            terrainPush(list, idx(H - s, j), idx(H, j), idx(H - s, j + s));
            terrainPush(list, idx(H - s, j + s), idx(H, j), idx(H, j + s));
        }
    }
    // First row.
    if (back) {
        for (int j = 0; j < W; j += S) {
            terrainPush(list, idx(0, j), idx(s, j), idx(s, j + s));
            terrainPush(list, idx(0, j), idx(s, j + s), idx(0, j + S));
            terrainPush(list, idx(0, j + S), idx(s, j + s), idx(s, j + S));
        }
    } else {
        for (int j = s; j < W - s; j += s) {
            terrainPush(list, idx(0, j), idx(s, j), idx(s, j + s));
            terrainPush(list, idx(0, j), idx(s, j + s), idx(0, j + s));
        }
    }
    return list;
}

// Draws the full grid at one level and hangs a vertical wall from each border to hide gaps towards
// neighbours of another level. K holds the first index of the lowered border copies, in the order
// right, front, left, back, and must match the order in which TerrainChunk::build appends them.
std::vector<uint16_t> TerrainIndexLayout::skirted(int W, int H, int lod, const int K[4]) {
    const TerrainGridIndex idx{W, H};
    const int s = 1 << lod;
    std::vector<uint16_t> list;
    terrainPlainCells(list, idx, s, 0, H, 0, W);
    // The lowered copies exist for each full-detail border vertex, so position i is at k + i at
    // any level and coarser levels just skip some. The clamp mirrors the one in TerrainGridIndex.
    auto rowSkirt = [H](int k, int i) { return static_cast<uint16_t>(k + std::min(i, H)); };
    auto colSkirt = [W](int k, int j) { return static_cast<uint16_t>(k + std::min(j, W)); };
    // Two triangles per step join the border to its lowered copy. For a 4 by 4 chunk at level 1
    // with K[0] = 25, the first step gives 4,14,25 and 25,14,27.
    for (int i = 0; i < H; i += s) {
        terrainPush(list, idx(i, W), idx(i + s, W), rowSkirt(K[0], i));
        terrainPush(list, rowSkirt(K[0], i), idx(i + s, W), rowSkirt(K[0], i + s));
    }
    for (int j = 0; j < W; j += s) {
        terrainPush(list, idx(H, j), colSkirt(K[1], j), idx(H, j + s));
        terrainPush(list, idx(H, j + s), colSkirt(K[1], j), colSkirt(K[1], j + s));
    }
    // The left and back walls list their vertices in the opposite turn to the right and front
    // ones, so that the walls face outwards consistently.
    for (int i = 0; i < H; i += s) {
        terrainPush(list, idx(i, 0), rowSkirt(K[2], i), idx(i + s, 0));
        terrainPush(list, idx(i + s, 0), rowSkirt(K[2], i), rowSkirt(K[2], i + s));
    }
    for (int j = 0; j < W; j += s) {
        terrainPush(list, idx(0, j + s), colSkirt(K[3], j), idx(0, j));
        terrainPush(list, colSkirt(K[3], j + s), colSkirt(K[3], j), idx(0, j + s));
    }
    return list;
}

// Returns the first level whose limit is not exceeded, so the limits must ascend. With limits 10,
// 20 and 30, a distance of 20 gives level 1 and 31 gives level 3.
int TerrainIndexLayout::lodForDistance(float distance, const float distances[3]) {
    for (int k = 0; k < 3; ++k) {
        if (distance <= distances[k]) return k;
    }
    return 3;
}

// Replaces each inner vertex used at this level by a weighted mean of the full-detail heights
// around it, the weight falling off linearly with distance. It reads own and writes heights, so an
// already smoothed value never feeds into the next one.
void TerrainIndexLayout::smooth(std::vector<float>& heights, const std::vector<float>& own, int W, int H, int lod) {
    const int s = 1 << lod;
    const int d = s / 2;
    const int R = W + 1;
    // The outermost vertices are left alone: neighbouring chunks hold the same border line, and
    // changing it on one side would open a crack.
    for (int i = s; i < H - s; i += s) {
        for (int j = s; j < W - s; j += s) {
            float sum = 0.0f, weights = 0.0f;
            // The window is half open. At level 2, s is 4 and d is 2, so offsets -2 to 1 weigh 0,
            // 1, 2, 1 on each axis; the centre counts 4 out of a total of 16. At level 0, d is 0,
            // the window is empty and the height stays.
            for (int row = i - d; row < i + d; ++row) {
                for (int col = j - d; col < j + d; ++col) {
                    const float w = static_cast<float>((d - std::abs(row - i)) * (d - std::abs(col - j)));
                    sum += w * own[row * R + col];
                    weights += w;
                }
            }
            if (weights > 0.0f) heights[i * R + j] = sum / weights;
        }
    }
}

// --- TerrainChunk ----------------------------------------------------------------------

TerrainChunk::TerrainChunk(Terrain* terrain, int row, int column, const Size& size)
    : _posX(column), _posY(row), _terrain(terrain), _size(size) {}

TerrainChunk::~TerrainChunk() {
    // Only the vertex buffer belongs to the chunk. _indexBuffer names a buffer kept in the
    // terrain's cache and possibly used by other chunks, so it must not be deleted here.
    if (_vbo != 0) glDeleteBuffers(1, &_vbo);
}

void TerrainChunk::build(int imageWidth, int imageHeight) {
    const int W = static_cast<int>(_size.width), H = static_cast<int>(_size.height);
    const auto& vertices = _terrain->_vertices;
    // Copies (W + 1) * (H + 1) vertices out of the terrain's full grid. Adjacent chunks both
    // include the line between them: with W = 32, column 0 takes 0 to 32 and column 1 takes 32 to
    // 64.
    _originalVertices.clear();
    _originalVertices.reserve(static_cast<size_t>(W + 1) * (H + 1));
    // A power-of-two map lacks the line past its last chunk: its edge line is repeated.
    for (int i = _posY * H; i <= (_posY + 1) * H; ++i) {
        const int row = std::min(i, imageHeight - 1);
        for (int j = _posX * W; j <= (_posX + 1) * W; ++j) {
            const int col = std::min(j, imageWidth - 1);
            _originalVertices.push_back(vertices[static_cast<size_t>(row) * imageWidth + col]);
        }
    }
    if (_terrain->_crackFixedType == Terrain::CrackFix::SKIRTS) {
        const float depth = _terrain->_skirtRatio * _terrain->_terrainData._mapScale * 8.0f;
        const int R = W + 1;
        // Returns a lowered copy by value. The pushes below may reallocate _originalVertices, so a
        // reference into it would not survive them.
        auto lowered = [this, depth](int k) {
            TerrainVertex v = _originalVertices[k];
            v._position.y -= depth;
            return v;
        };
        std::array<int, 4> offsets;
        // The four runs follow the grid directly. A 4 by 4 chunk has 25 grid vertices, so the runs
        // start at 25, 30, 35 and 40 and the total is 45.
        offsets[0] = static_cast<int>(_originalVertices.size());
        for (int i = 0; i <= H; ++i) _originalVertices.push_back(lowered(i * R + W));
        offsets[1] = static_cast<int>(_originalVertices.size());
        for (int j = 0; j <= W; ++j) _originalVertices.push_back(lowered(H * R + j));
        offsets[2] = static_cast<int>(_originalVertices.size());
        for (int i = 0; i <= H; ++i) _originalVertices.push_back(lowered(i * R));
        offsets[3] = static_cast<int>(_originalVertices.size());
        for (int j = 0; j <= W; ++j) _originalVertices.push_back(lowered(j));
        // The offsets depend on the chunk size alone, so chunks of equal size write the same
        // values, which lets them share one index buffer per level.
        _terrain->_skirtVerticesOffset = offsets;
    }
    // Comes after the skirts are appended, so the box encloses them too and culling does not drop
    // a chunk whose skirt is still in view.
    computeBounds();
    finish();
}

// Must have run before the quad tree is built, because a leaf copies this box when it is
// constructed.
void TerrainChunk::computeBounds() {
    _aabb.reset();
    std::vector<Vec3> points;
    points.reserve(_originalVertices.size());
    for (const TerrainVertex& v : _originalVertices) points.push_back(v._position);
    _aabb.updateMinMax(points.data(), static_cast<ssize_t>(points.size()));
}

void TerrainChunk::finish() {
    glGenBuffers(1, &_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(TerrainVertex) * _originalVertices.size()),
                 _originalVertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    computeSlope();
    const size_t W = static_cast<size_t>(_size.width), H = static_cast<size_t>(_size.height);
    for (auto& list : _lodIndices) list.reserve((W + 1) * (H + 1) * 6 + H * 6 + W * 6);
    // No real level is negative, so this makes the first draw choose indices even if the camera
    // has not moved.
    _oldLod = -1;
}

// Forgets the old names without deleting them, which fits a lost GL context whose buffers are
// already gone; with a live context they would leak. Clearing _lastChoice and _oldLod makes the
// next draw fetch an index buffer again instead of keeping name 0.
void TerrainChunk::recreateBuffers() {
    _vbo = 0;
    _indexBuffer = 0;
    _indexCount = 0;
    _lastChoice = {{-1, -1, -1, -1, -1}};
    // _currentVertices is filled only by smoothForLod, so it is empty in skirt mode or before the
    // first draw, and the unsmoothed vertices are used instead.
    const std::vector<TerrainVertex>& upload = _currentVertices.empty() ? _originalVertices : _currentVertices;
    glGenBuffers(1, &_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(TerrainVertex) * upload.size()), upload.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    _oldLod = -1;
}

// Measures steepness as the height difference between the lowest and highest vertex over their
// horizontal distance. A rise of 6 across dx = 3 and dz = 4 gives 6 / 5 = 1.2. On equal heights
// the first vertex wins, so a flat chunk compares a vertex with itself and gets 0 / 0, a NaN.
void TerrainChunk::computeSlope() {
    if (_originalVertices.empty()) return;
    size_t lowest = 0, highest = 0;
    for (size_t k = 1; k < _originalVertices.size(); ++k) {
        if (_originalVertices[k]._position.y < _originalVertices[lowest]._position.y) lowest = k;
        if (_originalVertices[k]._position.y > _originalVertices[highest]._position.y) highest = k;
    }
    const Vec3& lo = _originalVertices[lowest]._position;
    const Vec3& hi = _originalVertices[highest]._position;
    const float dx = hi.x - lo.x, dz = hi.z - lo.z;
    _slope = (hi.y - lo.y) / std::sqrt(dx * dx + dz * dz);
}

void TerrainChunk::smoothForLod() {
    if (_currentLod == _oldLod) return;
    // Starts again from the original vertices at each change of level, so smoothing does not pile
    // up and returning to a fine level restores the exact heights.
    _currentVertices = _originalVertices;
    const int W = static_cast<int>(_size.width), H = static_cast<int>(_size.height);
    // A NaN slope (lowest and highest at one place) compares false: never smoothed.
    if (_currentLod >= 2 && std::fabs(static_cast<double>(_slope)) > 1.2) {
        // Covers grid vertices only, in the row-major layout that TerrainIndexLayout::smooth
        // expects.
        const size_t grid = static_cast<size_t>(W + 1) * (H + 1);
        std::vector<float> own(grid), heights(grid);
        for (size_t k = 0; k < grid; ++k) own[k] = heights[k] = _originalVertices[k]._position.y;
        TerrainIndexLayout::smooth(heights, own, W, H, _currentLod);
        for (size_t k = 0; k < grid; ++k) _currentVertices[k]._position.y = heights[k];
    }
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(TerrainVertex) * _currentVertices.size()),
                 _currentVertices.data(), GL_STREAM_DRAW);
    _oldLod = _currentLod;
}

void TerrainChunk::buildLodIndices() {
    // The neighbours' levels are read here, so Terrain::selectLods must have set the level of the
    // whole grid before the first chunk draws.
    const std::array<int, 5> choice{
        {_currentLod, neighbourLod(_left), neighbourLod(_right), neighbourLod(_back), neighbourLod(_front)}};
    if (choice == _lastChoice) return;
    Terrain::ChunkIndices found;
    // The layout follows from the chunk size and these five levels, so chunks with the same
    // combination can share one GL buffer.
    if (_terrain->findLodIndexBuffer(choice, &found)) {
        _indexBuffer = found._indices;
        _indexCount = found._size;
        return;
    }
    _lastChoice = choice;
    const int neighbours[4] = {choice[1], choice[2], choice[3], choice[4]};
    std::vector<uint16_t>& list = _lodIndices[_currentLod];
    list = TerrainIndexLayout::stitched(static_cast<int>(_size.width), static_cast<int>(_size.height), _currentLod,
                                        neighbours);
    const Terrain::ChunkIndices added = _terrain->addLodIndexBuffer(choice, list);
    _indexBuffer = added._indices;
    _indexCount = added._size;
}

// Skirts hide gaps whatever the neighbours do, so the chunk's own level is enough as the cache
// key. Vertices are not smoothed in this mode, and _oldLod is therefore updated here instead of in
// smoothForLod.
void TerrainChunk::buildSkirtIndices() {
    if (_currentLod == _oldLod) return;
    _oldLod = _currentLod;
    Terrain::ChunkIndices found;
    if (_terrain->findSkirtIndexBuffer(_currentLod, &found)) {
        _indexBuffer = found._indices;
        _indexCount = found._size;
        return;
    }
    const auto& offsets = _terrain->_skirtVerticesOffset;
    const int K[4] = {offsets[0], offsets[1], offsets[2], offsets[3]};
    std::vector<uint16_t>& list = _lodIndices[_currentLod];
    list = TerrainIndexLayout::skirted(static_cast<int>(_size.width), static_cast<int>(_size.height), _currentLod, K);
    const Terrain::ChunkIndices added = _terrain->addSkirtIndexBuffer(_currentLod, list);
    _indexBuffer = added._indices;
    _indexCount = added._size;
}

void TerrainChunk::draw() {
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    // Levels change only in a pass where the view changed, so otherwise the buffers from the last
    // pass are reused. A negative _oldLod covers new chunks and recreated buffers.
    if (_terrain->_isCameraViewChanged || _oldLod < 0) {
        if (_terrain->_crackFixedType == Terrain::CrackFix::STITCH_TO_COARSER) {
            smoothForLod();
            buildLodIndices();
        } else {
            buildSkirtIndices();
        }
    }
    // Has to follow the index building above, since uploading a new list leaves that list's buffer
    // bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    const GLsizei stride = sizeof(TerrainVertex);
    // With a vertex buffer bound, these pointers are byte offsets into it. The null one relies on
    // _position being the first member of TerrainVertex.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(TerrainVertex, _texcoord)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_NORMAL, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const GLvoid*>(offsetof(TerrainVertex, _normal)));
    glDrawElements(GL_TRIANGLES, _indexCount, GL_UNSIGNED_SHORT, nullptr);
    if (Renderer* renderer = EngineServices::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(_indexCount);
    }
}

// --- TerrainQuadNode -------------------------------------------------------------------

TerrainQuadNode::TerrainQuadNode(int x, int y, int width, int height, Terrain* terrain)
    : _posX(x), _posY(y), _height(height), _width(width), _terrain(terrain) {
    const Size& chunk = terrain->_chunkSize;
    // Splits until a node is no larger than a chunk on either axis. A 128 by 128 root with chunks
    // of 32 gives 64, then 32, so 16 leaves two levels down.
    if (chunk.width < width && chunk.height < height) {
        const int w = width / 2, h = height / 2;
        _children[0] = new TerrainQuadNode(x, y, w, h, terrain);
        _children[1] = new TerrainQuadNode(x + w, y, w, h, terrain);
        _children[2] = new TerrainQuadNode(x, y + h, w, h, terrain);
        _children[3] = new TerrainQuadNode(x + w, y + h, w, h, terrain);
        // Children are complete by now, so the merge carries the boxes from the leaves up to the
        // root.
        for (TerrainQuadNode* child : _children) {
            child->_parent = this;
            _localAABB.merge(child->_localAABB);
        }
    } else {
        _isTerminal = true;
        // Positions are in grid units, and dividing by the chunk size gives row and column: x =
        // 96, y = 32 with chunks of 32 is row 1, column 3. Without a chunk there, the leaf draws
        // nothing.
        _chunk = terrain->getChunk(static_cast<int>(y / chunk.height), static_cast<int>(x / chunk.width));
        if (_chunk != nullptr) {
            _localAABB = _chunk->_aabb;
            // Lets Terrain::selectLods reuse this leaf's world box.
            _chunk->_parent = this;
        }
    }
    _worldSpaceAABB = _localAABB;
    _worldSpaceAABB.transform(terrain->getNodeToWorldTransform());
}

TerrainQuadNode::~TerrainQuadNode() {
    // Frees the subtree only; the chunks that the leaves point to are not deleted here.
    for (TerrainQuadNode* child : _children) delete child;
}

void TerrainQuadNode::updateWorldBounds(const Mat4& worldTransform) {
    // Starts from the local box each time. Transforming the previous world box would add up the
    // movements and widen the box with every rotation.
    _worldSpaceAABB = _localAABB;
    _worldSpaceAABB.transform(worldTransform);
    if (_isTerminal) return;
    for (TerrainQuadNode* child : _children) child->updateWorldBounds(worldTransform);
}

void TerrainQuadNode::setNeedDraw(bool needDraw) {
    _needDraw = needDraw;
    if (_isTerminal) return;
    for (TerrainQuadNode* child : _children) child->setNeedDraw(needDraw);
}

// Only ever clears flags, so the caller must first set the whole tree to true. A node outside the
// frustum settles its entire subtree without further tests, since its box encloses those of its
// children.
void TerrainQuadNode::cullAgainstCamera(Camera* camera) {
    if (camera == nullptr) return;
    if (!camera->isVisibleInFrustum(&_worldSpaceAABB)) {
        setNeedDraw(false);
        return;
    }
    if (_isTerminal) return;
    for (TerrainQuadNode* child : _children) child->cullAgainstCamera(camera);
}

void TerrainQuadNode::drawVisible() {
    if (!_needDraw) return;
    if (_isTerminal) {
        if (_chunk != nullptr) _chunk->draw();
        return;
    }
    // Goes round the quad, so each child shares an edge with the one drawn before it.
    _children[0]->drawVisible();
    _children[1]->drawVisible();
    _children[3]->drawVisible();
    _children[2]->drawVisible();
}

// --- Terrain: caches and the per-frame pass ---------------------------------------------

bool Terrain::findLodIndexBuffer(const std::array<int, 5>& lods, ChunkIndices* found) const {
    // On a miss, found is left untouched, so callers must check the result first.
    for (const LodIndexEntry& entry : _chunkLodIndicesSet) {
        if (entry.key == lods) {
            *found = entry.indices;
            return true;
        }
    }
    return false;
}

namespace {

// Compares bits, not values. 0.0 and -0.0 count as different, which merely costs an extra refresh.
bool terrainSameMatrix(const Mat4& a, const Mat4& b) { return std::memcmp(a.m, b.m, sizeof(a.m)) == 0; }

// Leaves the new buffer bound as the element array buffer. The returned name is the only handle to
// it, so the caller has to keep it.
Terrain::ChunkIndices terrainUploadIndices(const std::vector<uint16_t>& indices) {
    Terrain::ChunkIndices result;
    glGenBuffers(1, &result._indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, result._indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(uint16_t) * indices.size()), indices.data(),
                 GL_STATIC_DRAW);
    result._size = static_cast<GLsizei>(indices.size());
    return result;
}

} // namespace

// Does not look for an existing entry; callers search first, otherwise the same key would be
// stored twice.
Terrain::ChunkIndices Terrain::addLodIndexBuffer(const std::array<int, 5>& lods, const std::vector<uint16_t>& indices) {
    LodIndexEntry entry{lods, terrainUploadIndices(indices)};
    _chunkLodIndicesSet.push_back(entry);
    return entry.indices;
}

bool Terrain::findSkirtIndexBuffer(int lod, ChunkIndices* found) const {
    for (const SkirtIndexEntry& entry : _chunkLodIndicesSkirtSet) {
        if (entry.lod == lod) {
            *found = entry.indices;
            return true;
        }
    }
    return false;
}

Terrain::ChunkIndices Terrain::addSkirtIndexBuffer(int lod, const std::vector<uint16_t>& indices) {
    SkirtIndexEntry entry{lod, terrainUploadIndices(indices)};
    _chunkLodIndicesSkirtSet.push_back(entry);
    return entry.indices;
}

void Terrain::selectLods(const Vec3& cameraPos) {
    for (auto& chunk : _chunkGrid) {
        AABB bounds = chunk->_aabb;
        // The leaf's box is already in world space and kept current by updateWorldBounds; a chunk
        // outside the tree has its own box transformed here.
        if (chunk->_parent != nullptr) {
            bounds = chunk->_parent->_worldSpaceAABB;
        } else {
            bounds.transform(getNodeToWorldTransform());
        }
        const Vec3 center = bounds.getCenter();
        // Distance is horizontal only, so raising the camera straight up does not coarsen the
        // terrain below it.
        const float dx = center.x - cameraPos.x, dz = center.z - cameraPos.z;
        chunk->_currentLod = TerrainIndexLayout::lodForDistance(std::sqrt(dx * dx + dz * dz), _lodDistance);
    }
}

void Terrain::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (renderer == nullptr) return;
    // The renderer runs the command later, so it is a member that outlives this call, and the
    // lambda captures the transform by value.
    _customCommand.init(_globalZOrder, transform, flags);
    _customCommand.func = [this, transform, flags] { onDraw(transform, flags); };
    _customCommand.set3D(true);
    _customCommand.setTransparent(false);
    renderer->addCommand(&_customCommand);
}

void Terrain::onDraw(const Mat4& transform, uint32_t) {
    Camera* camera = Camera::getVisitingCamera();
    GLProgram* program = getGLProgram();
    if (camera == nullptr || program == nullptr || !_quadRoot) return;
    const Mat4 world = getNodeToWorldTransform();
    // Boxes are refreshed before level selection and culling further down, as both read them.
    if (!terrainSameMatrix(world, _terrainModelMatrix)) {
        _terrainModelMatrix = world;
        _quadRoot->updateWorldBounds(_terrainModelMatrix);
    }
    program->use();
    if (_stateBlock != nullptr) _stateBlock->bind();
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD |
                            GL::VERTEX_ATTRIB_FLAG_NORMAL);
    program->setUniformsForBuiltins(transform);
    if (GLProgramState* state = getGLProgramState()) state->applyUniforms();
    program->setUniformLocationWith3f(_uniformLocations[U_LIGHT_DIR], _lightDir.x, _lightDir.y, _lightDir.z);

    auto nameOf = [](Texture2D* texture) { return texture != nullptr ? texture->getName() : 0u; };
    if (_alphaMap != nullptr) {
        // Detail maps take units 0 up to _maxDetailMapValue - 1, while units 4 and 5 hold the
        // alpha and light maps, so there may be at most four of them. The uniform slots are
        // addressed by offset and must be consecutive.
        for (int i = 0; i < _maxDetailMapValue; ++i) {
            GL::bindTexture2DN(i, nameOf(_detailMapTextures[i]));
            program->setUniformLocationWith1i(_uniformLocations[U_TEXTURE0 + i], i);
            program->setUniformLocationWith1f(_uniformLocations[U_DETAIL_SIZE0 + i],
                                              _terrainData._detailMaps[i]._detailMapSize);
        }
        program->setUniformLocationWith1i(_uniformLocations[U_HAS_ALPHA], 1);
        GL::bindTexture2DN(4, _alphaMap->getName());
        program->setUniformLocationWith1i(_uniformLocations[U_ALPHA_MAP], 4);
    } else {
        GL::bindTexture2DN(0, nameOf(_detailMapTextures[0]));
        program->setUniformLocationWith1i(_uniformLocations[U_TEXTURE0], 0);
        program->setUniformLocationWith1i(_uniformLocations[U_HAS_ALPHA], 0);
    }
    if (_lightMap != nullptr) {
        program->setUniformLocationWith1i(_uniformLocations[U_HAS_LIGHT_MAP], 1);
        GL::bindTexture2DN(5, _lightMap->getName());
        program->setUniformLocationWith1i(_uniformLocations[U_LIGHT_MAP], 5);
    } else {
        program->setUniformLocationWith1i(_uniformLocations[U_HAS_LIGHT_MAP], 0);
    }

    if (!terrainSameMatrix(camera->getViewMatrix(), _CameraMatrix)) {
        _CameraMatrix = camera->getViewMatrix();
        _isCameraViewChanged = true;
    }
    if (_isCameraViewChanged) {
        const Mat4 cameraWorld = camera->getNodeToWorldTransform();
        // Elements 12 to 14 of the column-major world matrix are its translation, here the
        // camera's position.
        selectLods(Vec3(cameraWorld.m[12], cameraWorld.m[13], cameraWorld.m[14]));
        _quadRoot->setNeedDraw(true);
        if (_isEnableFrustumCull) _quadRoot->cullAgainstCamera(camera);
    }
    // Attribute pointers and the index buffer binding are recorded in whichever vertex array is
    // bound, so unbinding first keeps the chunks from altering another mesh's state.
    if (Renderer::supportsVAO()) GL::bindVAO(0);
    _quadRoot->drawVisible();
    // Cleared only after drawing, because TerrainChunk::draw reads it to decide whether to
    // rebuild.
    _isCameraViewChanged = false;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // The active texture unit stays with the state cache, which tracks it.
}

} // namespace tessera
