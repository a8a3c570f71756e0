/*
 * Draws a subtree into a texture, then draws that texture back through a deformable mesh. The full
 * initWithSize takes the texture, derives the cell step, attaches a grabber and calls the virtual
 * calculateVertexPoints to build the mesh. At render time beforeDraw starts the capture; afterDraw
 * ends it, restores projection and viewport, and runs beforeBlit, blit and afterBlit in that
 * order. Both mesh kinds hold a current and an undeformed vertex array: setters write the first,
 * getters read the second, and reuse copies the first over the second.
 */
#include "tessera/scene2d/TSGrid.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSUtils.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderState.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSGrabber.h"

namespace tessera {

namespace {

// 16-bit indices reach 65,536 vertices.
constexpr double kGridMaxVertices = 65536;

// Two-phase creation shared by every grid kind and initialiser: the arguments go to
// the matching initWithSize.
template <typename T, typename... Args>
T* makeGrid(T* grid, const Args&... args) {
    // Initialising after construction lets the virtual calculateVertexPoints reach the derived
    // grid's version.
    if (grid != nullptr && grid->initWithSize(args...)) {
        grid->autorelease();
        return grid;
    }
    delete grid;
    return nullptr;
}

// The grid changes depth state with raw GL calls, so it writes the same values to the default
// state block to keep the two in step.
void recordGridDepthState(bool depthTest, bool depthWrite) {
    if (RenderState::StateBlock* block = RenderState::StateBlock::getDefaultStateBlock()) {
        block->setDepthTest(depthTest);
        block->setDepthWrite(depthWrite);
    }
}

// Takes the pointers by address so they can be cleared as well as freed. Rebuilds, failed
// allocations and destructors can then all call it, even on a partly filled or empty mesh, since
// freeing null does nothing.
void freeGridMesh(float** vertices, float** originalVertices, float** texCoordinates, unsigned short** indices) {
    std::free(*vertices);
    std::free(*originalVertices);
    std::free(*texCoordinates);
    std::free(*indices);
    *vertices = *originalVertices = *texCoordinates = nullptr;
    *indices = nullptr;
}

// The client-side arrays below are read straight from memory: no buffer may be bound.
void unbindGridBuffers() {
    // The vertex array object goes first: the element buffer binding belongs to whichever one is
    // bound, so clearing that binding earlier would change the object's own state.
    if (Renderer::supportsVAO()) GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

} // namespace

// --- GridBase ----------------------------------------------------------------------------------

GridBase* GridBase::create(const Size& gridSize) {
    return makeGrid(new (std::nothrow) GridBase(), gridSize);
}

GridBase* GridBase::create(const Size& gridSize, Texture2D* texture, bool flipped) {
    return makeGrid(new (std::nothrow) GridBase(), gridSize, texture, flipped);
}

GridBase::~GridBase() {
    TS_SAFE_RELEASE(_texture);
    TS_SAFE_RELEASE(_grabber);
}

bool GridBase::initWithSize(const Size& gridSize) { return initWithSize(gridSize, Rect::ZERO); }

// Makes a blank texture for the window and passes it to the full initialiser. With sides rounded
// up to powers of two, an 800 x 600 window needs 1024 × 1024 × 4 = 4,194,304 bytes.
bool GridBase::initWithSize(const Size& gridSize, const Rect& rect) {
    const Size size = EngineServices::getInstance()->getWinSizeInPixels();
    const int potWide = tsNextPOT(static_cast<int>(size.width));
    const int potHigh = tsNextPOT(static_cast<int>(size.height));
    if (potWide <= 0 || potHigh <= 0) {
        log("Grid: no window to size the grid's texture");
        return false;
    }
    const ssize_t dataLen = ssize_t(potWide) * potHigh * 4;
    void* data = std::calloc(static_cast<size_t>(dataLen), 1);
    if (data == nullptr) {
        log("Grid: not enough memory");
        return false;
    }
    Texture2D* texture = new (std::nothrow) Texture2D();
    if (texture == nullptr ||
        !texture->initWithData(data, dataLen, Texture2D::PixelFormat::RGBA8888, potWide, potHigh, size)) {
        log("Grid: error creating texture");
        std::free(data);
        TS_SAFE_RELEASE(texture);
        return false;
    }
    std::free(data);
    const bool result = initWithSize(gridSize, texture, false, rect);
    texture->release();  // the grid keeps its own reference
    return result;
}

bool GridBase::initWithSize(const Size& gridSize, Texture2D* texture, bool flipped) {
    return initWithSize(gridSize, texture, flipped, Rect::ZERO);
}

bool GridBase::initWithSize(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect) {
    _active = false;
    _reuseGrid = 0;
    _gridSize = gridSize;
    // Retaining comes first in case the same texture is passed again: releasing it first could
    // destroy it before it is stored.
    TS_SAFE_RETAIN(texture);
    TS_SAFE_RELEASE(_texture);
    _texture = texture;
    _isTextureFlipped = flipped;

    if (rect.equals(Rect::ZERO)) {
        const Size textureSize = texture != nullptr ? texture->getContentSize() : Size::ZERO;
        _gridRect.setRect(0, 0, textureSize.width, textureSize.height);
    } else {
        _gridRect = rect;
    }
    // A 480 x 320 rectangle with 15 x 10 cells gives a step of 32 by 32. The mesh code spaces its
    // vertices by it, so it must be set before calculateVertexPoints runs below.
    _step.x = _gridRect.size.width / _gridSize.width;
    _step.y = _gridRect.size.height / _gridSize.height;

    bool result = true;
    Grabber* grabber = new (std::nothrow) Grabber();
    TS_SAFE_RELEASE(_grabber);
    _grabber = grabber;
    if (_grabber != nullptr) {
        _grabber->attachTexture(_texture);
    } else {
        result = false;
    }

    _shaderProgram = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE);
    // Cleared here because calculateVertexPoints only sets it, and the result below depends on it.
    // A null texture builds no mesh but does not count as a failure.
    _meshFailed = false;
    calculateVertexPoints();
    return result && !_meshFailed;
}

// Must run before the mesh code casts the size to integers: it rejects NaN, infinite, zero and
// negative sizes. For Grid3D, 255 x 255 cells need 256 × 256 = 65,536 points and just pass, while
// 256 x 255 cells need 65,792 and fail.
bool GridBase::fitsIndices(double vertices) const {
    const bool sizeValid = std::isfinite(_gridSize.width) && std::isfinite(_gridSize.height) &&
                           _gridSize.width >= 1 && _gridSize.height >= 1;
    if (sizeValid && vertices <= kGridMaxVertices) return true;
    log("Grid: a grid of %g x %g cells does not fit 16-bit indices", _gridSize.width, _gridSize.height);
    return false;
}

void GridBase::setActive(bool active) {
    _active = active;
    if (!active) {
        EngineServices* director = EngineServices::getInstance();
        // Passing the current mode back is what restores the director's matrices, since
        // set2DProjection replaces them without setting a new mode.
        director->setProjection(director->getProjection());
    }
}

void GridBase::setTextureFlipped(bool flipped) {
    // An unchanged flag leaves the mesh alone. A real change rebuilds it from the grid rectangle,
    // so moved vertices return to their undeformed places.
    if (_isTextureFlipped == flipped) return;
    _isTextureFlipped = flipped;
    calculateVertexPoints();
}

// One unit equals one pixel, with the origin at the bottom left. The matrices are overwritten, not
// pushed, so the caller must restore them, as afterDraw does through setProjection.
void GridBase::set2DProjection() {
    EngineServices* director = EngineServices::getInstance();
    const Size size = director->getWinSizeInPixels();
    director->loadIdentityMatrix(MatrixStackType::PROJECTION);
    Mat4 orthographic;
    Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1, 1, &orthographic);
    director->multiplyMatrix(MatrixStackType::PROJECTION, orthographic);
    director->loadIdentityMatrix(MatrixStackType::MODELVIEW);
}

