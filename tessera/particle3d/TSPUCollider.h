#pragma once
// Colliders keep particles on one side of a surface: the shared settings and responses,
// the plane collider, the inter-particle collider (settings only), and the box and
// sphere colliders, which so far only hold their settings. With their translators.

#include "tessera/core/math/TSAABB.h"
#include "tessera/particle3d/TSPUAffector.h"
#include "tessera/particle3d/TSPUAffectorTranslator.h"

namespace tessera {

// The points x with normal . x + d = 0.
struct PUPlane {
    Vec3 normal;
    float d = 0.f;

    void redefine(const Vec3& planeNormal, const Vec3& point) {
        normal = planeNormal;
        d = -planeNormal.dot(point);
    }
    float getDistance(const Vec3& point) const { return normal.dot(point) + d; }
};

class PUBaseCollider : public PUAffector {
public:
    enum IntersectionType : int32_t { IT_POINT = 0, IT_BOX = 1 };
    enum CollisionType : int32_t { CT_NONE = 0, CT_BOUNCE = 1, CT_FLOW = 2 };

    void preUpdate(float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    void setFriction(float friction) { _friction = friction; }
    float getFriction() const { return _friction; }
    void setBouncyness(float bouncyness) { _bouncyness = bouncyness; }
    float getBouncyness() const { return _bouncyness; }
    void setIntersectionType(const IntersectionType& type) { _intersectionType = type; }
    IntersectionType getIntersectionType() const { return _intersectionType; }
    void setCollisionType(const CollisionType& type) { _collisionType = type; }
    CollisionType getCollisionType() const { return _collisionType; }
    float getVelocityScale() const { return _velocityScale; }

    static void populateAlignedBox(AABB& box, const Vec3& position, float width, float height, float depth);
    // Visual particles only: both spins times (friction - 1), the sign flipped at random.
    void calculateRotationSpeedAfterCollision(PUParticle3D* particle) const;

protected:
    PUBaseCollider() = default;

    float _friction = 0.f;
    float _bouncyness = 1.f;
    IntersectionType _intersectionType = IT_POINT;
    CollisionType _collisionType = CT_BOUNCE;
    float _velocityScale = 1.f;
};

class PUPlaneCollider : public PUBaseCollider {
public:
    static PUPlaneCollider* create();

    // Redefines the plane; the scale is not kept.
    void onSystemRescaled(const Vec3& scale) override;
    void applyToParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    // Used as given, not normalised; the plane passes through the derived position.
    void setNormal(const Vec3& normal);
    const Vec3& getNormal() const { return _normal; }
    const PUPlane& getPlane() const { return _plane; }
    void calculateDirectionAfterCollision(PUParticle3D* particle, float deltaTime);

protected:
    PUPlaneCollider() = default;

    Vec3 _normal;
    Vec3 _predictedPosition;
    PUPlane _plane;
};

// Holds the settings of particle-to-particle collisions; particles pass it unchanged.
class PUParticle3DInterParticleCollider : public PUBaseCollider {
public:
    enum InteractionType : int32_t { IT_AVERAGE_VELOCITY = 0, IT_ANGLE_BASED_VELOCITY = 1 };

    static PUParticle3DInterParticleCollider* create();
    void copyAttributesTo(PUAffector* affector) override;
    void setAdjustment(float adjustment) { _adjustment = adjustment; }
    float getAdjustment() const { return _adjustment; }
    void setInteractionType(InteractionType type) { _interactionType = type; }
    InteractionType getInteractionType() const { return _interactionType; }

protected:
    PUParticle3DInterParticleCollider() = default;

    float _adjustment = 1.f;
    InteractionType _interactionType = IT_AVERAGE_VELOCITY;
};

class PUBoxCollider : public PUBaseCollider {
public:
    static PUBoxCollider* create();
    void copyAttributesTo(PUAffector* affector) override;
    // Places the box on the derived position, sized by the affector scale.
    void preUpdate(float deltaTime) override;
    void applyToParticle(PUParticle3D* particle, float deltaTime) override;
    const AABB& getBox() const { return _box; }
    void setWidth(float width) { _width = width; }
    float getWidth() const { return _width; }
    void setHeight(float height) { _height = height; }
    float getHeight() const { return _height; }
    void setDepth(float depth) { _depth = depth; }
    float getDepth() const { return _depth; }
    void setInnerCollision(bool inner) { _innerCollision = inner; }
    bool isInnerCollision() const { return _innerCollision; }

protected:
    PUBoxCollider() = default;

    // Turns the direction off the nearest face, by the collision type.
    void directionAfterCollision(PUParticle3D* particle) const;

    float _width = 100.f;
    float _height = 100.f;
    float _depth = 100.f;
    bool _innerCollision = false;
    float _xmin = 0.f, _xmax = 0.f, _ymin = 0.f, _ymax = 0.f, _zmin = 0.f, _zmax = 0.f;
    AABB _box;
};

class PUSphereCollider : public PUBaseCollider {
public:
    static PUSphereCollider* create();
    void copyAttributesTo(PUAffector* affector) override;
    // Centres the sphere on the derived position.
    void preUpdate(float deltaTime) override;
    void applyToParticle(PUParticle3D* particle, float deltaTime) override;
    // The radius times a third of the affector scale's components (0.3333, as scripts
    // expect: radius 100 reaches 99.99).
    float scaledRadius() const;
    const Vec3& getCentre() const { return _centre; }
    void setRadius(float radius) { _radius = radius; }
    float getRadius() const { return _radius; }
    void setInnerCollision(bool inner) { _innerCollision = inner; }
    bool isInnerCollision() const { return _innerCollision; }

protected:
    PUSphereCollider() = default;

    void directionAfterCollision(PUParticle3D* particle, Vec3 distance, float length) const;

    float _radius = 100.f;
    bool _innerCollision = false;
    Vec3 _centre;
};

class PUBaseColliderTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUPlaneColliderTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUBoxColliderTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUSphereColliderTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUInterParticleColliderTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

} // namespace tessera
