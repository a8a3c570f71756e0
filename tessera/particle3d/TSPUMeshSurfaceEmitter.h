#pragma once
// The "MeshSurface" emitter: particles on the triangles of a mesh record, inside them, on
// their edges or at their corners, sent along the surface's normal there.

#include <string>
#include <vector>

#include "tessera/core/math/TSQuaternion.h"
#include "tessera/particle3d/TSPUAffectorTranslator.h"
#include "tessera/particle3d/TSPUEmitter.h"

namespace tessera {

struct PUSurfaceTriangle {
    float squaredSurface = 0.f;  // not read when emitting
    Vec3 surfaceNormal;
    Vec3 corner1, corner2, corner3;
    Vec3 cornerNormal1, cornerNormal2, cornerNormal3;
    // Of the edges corner1-corner2, corner2-corner3 and corner3-corner1.
    Vec3 edgeNormal1, edgeNormal2, edgeNormal3;
};

class PUMeshSurfaceInfo {
public:
    enum Distribution : int {
        HOMOGENEOUS = 0,
        HETEROGENEOUS_1 = 1,
        HETEROGENEOUS_2 = 2,
        VERTEX = 3,
        EDGE = 4,
    };
    explicit PUMeshSurfaceInfo(int distribution) : _distribution(distribution) {}

    // Distributions 0 and 1 favour the first triangles (a half-normal pick); the others
    // pick uniformly.
    size_t getRandomTriangleIndex() const;
    // A point on triangle `index` and the normal there, by the distribution.
    void getTriangleSample(size_t index, Vec3* position, Vec3* normal) const;
    int getDistribution() const { return _distribution; }

    std::vector<PUSurfaceTriangle> triangles;

private:
    int _distribution;
};

class PUMeshSurfaceEmitter : public PUEmitter {
public:
    static PUMeshSurfaceEmitter* create();
    ~PUMeshSurfaceEmitter() override;
    PUEmitter* clone() override;
    void copyAttributesTo(PUEmitter* emitter) override;
    void prepare() override;
    unsigned int requestedParticleCount(float elapsed) override;
    void initParticlePosition(PUParticle3D* particle) override;
    void initParticleDirection(PUParticle3D* particle) override;

    // With `build`, makes the mesh record at once (its triangle list starts empty).
    void setMeshName(const std::string& name, bool build = true);
    const std::string& getMeshName() const { return _meshName; }
    void setDistribution(int distribution) { _distribution = distribution; }
    int getDistribution() const { return _distribution; }
    void setScale(const Vec3& scale) { _scale = scale; }
    const Vec3& getScale() const { return _scale; }
    PUMeshSurfaceInfo* getMeshInfo() const { return _meshInfo; }
    size_t getTriangleIndex() const { return _triangleIndex; }

protected:
    PUMeshSurfaceEmitter() = default;
    void build();

    std::string _meshName;
    Quaternion _orientation;
    Vec3 _scale{1.f, 1.f, 1.f};
    int _distribution = PUMeshSurfaceInfo::HOMOGENEOUS;
    PUMeshSurfaceInfo* _meshInfo = nullptr;  // owned
    size_t _triangleIndex = 0;
    bool _directionSet = false;
};

class PUMeshSurfaceEmitterTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

} // namespace tessera