// The projection mode is saved before set2DProjection replaces the matrices, so that afterDraw can
// hand it back. Capture begins last, and the drawing that follows lands in the grabber's frame
// buffer.
void GridBase::beforeDraw() {
    EngineServices* director = EngineServices::getInstance();
    _directorProjection = director->getProjection();
    set2DProjection();
    const Size size = director->getWinSizeInPixels();
    glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
    if (_grabber != nullptr) _grabber->beginCapture(_texture);
}

void GridBase::afterDraw(Node*) {
    // The capture must end before the blit, or the texture would be read and drawn into at once.
    if (_grabber != nullptr) _grabber->endCapture(_texture);
    EngineServices* director = EngineServices::getInstance();
    director->setProjection(_directorProjection);
    director->setViewport();
    const experimental::Viewport& vp = Camera::getDefaultViewport();
    glViewport(GLint(vp._left), GLint(vp._bottom), GLsizei(vp._width), GLsizei(vp._height));
    // The blit methods bind no texture themselves, so the captured one has to be bound here.
    if (_texture != nullptr) GL::bindTexture2D(_texture->getName());
    beforeBlit();
    blit();
    afterBlit();
}

// --- Grid3D ------------------------------------------------------------------------------------

Grid3D* Grid3D::create(const Size& gridSize) {
    return makeGrid(new (std::nothrow) Grid3D(), gridSize);
}

