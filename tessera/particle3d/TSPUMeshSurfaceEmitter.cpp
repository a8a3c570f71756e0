/*
 * Emits particles at random spots on the triangles of a mesh record and can send them along the
 * surface normal found there. The emitter owns one PUMeshSurfaceInfo, which build() makes from the
 * distribution set at that moment; without it no particles are requested. For a particle,
 * initParticlePosition picks a triangle, samples a point and normal on it, then scales, rotates
 * and offsets the point into place. It leaves _directionSet behind for initParticleDirection, so
 * position has to be initialised before direction for the same particle. The translator at the end
 * fills the emitter from script properties.
 */
#include "tessera/particle3d/TSPUMeshSurfaceEmitter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "tessera/core/math/TSMat4.h"
#include "tessera/particle3d/TSPUDynamicAttribute.h"
#include "tessera/particle3d/TSPUParticle3D.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"

namespace tessera {

namespace {
// The factor is 1 / 2^31. Where RAND_MAX is 2^31 - 1, the conversion to float rounds the largest
// values up, so 1 itself can come out and callers must cope with it.
float meshSurfaceRandom() { return static_cast<float>(std::rand()) * (1.f / 2147483648.f); }
} // namespace

// An empty list also gives 0, which is no valid index then; getTriangleSample catches it with its
// range check.
size_t PUMeshSurfaceInfo::getRandomTriangleIndex() const {
    const size_t n = triangles.size();
    if (n == 0) return 0;
    if (_distribution == HOMOGENEOUS || _distribution == HETEROGENEOUS_1) {
        float x = 0.f, y = 0.f, s = 0.f;
        // s = 0 would make the logarithm infinite and the index NaN: draw again.
        do {
            x = meshSurfaceRandom();
            y = meshSurfaceRandom();
            s = x * x + y * y;
        } while (s >= 1.f || s <= 0.f);
        // Polar form of the Box-Muller method, with the sign dropped. The value is capped at 4 and
        // scaled to the index range: x = 0.6, y = 0 gives s = 0.36 and g = 1.43, so with 101
        // triangles the index is 100 * 0.25 * 1.43 = 35.7, cut to 35.
        const double g = std::fabs(x * std::sqrt(-2.0 * std::log(static_cast<double>(s)) / s));
        const double capped = std::min(g, 4.0);
        return static_cast<size_t>(static_cast<double>(n - 1) * 0.25 * capped);
    }
    // Scaling by n - 1 keeps the index in range even when the random value is 1; with 5 triangles,
    // 0.6 gives 2.4 and so index 2.
    return static_cast<size_t>(meshSurfaceRandom() * static_cast<float>(n - 1));
}

// Both outputs are zeroed first, so a bad index or an unlisted distribution yields a zero normal,
// which initParticlePosition reads as "no direction".
void PUMeshSurfaceInfo::getTriangleSample(size_t index, Vec3* position, Vec3* normal) const {
    *position = Vec3();
    *normal = Vec3();
    if (index >= triangles.size()) return;
    const PUSurfaceTriangle t = triangles[index];
    switch (_distribution) {
    case HOMOGENEOUS:
    case HETEROGENEOUS_1:
    case HETEROGENEOUS_2: {
        float a = meshSurfaceRandom();
        float b = meshSurfaceRandom();
        // Folds the far half of the unit square back onto the triangle. With a = 0.8 and b = 0.6
        // the third weight would be -0.4 and the point outside; folded, the weights are 0.2, 0.4
        // and 0.4.
        if (a + b > 1.f) {
            a = 1.f - a;
            b = 1.f - b;
        }
        *position = t.corner1 * a + t.corner2 * b + t.corner3 * (1.f - a - b);
        *normal = t.surfaceNormal;
        break;
    }
    case VERTEX: {
        const float pick = meshSurfaceRandom() * 3.f;
        if (pick < 1.f) {
            *position = t.corner1;
            *normal = t.cornerNormal1;
        } else if (pick < 2.f) {
            *position = t.corner2;
            *normal = t.cornerNormal2;
        } else {
            *position = t.corner3;
            *normal = t.cornerNormal3;
        }
        break;
    }
    case EDGE: {
        // `along` runs from the second corner of the edge towards the first: 0.25 on the first
        // edge lies a quarter of the way from corner2 to corner1.
        const float along = meshSurfaceRandom();
        const float edge = meshSurfaceRandom() * 3.f;
        if (edge < 1.f) {
            *position = t.corner2 + (t.corner1 - t.corner2) * along;
            *normal = t.edgeNormal1;
        } else if (edge < 2.f) {
            *position = t.corner3 + (t.corner2 - t.corner3) * along;
            *normal = t.edgeNormal2;
        } else {
            *position = t.corner1 + (t.corner3 - t.corner1) * along;
            *normal = t.edgeNormal3;
        }
        break;
    }
    default:
        break;
    }
}

PUMeshSurfaceEmitter* PUMeshSurfaceEmitter::create() {
    return autoreleased(new (std::nothrow) PUMeshSurfaceEmitter());
}

PUMeshSurfaceEmitter::~PUMeshSurfaceEmitter() { delete _meshInfo; }

PUEmitter* PUMeshSurfaceEmitter::clone() {
    PUMeshSurfaceEmitter* emitter = create();
    if (emitter != nullptr) copyAttributesTo(emitter);
    return emitter;
}

// The mesh record is left out on purpose of ownership: each emitter deletes its own, so a copy has
// none until its prepare() or setMeshName() builds it.
void PUMeshSurfaceEmitter::copyAttributesTo(PUEmitter* emitter) {
    PUEmitter::copyAttributesTo(emitter);
    auto* target = dynamic_cast<PUMeshSurfaceEmitter*>(emitter);
    if (target == nullptr) return;
    target->_meshName = _meshName;
    target->_distribution = _distribution;
    target->_orientation = _orientation;
    target->_scale = _scale;
}

// Replaces the record, so its triangles are lost and pointers from getMeshInfo() go stale. The
// distribution is fixed here; a later setDistribution() shows only after another build.
void PUMeshSurfaceEmitter::build() {
    delete _meshInfo;
    _meshInfo = new PUMeshSurfaceInfo(_distribution);
}

void PUMeshSurfaceEmitter::setMeshName(const std::string& name, bool build) {
    _meshName = name;
    if (build) this->build();
}

void PUMeshSurfaceEmitter::prepare() {
    PUEmitter::prepare();
    if (!_meshName.empty()) build();
}

unsigned int PUMeshSurfaceEmitter::requestedParticleCount(float elapsed) {
    return _meshInfo == nullptr ? 0u : PUEmitter::requestedParticleCount(elapsed);
}

void PUMeshSurfaceEmitter::initParticlePosition(PUParticle3D* particle) {
    _directionSet = false;
    if (_meshInfo == nullptr || _meshInfo->triangles.empty()) return;
    const Vec3 origin = getDerivedPosition();
    _triangleIndex = _meshInfo->getRandomTriangleIndex();
    Vec3 point, normal;
    _meshInfo->getTriangleSample(_triangleIndex, &point, &normal);
    Mat4 rotation;
    if (PUParticleSystem3D* system = technique()) Mat4::createRotation(system->getDerivedOrientation(), &rotation);
    Vec3 offset;
    // Scaling comes before the rotation and so acts along the mesh's own axes; the fourth
    // component 0 keeps any translation out.
    rotation.transformVector(_emitterScale.x * point.x, _emitterScale.y * point.y, _emitterScale.z * point.z, 0.f,
                             &offset);
    const Vec3 placed = origin + offset;
    if (!_isAutoDirection) {
        particle->position = placed;
    } else if (normal != Vec3()) {
        particle->position = placed;
        const float angle = PUDynamicAttributeHelper::calculateDynamicValue(_dynAngle, techniqueTime());
        // A zero angle uses the normal itself; otherwise the direction is drawn around the normal
        // by that angle.
        particle->direction = angle != 0.f ? randomDeviant(normal, _upVector, angle) : normal;
        particle->originalDirection = particle->direction;
        _directionSet = true;
    }
    particle->originalPosition = particle->position;
}

// Falls back to the base direction when the position step set none, as with automatic direction
// off, no triangles or a zero normal.
void PUMeshSurfaceEmitter::initParticleDirection(PUParticle3D* particle) {
    if (!_directionSet) PUEmitter::initParticleDirection(particle);
}

bool PUMeshSurfaceEmitterTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* emitter = ownerOf<PUMeshSurfaceEmitter>(node);
    if (emitter == nullptr) return false;
    const std::string& name = property->name;
    std::string word;
    if (nameIs(name, "mesh_name", "mesh_surface_mesh_name")) {
        if (!readWord(compiler, property, &word)) return false;
        // Builds at once with the distribution known so far; one that follows in the script
        // reaches the record when prepare() builds again.
        emitter->setMeshName(word, true);
        return true;
    }
    if (name == "mesh_surface_scale") {
        Vec3 scale;
        if (!readVector3(compiler, property, &scale)) return false;
        emitter->setScale(scale);
        return true;
    }
    if (name == "mesh_surface_distribution") {
        if (!readWord(compiler, property, &word)) return false;
        if (word == "homogeneous") {
            emitter->setDistribution(PUMeshSurfaceInfo::HOMOGENEOUS);
        } else if (word == "heterogeneous_1") {
            emitter->setDistribution(PUMeshSurfaceInfo::HETEROGENEOUS_1);
        } else if (word == "heterogeneous_2") {
            emitter->setDistribution(PUMeshSurfaceInfo::HETEROGENEOUS_2);
        } else if (word == "edge") {
            emitter->setDistribution(PUMeshSurfaceInfo::EDGE);
        } else {
            return false;
        }
        return true;
    }
    return false;
}

} // namespace tessera
