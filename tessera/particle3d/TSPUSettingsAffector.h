#pragma once
// Affectors set from scripts: alignment, the particle follower, and those that change how
// a particle looks (colour over its life, size, texture-sheet cell, texture rotation).

#include <map>

#include "tessera/core/math/TSVec4.h"
#include "tessera/particle3d/TSPUAffector.h"
#include "tessera/core/math/TSQuaternion.h"
#include "tessera/particle3d/TSPUAffectorTranslator.h"
#include "tessera/particle3d/TSPUDynamicAttribute.h"

namespace tessera {

class PUDynamicAttribute;

class PUAlignAffector : public PUAffector {
public:
    static PUAlignAffector* create();
    void copyAttributesTo(PUAffector* affector) override;
    void firstParticleUpdate(PUParticle3D* particle, float deltaTime) override;
    // Points the particle (its orientation's x, y, z) at the one before it in the list.
    void applyToParticle(PUParticle3D* particle, float deltaTime) override;
    void setResize(bool resize) { _resize = resize; }
    bool isResize() const { return _resize; }

protected:
    PUAlignAffector() = default;
    bool _resize = false;
    PUParticle3D* _previousParticle = nullptr;  // valid within one update
};

class PUParticleFollower : public PUAffector {
public:
    static PUParticleFollower* create();
    void copyAttributesTo(PUAffector* affector) override;
    void firstParticleUpdate(PUParticle3D* particle, float deltaTime) override;
    // Pulls the particle to the minimum distance behind the one before it.
    void applyToParticle(PUParticle3D* particle, float deltaTime) override;
    void setMinDistance(float distance) { _minDistance = distance; }
    float getMinDistance() const { return _minDistance; }
    void setMaxDistance(float distance) { _maxDistance = distance; }
    float getMaxDistance() const { return _maxDistance; }

protected:
    PUParticleFollower() = default;
    float _minDistance = 10.f;
    float _maxDistance = 3.40282347e+38f;
    Vec3 _previousPosition;
    bool _first = false;
};

class PUTextureAnimator : public PUAffector {
public:
    enum TextureAnimationType : int32_t { TAT_LOOP = 0, TAT_UP_DOWN = 1, TAT_RANDOM = 2 };

    static PUTextureAnimator* create();
    void copyAttributesTo(PUAffector* affector) override;
    // Draws the first cell and, without a shared step, the particle's own step.
    void initEmittedParticle(PUParticle3D* particle) override;
    void preUpdate(float deltaTime) override;
    void applyToParticle(PUParticle3D* particle, float deltaTime) override;
    // Also marks the step as set.
    void setAnimationTimeStep(float step);
    float getAnimationTimeStep() const { return _animationTimeStep; }
    bool isAnimationTimeStepSet() const { return _animationTimeStepSet; }
    void setTextureAnimationType(TextureAnimationType type) { _textureAnimationType = type; }
    TextureAnimationType getTextureAnimationType() const { return _textureAnimationType; }
    void setTextureCoordsStart(uint16_t start) { _textureCoordsStart = start; }
    uint16_t getTextureCoordsStart() const { return _textureCoordsStart; }
    void setTextureCoordsEnd(uint16_t end) { _textureCoordsEnd = end; }
    uint16_t getTextureCoordsEnd() const { return _textureCoordsEnd; }
    void setStartRandom(bool startRandom) { _startRandom = startRandom; }
    bool isStartRandom() const { return _startRandom; }

protected:
    PUTextureAnimator() = default;
    float _animationTimeStep = 0.f;
    bool _animationTimeStepSet = false;
    TextureAnimationType _textureAnimationType = TAT_LOOP;
    uint16_t _textureCoordsStart = 0;
    uint16_t _textureCoordsEnd = 0;
    bool _startRandom = true;
    float _animationTimeStepCount = 0.f;
    bool _nextIndex = false;
    bool _rangeLogged = false;

private:
    // False (with one log line) when the last cell lies below the first.
    bool rangeUsable();
    uint16_t randomCell() const;
    void advanceCell(PUParticle3D* particle);
};

class PUColorAffector : public PUAffector {
public:
    enum ColorOperation : int32_t { CAO_MULTIPLY = 0, CAO_SET = 1 };
    using ColorMap = std::map<float, Vec4>;

    static PUColorAffector* create();
    void copyAttributesTo(PUAffector* affector) override;
    void applyToParticle(PUParticle3D* particle, float deltaTime) override;
    // The map's colour at life fraction t, interpolated (or extrapolated before the
    // first entry) between neighbours; white when the map is empty.
    Vec4 colorAt(float t) const;
    // Replaces a colour already at that time.
    void addColor(float timeFraction, const Vec4& color) { _colorMap[timeFraction] = color; }
    const ColorMap& getTimeAndColor() const { return _colorMap; }
    void setColorOperation(ColorOperation operation) { _colorOperation = operation; }
    ColorOperation getColorOperation() const { return _colorOperation; }

protected:
    PUColorAffector() = default;
    ColorMap _colorMap;
    ColorOperation _colorOperation = CAO_SET;
};

class PUScaleAffector : public PUAffector {
public:
    static PUScaleAffector* create();
    ~PUScaleAffector() override;
    void copyAttributesTo(PUAffector* affector) override;
    // Grows or shrinks the set dimensions by their rate; a dimension never drops to 0.
    void applyToParticle(PUParticle3D* particle, float deltaTime) override;
    // Each takes ownership, deletes the attribute it replaces and marks the scale set.
    void setDynScaleXYZ(PUDynamicAttribute* attribute);
    void setDynScaleX(PUDynamicAttribute* attribute);
    void setDynScaleY(PUDynamicAttribute* attribute);
    void setDynScaleZ(PUDynamicAttribute* attribute);
    PUDynamicAttribute* getDynScaleXYZ() const { return _dynScaleXYZ; }
    PUDynamicAttribute* getDynScaleX() const { return _dynScaleX; }
    PUDynamicAttribute* getDynScaleY() const { return _dynScaleY; }
    PUDynamicAttribute* getDynScaleZ() const { return _dynScaleZ; }
    bool isDynScaleXYZSet() const { return _dynScaleXYZSet; }

