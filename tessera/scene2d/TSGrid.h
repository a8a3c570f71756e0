#pragma once
// Grids: a subtree drawn into an off-screen texture, then drawn back through a mesh
// whose vertices grid actions move. Grid3D shares its points between cells, so the
// image bends; TiledGrid3D gives every cell its own four corners, so tiles can part.
//
// Numbering (columns × rows cells):
//   Grid3D point (x, y), 0 <= x <= columns, 0 <= y <= rows: index x × (rows + 1) + y,
//     3 floats per vertex, 2 per texture coordinate; cell (x, y) has its 6 indices at
//     6 × (y × columns + x).
//   TiledGrid3D cell (x, y): index x × rows + y, 12 floats (corners bottom-left,
//     bottom-right, top-left, top-right), 8 texture-coordinate floats.
// Indices are 16-bit: a Grid3D over 65,536 points or a TiledGrid3D over 16,384 cells
// is refused.

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSGeometry.h"
#include "tessera/core/TSRef.h"
#include "tessera/core/TSTypes.h"
#include "tessera/core/math/TSVec2.h"
#include "tessera/core/math/TSVec3.h"

namespace tessera {

class GLProgram;
class Grabber;
class Node;
class Texture2D;

class GridBase : public Ref {
public:
    // A plain grid (no mesh of its own) of the window's pixel size; null on failure.
    static GridBase* create(const Size& gridSize);
    static GridBase* create(const Size& gridSize, Texture2D* texture, bool flipped);

    ~GridBase() override;
    // Both do nothing here; Grid3D switches the depth test on around its blit.
    virtual void beforeBlit() {}
    virtual void afterBlit() {}
    // Draws the texture through the mesh.
    virtual void blit() {}
    // While reuses are pending, the current vertices become the undeformed ones.
    virtual void reuse() {}
    // Rebuilds the mesh from the grid size, step, rectangle and flip setting.
    virtual void calculateVertexPoints() {}

    // A zero rectangle covers the whole texture. The forms without a texture make one
    // of the window's size in pixels (rounded up to powers of two).
    bool initWithSize(const Size& gridSize);
    bool initWithSize(const Size& gridSize, const Rect& rect);
    bool initWithSize(const Size& gridSize, Texture2D* texture, bool flipped);
    bool initWithSize(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect);

    bool isActive() const { return _active; }
    // Switching off puts the director's projection back.
    void setActive(bool active);
    bool isTextureFlipped() const { return _isTextureFlipped; }
    void setTextureFlipped(bool flipped);
    int getReuseGrid() const { return _reuseGrid; }
    void setReuseGrid(int reuseGrid) { _reuseGrid = reuseGrid; }
    // Columns and rows. Setting it, or the step, does not rebuild the mesh.
    const Size& getGridSize() const { return _gridSize; }
    void setGridSize(const Size& gridSize) { _gridSize = gridSize; }
    // One cell, in points.
    const Vec2& getStep() const { return _step; }
    void setStep(const Vec2& step) { _step = step; }
    const Rect& getGridRect() const { return _gridRect; }
    void setGridRect(const Rect& rect) { _gridRect = rect; }
    Texture2D* getTexture() const { return _texture; }

    // An orthographic projection over the window in pixels, identity model-view.
    void set2DProjection();
    // The capture bracket, run at render time by the grid node's commands: what is
    // drawn in between lands in the texture; afterDraw then blits it.
    void beforeDraw();
    void afterDraw(Node* target);

protected:
    GridBase() = default;

    // The mesh's vertex count must fit 16-bit indices.
    bool fitsIndices(double vertices) const;

    bool _active = false;
    int _reuseGrid = 0;
    Size _gridSize;
    Texture2D* _texture = nullptr;  // retained
    Vec2 _step;
    Grabber* _grabber = nullptr;  // retained
    bool _isTextureFlipped = false;
    GLProgram* _shaderProgram = nullptr;
    EngineServices::Projection _directorProjection = EngineServices::Projection::_3D;  // saved by beforeDraw
    Rect _gridRect;
    bool _meshFailed = false;  // the last calculateVertexPoints could not build the mesh
};

class Grid3D : public GridBase {
public:
    static Grid3D* create(const Size& gridSize);
    static Grid3D* create(const Size& gridSize, const Rect& rect);
    static Grid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);
    static Grid3D* create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect);

    ~Grid3D() override;
    void beforeBlit() override;
    void afterBlit() override;
    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;

    // `pos` is (column, row), truncated; a position outside the mesh reads zero and
    // writes nothing.
    Vec3 getOriginalVertex(const Vec2& pos) const;
    void setVertex(const Vec2& pos, const Vec3& vertex);

    bool getNeedDepthTestForBlit() const { return _needDepthTestForBlit; }
    void setNeedDepthTestForBlit(bool neededDepthTest) { _needDepthTestForBlit = neededDepthTest; }

protected:
    Grid3D() = default;

    // Offset of the point's first float in a 3-per-point array; -1 outside the mesh.
    long vertexOffset(const Vec2& pos) const;

    float* _texCoordinates = nullptr;  // malloc'd
    float* _vertices = nullptr;
    float* _originalVertices = nullptr;
    unsigned short* _indices = nullptr;
    bool _needDepthTestForBlit = false;
    bool _oldDepthTestValue = false;
    bool _oldDepthWriteValue = false;
};

class TiledGrid3D : public GridBase {
public:
    static TiledGrid3D* create(const Size& gridSize);
    static TiledGrid3D* create(const Size& gridSize, const Rect& rect);
    static TiledGrid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);
    static TiledGrid3D* create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect);

    ~TiledGrid3D() override;
    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;

    // `pos` is (column, row), truncated; a position outside the mesh reads zero and
    // writes nothing.
    Quad3 getOriginalTile(const Vec2& pos) const;
    void setTile(const Vec2& pos, const Quad3& coords);

protected:
    TiledGrid3D() = default;

    // Offset of the cell's first float in a 12-per-cell array; -1 outside the mesh.
    long tileOffset(const Vec2& pos) const;

    float* _texCoordinates = nullptr;  // malloc'd
    float* _vertices = nullptr;
    float* _originalVertices = nullptr;
    unsigned short* _indices = nullptr;
};

} // namespace tessera