Grid3D* Grid3D::create(const Size& gridSize, const Rect& rect) {
    return makeGrid(new (std::nothrow) Grid3D(), gridSize, rect);
}

Grid3D* Grid3D::create(const Size& gridSize, Texture2D* texture, bool flipped) {
    return makeGrid(new (std::nothrow) Grid3D(), gridSize, texture, flipped);
}

Grid3D* Grid3D::create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect) {
    return makeGrid(new (std::nothrow) Grid3D(), gridSize, texture, flipped, rect);
}

Grid3D::~Grid3D() { freeGridMesh(&_vertices, &_originalVertices, &_texCoordinates, &_indices); }

// The old depth state is read from GL itself, so afterBlit can put back whatever was in force. The
// flag must not change between the two calls, or the restore would be skipped or use stale values.
void Grid3D::beforeBlit() {
    if (!_needDepthTestForBlit) return;
    _oldDepthTestValue = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    _oldDepthWriteValue = depthWrite == GL_TRUE;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    recordGridDepthState(true, true);
}

void Grid3D::afterBlit() {
    if (!_needDepthTestForBlit) return;
    if (_oldDepthTestValue) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(_oldDepthWriteValue ? GL_TRUE : GL_FALSE);
    recordGridDepthState(_oldDepthTestValue, _oldDepthWriteValue);
}

// Draws six indices per cell, so 3 x 2 cells make 36. Without a mesh, as after a null texture or a
// failed build, nothing is drawn.
void Grid3D::blit() {
    if (_vertices == nullptr || _shaderProgram == nullptr) return;
    const int count = static_cast<int>(_gridSize.width * _gridSize.height) * 6;
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
    _shaderProgram->use();
    _shaderProgram->setUniformsForBuiltins();
    unbindGridBuffers();
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _vertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, _texCoordinates);
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, _indices);
}

// Each call uses up one pending reuse and makes the current shape the one getOriginalVertex
// reports, so the next deformation can build on it.
void Grid3D::reuse() {
    if (_reuseGrid <= 0 || _vertices == nullptr) return;
    const size_t points = size_t((_gridSize.width + 1) * (_gridSize.height + 1));
    std::memcpy(_originalVertices, _vertices, points * 3 * sizeof(float));
    --_reuseGrid;
}