    bool sinceStartSystem = false;

protected:
    PUScaleAffector() = default;
    PUDynamicAttribute* _dynScaleXYZ = nullptr;
    PUDynamicAttribute* _dynScaleX = nullptr;
    PUDynamicAttribute* _dynScaleY = nullptr;
    PUDynamicAttribute* _dynScaleZ = nullptr;
    bool _dynScaleXYZSet = false;
    bool _dynScaleXSet = false;
    bool _dynScaleYSet = false;
    bool _dynScaleZSet = false;
};

class PUScaleVelocityAffector : public PUAffector {
public:
    static PUScaleVelocityAffector* create();
    ~PUScaleVelocityAffector() override;
    void copyAttributesTo(PUAffector* affector) override;
    // Lengthens or shortens the direction; a zero direction has no length to scale.
    void applyToParticle(PUParticle3D* particle, float deltaTime) override;
    // Takes ownership; deletes the attribute it replaces.
    void setDynScaleVelocity(PUDynamicAttribute* attribute);
    PUDynamicAttribute* getDynScaleVelocity() const { return _dynScaleVelocity; }

    bool sinceStartSystem = false;
    bool stopAtFlip = false;

protected:
    PUScaleVelocityAffector();
    PUDynamicAttribute* _dynScaleVelocity = nullptr;
};

// Moves each particle along a spline once over its life.
class PUPathFollower : public PUAffector {
public:
    static PUPathFollower* create();
    void copyAttributesTo(PUAffector* affector) override;
    void applyToParticle(PUParticle3D* particle, float deltaTime) override;
    void addPoint(const Vec3& point) { _spline.addPoint(point); }
    const PUSimpleSpline& getSpline() const { return _spline; }

protected:
    PUPathFollower() = default;
    PUSimpleSpline _spline;
};
// Spins each particle's image about the view axis (its z-rotation, radians).
class PUTextureRotator : public PUAffector {
public:
    static PUTextureRotator* create();
    ~PUTextureRotator() override;
    void copyAttributesTo(PUAffector* affector) override;
    void initEmittedParticle(PUParticle3D* particle) override;
    void applyToParticle(PUParticle3D* particle, float deltaTime) override;
    void setUseOwnRotationSpeed(bool useOwn) { _useOwnRotationSpeed = useOwn; }
    bool isUseOwnRotationSpeed() const { return _useOwnRotationSpeed; }
    // Each takes ownership and deletes the attribute it replaces.
    void setRotation(PUDynamicAttribute* attribute);
    PUDynamicAttribute* getRotation() const { return _rotation; }
    void setRotationSpeed(PUDynamicAttribute* attribute);
    PUDynamicAttribute* getRotationSpeed() const { return _rotationSpeed; }

protected:
    PUTextureRotator();
    bool _useOwnRotationSpeed = false;
    PUDynamicAttribute* _rotation = nullptr;       // radians
    PUDynamicAttribute* _rotationSpeed = nullptr;  // radians per second
};
// Turns particles about an axis through the affector.
class PUVortexAffector : public PUAffector {
public:
    static PUVortexAffector* create();
    ~PUVortexAffector() override;
    void copyAttributesTo(PUAffector* affector) override;
    void preUpdate(float deltaTime) override;
    void applyToParticle(PUParticle3D* particle, float deltaTime) override;
    void setRotationVector(const Vec3& vector) { _rotationVector = vector; }
    const Vec3& getRotationVector() const { return _rotationVector; }
    // Takes ownership; deletes the attribute it replaces.
    void setRotationSpeed(PUDynamicAttribute* attribute);
    PUDynamicAttribute* getRotationSpeed() const { return _rotationSpeed; }
    const Quaternion& getRotation() const { return _rotation; }

protected:
    PUVortexAffector();
    Vec3 _rotationVector;
    Quaternion _rotation;
    PUDynamicAttribute* _rotationSpeed = nullptr;  // radians per second
};

class PUAlignAffectorTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUParticleFollowerTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUTextureAnimatorTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUColorAffectorTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUScaleAffectorTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool translateTypeObject(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUScaleVelocityAffectorTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool translateTypeObject(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUPathFollowerTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUTextureRotatorTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool translateTypeObject(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUVortexAffectorTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool translateTypeObject(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

} // namespace tessera
