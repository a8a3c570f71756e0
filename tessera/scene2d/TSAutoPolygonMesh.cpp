// The triangulation step of the automatic polygons: a constrained Delaunay
// triangulation of the outline as one closed constraint, keeping the faces inside it.
// Its own file: the triangulation headers are heavy and want rounding-mode-safe
// floating point (see tessera/CMakeLists.txt).

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <list>
#include <new>
#include <vector>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>

#include "tessera/core/TSLog.h"
#include "tessera/scene2d/TSAutoPolygon.h"

namespace tessera {

namespace {

// Attached to each face of the triangulation. The value -1 doubles as the "not visited yet" mark
// that the flood relies on to stop.
struct AutoPolygonFaceInfo {
    int nesting = -1;  // crossings of the outline from outside; odd is inside
};

using AutoPolygonKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using AutoPolygonVertexBase = CGAL::Triangulation_vertex_base_2<AutoPolygonKernel>;
using AutoPolygonFaceInfoBase = CGAL::Triangulation_face_base_with_info_2<AutoPolygonFaceInfo, AutoPolygonKernel>;
using AutoPolygonFaceBase = CGAL::Constrained_triangulation_face_base_2<AutoPolygonKernel, AutoPolygonFaceInfoBase>;
using AutoPolygonTds = CGAL::Triangulation_data_structure_2<AutoPolygonVertexBase, AutoPolygonFaceBase>;
// Exact predicates: constraints that cross get an intersection point rather than an error.
using AutoPolygonCdt =
    CGAL::Constrained_Delaunay_triangulation_2<AutoPolygonKernel, AutoPolygonTds, CGAL::Exact_predicates_tag>;

// Floods from `start` at `level` up to the constrained edges, which it collects.
void floodAutoPolygonLevel(AutoPolygonCdt::Face_handle start, int level, std::list<AutoPolygonCdt::Edge>& border,
                           const AutoPolygonCdt& cdt) {
    std::list<AutoPolygonCdt::Face_handle> queue{start};
    while (!queue.empty()) {
        AutoPolygonCdt::Face_handle face = queue.front();
        queue.pop_front();
        // A face can be queued by two neighbours before its turn comes, so the mark is checked
        // again once it leaves the queue.
        if (face->info().nesting != -1) continue;
        face->info().nesting = level;
        for (int i = 0; i < 3; ++i) {
            AutoPolygonCdt::Face_handle next = face->neighbor(i);
            if (next->info().nesting != -1) continue;
            // An edge is named by a face and the index of the corner opposite it, so neighbor(i)
            // lies across edge i. A constrained edge is a piece of the outline: the far side
            // belongs to another level and is left to the caller.
            if (cdt.is_constrained(AutoPolygonCdt::Edge(face, i))) {
                border.emplace_back(face, i);
            } else {
                queue.push_back(next);
            }
        }
    }
}

// Each face's count of outline crossings from the outside: odd is inside.
void markAutoPolygonNesting(AutoPolygonCdt& cdt) {
    // all_faces includes the infinite faces around the convex hull. They need the unvisited mark
    // too, because the first flood starts from one of them.
    for (auto face = cdt.all_faces_begin(); face != cdt.all_faces_end(); ++face) face->info().nesting = -1;
    std::list<AutoPolygonCdt::Edge> border;
    floodAutoPolygonLevel(cdt.infinite_face(), 0, border, cdt);
    while (!border.empty()) {
        const AutoPolygonCdt::Edge edge = border.front();
        border.pop_front();
        AutoPolygonCdt::Face_handle next = edge.first->neighbor(edge.second);
        // Several border edges can lead into the same region; the first one floods it and the
        // others find it marked. Edges leave the list in the order they were found, lower levels
        // first, so a face gets the fewest crossings that reach it. With a simple closed outline
        // the outside is 0 and the interior 1; a pocket behind a second crossing is 2 and is not
        // drawn.
        if (next->info().nesting == -1) floodAutoPolygonLevel(next, edge.first->info().nesting + 1, border, cdt);
    }
}

} // namespace

// Collects the mesh in local vectors and allocates the returned arrays only once the sizes are
// known, so a failed triangulation has no raw memory to free. Too few points, an exception or a
// failed allocation is logged and yields a mesh without triangles.
TrianglesCommand::Triangles AutoPolygon::triangulateOutline(const std::vector<Vec2>& points) const {
    TrianglesCommand::Triangles triangles;
    if (points.size() < 3) {
        log("AUTOPOLYGON: cannot triangulate %s with less than 3 points", _filename.c_str());
        return triangles;
    }

    std::vector<AutoPolygonCdt::Point> outline;
    outline.reserve(points.size());
    for (const Vec2& p : points) {
        AutoPolygonCdt::Point point(p.x, p.y);
        // Repeated neighbours would make constraints of zero length. The points A, A, B, C, A
        // become A, B, C, D-free of repeats: the loop drops the second A and the line after it
        // drops the last one.
        if (outline.empty() || outline.back() != point) outline.push_back(point);
    }
    if (outline.size() > 1 && outline.front() == outline.back()) outline.pop_back();

    std::vector<V3F_C4B_T2F> vertices;
    std::vector<unsigned short> indices;
    vertices.reserve(points.size());
    try {
        AutoPolygonCdt cdt;
        // The final argument closes the polyline by joining the last point to the first, which is
        // why the outline must not repeat its first point at the end.
        cdt.insert_constraint(outline.begin(), outline.end(), true);
        markAutoPolygonNesting(cdt);
        for (auto face = cdt.finite_faces_begin(); face != cdt.finite_faces_end(); ++face) {
            if (face->info().nesting % 2 != 1) continue;
            for (int corner = 0; corner < 3; ++corner) {
                const AutoPolygonCdt::Point& p = face->vertex(corner)->point();
                const Vec3 position(float(p.x()), float(p.y()), 0.0f);
                // Corners shared between triangles become one vertex.
                size_t found = vertices.size();
                for (size_t i = 0; i < vertices.size(); ++i) {
                    if (vertices[i].vertices == position) {
                        found = i;
                        break;
                    }
                }
                if (found == vertices.size()) {
                    // Checked before adding, so the last vertex accepted has index 65535, the
                    // largest an unsigned short holds. The exception lands in the handler below,
                    // which gives up the whole mesh.
                    if (vertices.size() >= 65536) throw std::length_error("more vertices than 16-bit indices reach");
                    V3F_C4B_T2F vertex;
                    vertex.vertices = position;
                    vertex.colors = Color4B(255, 255, 255, 255);
                    vertex.texCoords = Tex2F(0, 0);
                    vertices.push_back(vertex);
                }
                indices.push_back(static_cast<unsigned short>(found));
            }
        }
    } catch (const std::exception& e) {
        log("AUTOPOLYGON: cannot triangulate %s: %s", _filename.c_str(), e.what());
        return triangles;
    }

    if (indices.empty()) return triangles;
    triangles.verts = new (std::nothrow) V3F_C4B_T2F[vertices.size()];
    triangles.indices = new (std::nothrow) unsigned short[indices.size()];
    // Deleting a null pointer does nothing, so this frees whichever of the two arrays was
    // allocated. A fresh object is returned because this one still holds the freed pointers.
    if (triangles.verts == nullptr || triangles.indices == nullptr) {
        delete[] triangles.verts;
        delete[] triangles.indices;
        log("AUTOPOLYGON: not enough memory for the mesh of %s", _filename.c_str());
        return TrianglesCommand::Triangles();
    }
    std::copy(vertices.begin(), vertices.end(), triangles.verts);
    std::copy(indices.begin(), indices.end(), triangles.indices);
    triangles.vertCount = ssize_t(vertices.size());
    triangles.indexCount = ssize_t(indices.size());
    return triangles;
}

} // namespace tessera