void Grid3D::calculateVertexPoints() {
    freeGridMesh(&_vertices, &_originalVertices, &_texCoordinates, &_indices);
    if (_texture == nullptr) return;
    if (!fitsIndices((_gridSize.width + 1) * (_gridSize.height + 1))) {
        _meshFailed = true;
        return;
    }

    const float width = float(_texture->getPixelsWide());
    const float height = float(_texture->getPixelsHigh());
    const float imageH = _texture->getContentSizeInPixels().height;
    const unsigned columns = unsigned(_gridSize.width);
    const unsigned rows = unsigned(_gridSize.height);
    const unsigned points = unsigned((_gridSize.width + 1) * (_gridSize.height + 1));

    _vertices = static_cast<float*>(std::malloc(points * 3 * sizeof(float)));
    _originalVertices = static_cast<float*>(std::malloc(points * 3 * sizeof(float)));
    _texCoordinates = static_cast<float*>(std::malloc(points * 2 * sizeof(float)));
    _indices = static_cast<unsigned short*>(std::malloc(size_t(columns) * rows * 6 * sizeof(unsigned short)));
    // One failed allocation drops all four arrays, so a check of _vertices alone is enough
    // elsewhere to know that the whole mesh exists.
    if (_vertices == nullptr || _originalVertices == nullptr || _texCoordinates == nullptr || _indices == nullptr) {
        log("Grid: not enough memory for the mesh");
        _meshFailed = true;
        freeGridMesh(&_vertices, &_originalVertices, &_texCoordinates, &_indices);
        return;
    }

    for (unsigned x = 0; x < columns; ++x) {
        for (unsigned y = 0; y < rows; ++y) {
            // Cells are numbered along rows here, while points run up the columns below. With 3
            // columns and 2 rows, cell (1, 1) has idx 1 × 3 + 1 = 4, so its indices start at 24.
            const unsigned idx = y * columns + x;
            const float x1 = x * _step.x + _gridRect.origin.x;
            const float x2 = x1 + _step.x;
            const float y1 = y * _step.y + _gridRect.origin.y;
            const float y2 = y1 + _step.y;

            // The corners run bottom-left, bottom-right, top-right, top-left. For cell (1, 1) of
            // that 3 x 2 grid they are points 4, 7, 8 and 5, giving triangles 4, 7, 5 and 7, 8, 5.
            const unsigned short a = static_cast<unsigned short>(x * (rows + 1) + y);
            const unsigned short b = static_cast<unsigned short>((x + 1) * (rows + 1) + y);
            const unsigned short c = static_cast<unsigned short>((x + 1) * (rows + 1) + (y + 1));
            const unsigned short d = static_cast<unsigned short>(x * (rows + 1) + (y + 1));
            const unsigned short cell[6] = {a, b, d, b, c, d};
            std::memcpy(&_indices[6 * idx], cell, sizeof(cell));

            const unsigned short corners[4] = {a, b, c, d};
            const float xs[4] = {x1, x2, x2, x1};
            const float ys[4] = {y1, y1, y2, y2};
            for (int i = 0; i < 4; ++i) {
                _vertices[corners[i] * 3 + 0] = xs[i];
                _vertices[corners[i] * 3 + 1] = ys[i];
                _vertices[corners[i] * 3 + 2] = 0;
                // Divides by the texture's full side, padding included: x = 480 in a 512-wide
                // texture gives 0.9375. When flipped, a picture 320 high in a 512-high texture
                // maps y = 0 to 0.625 and y = 320 to 0.
                _texCoordinates[corners[i] * 2 + 0] = xs[i] / width;
                _texCoordinates[corners[i] * 2 + 1] = _isTextureFlipped ? (imageH - ys[i]) / height : ys[i] / height;
            }
        }
    }
    std::memcpy(_originalVertices, _vertices, points * 3 * sizeof(float));
}

long Grid3D::vertexOffset(const Vec2& pos) const {
    // Writing the test as !(x >= 0) makes NaN fail too, and it comes before truncation, which
    // would turn -0.5 into a valid 0. In a 3 x 2 grid, (1.7, 2) becomes (1 × 3 + 2) × 3 = 15.
    if (_vertices == nullptr || !(pos.x >= 0) || !(pos.y >= 0) || pos.x >= _gridSize.width + 1 ||
        pos.y >= _gridSize.height + 1) {
        return -1;
    }
    return (long(pos.x) * long(_gridSize.height + 1) + long(pos.y)) * 3;
}

