#pragma once
// The triangle mesh a sprite draws: either a view of the sprite's own quad or an owned
// polygon cut from the image.

#include <string>

#include "tessera/core/TSGeometry.h"
#include "tessera/core/TSTypes.h"
#include "tessera/renderer/TSTrianglesCommand.h"

namespace tessera {

class PolygonInfo {
public:
    PolygonInfo();
    // Deep copy that owns its vertices and indices.
    PolygonInfo(const PolygonInfo& other);
    PolygonInfo& operator=(const PolygonInfo& other);
    ~PolygonInfo();

    // Points the mesh at the quad's four vertices (tl, bl, tr, br) and the shared
    // indices 0 1 2 3 2 1; the quad stays the caller's and must outlive this view.
    void setQuad(V3F_C4B_T2F_Quad* quad);
    // Takes the pointers and counts without owning them.
    void setTriangles(const TrianglesCommand::Triangles& triangles);

    int getVertCount() const { return static_cast<int>(triangles.vertCount); }
    // Spelled as the scripts know it.
    int getTriaglesCount() const { return static_cast<int>(triangles.indexCount / 3); }
    // Signed: counter-clockwise triangles count positive.
    float getArea() const;

    const std::string& getFilename() const { return filename; }
    void setFilename(const std::string& name) { filename = name; }
    const Rect& getRect() const { return rect; }
    void setRect(const Rect& r) { rect = r; }
    bool isOwner() const { return isVertsOwner; }

    Rect rect;  // pixels of the image the mesh was cut from
    std::string filename;
    TrianglesCommand::Triangles triangles;
    bool isVertsOwner;

private:
    void releaseVertsAndIndices();
};

} // namespace tessera