Vec3 Grid3D::getOriginalVertex(const Vec2& pos) const {
    const long offset = vertexOffset(pos);
    if (offset < 0) return Vec3::ZERO;
    return Vec3(_originalVertices[offset], _originalVertices[offset + 1], _originalVertices[offset + 2]);
}

// Changes only the array in memory, which blit passes to GL at the next draw, so no upload step is
// needed.
void Grid3D::setVertex(const Vec2& pos, const Vec3& vertex) {
    const long offset = vertexOffset(pos);
    if (offset < 0) return;
    _vertices[offset] = vertex.x;
    _vertices[offset + 1] = vertex.y;
    _vertices[offset + 2] = vertex.z;
}

// --- TiledGrid3D -------------------------------------------------------------------------------

TiledGrid3D* TiledGrid3D::create(const Size& gridSize) {
    return makeGrid(new (std::nothrow) TiledGrid3D(), gridSize);
}

TiledGrid3D* TiledGrid3D::create(const Size& gridSize, const Rect& rect) {
    return makeGrid(new (std::nothrow) TiledGrid3D(), gridSize, rect);
}

TiledGrid3D* TiledGrid3D::create(const Size& gridSize, Texture2D* texture, bool flipped) {
    return makeGrid(new (std::nothrow) TiledGrid3D(), gridSize, texture, flipped);
}

TiledGrid3D* TiledGrid3D::create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect) {
    return makeGrid(new (std::nothrow) TiledGrid3D(), gridSize, texture, flipped, rect);
}

TiledGrid3D::~TiledGrid3D() { freeGridMesh(&_vertices, &_originalVertices, &_texCoordinates, &_indices); }

void TiledGrid3D::blit() {
    if (_vertices == nullptr || _shaderProgram == nullptr) return;
    const int count = static_cast<int>(_gridSize.width * _gridSize.height) * 6;
    _shaderProgram->use();
    _shaderProgram->setUniformsForBuiltins();
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
    unbindGridBuffers();
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _vertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, _texCoordinates);
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, _indices);
    // This draw goes straight to GL, so it is reported to the renderer's counters by hand. The
    // vertex figure is the index count, 36 for 3 x 2 cells.
    if (Renderer* renderer = EngineServices::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(count);
    }
}

void TiledGrid3D::reuse() {
    if (_reuseGrid <= 0 || _vertices == nullptr) return;
    // Twelve floats per cell, three for each of its four corners, so 3 x 2 cells copy 72.
    const size_t cells = size_t(_gridSize.width * _gridSize.height);
    std::memcpy(_originalVertices, _vertices, cells * 12 * sizeof(float));
    --_reuseGrid;
}

void TiledGrid3D::calculateVertexPoints() {
    freeGridMesh(&_vertices, &_originalVertices, &_texCoordinates, &_indices);
    if (_texture == nullptr) return;
    // Four vertices per cell, as no corner is shared: 128 x 128 cells need exactly 65,536 and
    // pass.
    if (!fitsIndices(_gridSize.width * _gridSize.height * 4)) {
        _meshFailed = true;
        return;
    }

    const float width = float(_texture->getPixelsWide());
    const float height = float(_texture->getPixelsHigh());
    const float imageH = _texture->getContentSizeInPixels().height;
    const unsigned columns = unsigned(_gridSize.width);
    const unsigned rows = unsigned(_gridSize.height);
    const unsigned cells = unsigned(_gridSize.width * _gridSize.height);

    _vertices = static_cast<float*>(std::malloc(cells * 12 * sizeof(float)));
    _originalVertices = static_cast<float*>(std::malloc(cells * 12 * sizeof(float)));
    _texCoordinates = static_cast<float*>(std::malloc(cells * 8 * sizeof(float)));
    _indices = static_cast<unsigned short*>(std::malloc(cells * 6 * sizeof(unsigned short)));
    if (_vertices == nullptr || _originalVertices == nullptr || _texCoordinates == nullptr || _indices == nullptr) {
        log("Grid: not enough memory for the mesh");
        _meshFailed = true;
        freeGridMesh(&_vertices, &_originalVertices, &_texCoordinates, &_indices);
        return;
    }

    // Running pointers make the loop order the storage order: column by column, and upward within
    // each. tileOffset relies on this, so swapping the loops would misplace the tiles.
    float* vertex = _vertices;
    float* texCoord = _texCoordinates;
    for (unsigned x = 0; x < columns; ++x) {
        for (unsigned y = 0; y < rows; ++y) {
            const float x1 = x * _step.x + _gridRect.origin.x;
            const float x2 = x1 + _step.x;
            const float y1 = y * _step.y + _gridRect.origin.y;
            const float y2 = y1 + _step.y;
            // The corner order is bottom-left, bottom-right, top-left, top-right, and must match
            // the corner lists in getOriginalTile and setTile. Grid3D differs: it goes round the
            // cell.
            const float xs[4] = {x1, x2, x1, x2};
            const float ys[4] = {y1, y1, y2, y2};
            for (int i = 0; i < 4; ++i) {
                *vertex++ = xs[i];
                *vertex++ = ys[i];
                *vertex++ = 0;
                *texCoord++ = xs[i] / width;
                *texCoord++ = _isTextureFlipped ? (imageH - ys[i]) / height : ys[i] / height;
            }
        }
    }
    // The two triangles share the diagonal from bottom-right to top-left: cell 5 has base 20 and
    // indices 20, 21, 22, 21, 22, 23. The limit of 16,384 cells keeps the highest index at 65,535.
    for (unsigned i = 0; i < cells; ++i) {
        const unsigned short base = static_cast<unsigned short>(i * 4);
        const unsigned short cell[6] = {base, static_cast<unsigned short>(base + 1),
                                        static_cast<unsigned short>(base + 2), static_cast<unsigned short>(base + 1),
                                        static_cast<unsigned short>(base + 2), static_cast<unsigned short>(base + 3)};
        std::memcpy(&_indices[6 * i], cell, sizeof(cell));
    }
    std::memcpy(_originalVertices, _vertices, cells * 12 * sizeof(float));
}

// The limits are the cell counts themselves, without the extra one that points need. In a 3 x 2
// grid, cell (2, 1) is number 2 × 2 + 1 = 5, at offset 60.
long TiledGrid3D::tileOffset(const Vec2& pos) const {
    if (_vertices == nullptr || !(pos.x >= 0) || !(pos.y >= 0) || pos.x >= _gridSize.width ||
        pos.y >= _gridSize.height) {
        return -1;
    }
    return (long(_gridSize.height) * long(pos.x) + long(pos.y)) * 12;
}

// Reads the undeformed array, so tiles moved with setTile do not show here until reuse copies
// them.
Quad3 TiledGrid3D::getOriginalTile(const Vec2& pos) const {
    Quad3 quad;
    const long offset = tileOffset(pos);
    if (offset < 0) return quad;
    const float* f = &_originalVertices[offset];
    Vec3* corners[4] = {&quad.bl, &quad.br, &quad.tl, &quad.tr};
    for (int i = 0; i < 4; ++i) *corners[i] = Vec3(f[3 * i], f[3 * i + 1], f[3 * i + 2]);
    return quad;
}

// Writes only this cell's 12 floats. Neighbours keep their own corners, which is how a gap can
// open between tiles.
void TiledGrid3D::setTile(const Vec2& pos, const Quad3& coords) {
    const long offset = tileOffset(pos);
    if (offset < 0) return;
    float* f = &_vertices[offset];
    const Vec3* corners[4] = {&coords.bl, &coords.br, &coords.tl, &coords.tr};
    for (int i = 0; i < 4; ++i) {
        f[3 * i] = corners[i]->x;
        f[3 * i + 1] = corners[i]->y;
        f[3 * i + 2] = corners[i]->z;
    }
}

} // namespace tessera
