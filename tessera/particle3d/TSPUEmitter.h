/*
 * Gives the particle system one interface for driving an emitter and gives scripts one for
 * configuring it. The lifecycle hooks, the prepare pair and the update pair are virtual so that
 * emitter types can extend them, and clone() is pure, so this class is not created on its own.
 * requestedParticleCount() answers how many particles a time step wants, while
 * initEmittedParticle() fills in one particle through separate steps that a subclass can override
 * singly. Plain settings are stored as values; the time-varying ones sit behind eleven owned
 * pointers, some with a flag beside them recording that they were set.
 */
#pragma once
// Base of every emitter of the scripted particle system: how many particles to emit
// each frame (rate, force emission, duration and repeat delay) and how to initialise
// each one. Time-varying settings are dynamic attributes, evaluated at the owning
// technique's time since start and owned outright by the emitter.

#include <cstdint>
#include <string>

#include "tessera/core/math/TSQuaternion.h"
#include "tessera/core/math/TSVec3.h"
#include "tessera/core/math/TSVec4.h"
#include "tessera/particle3d/TSPUParticle3D.h"
#include "tessera/particle3d/TSParticle3DEmitter.h"

namespace tessera {

// Forward declarations are enough because this header handles both types only through pointers.
// Code that deletes an attribute or calls into either type needs the full definition.
class PUDynamicAttribute;
class PUParticleSystem3D;

class PUEmitter : public Particle3DEmitter {
public:
    // What an emitter emits; the numbering of PUParticle3D::ParticleType.
    using EmitsType = PUParticle3D::ParticleType;

    // Held in degrees like the angle attribute, whereas generateAngle() answers in radians: 20
    // degrees is about 0.349 radians, so the two must not be mixed without a conversion.
    static constexpr float DEFAULT_ANGLE = 20.f;          // degrees
    static constexpr float DEFAULT_EMISSION_RATE = 10.f;  // per second
    static constexpr float DEFAULT_TIME_TO_LIVE = 3.f;
    static constexpr float DEFAULT_MASS = 1.f;
    static constexpr float DEFAULT_VELOCITY = 100.f;
    static constexpr float DEFAULT_DURATION = 0.f;
    static constexpr float DEFAULT_REPEAT_DELAY = 0.f;

    ~PUEmitter() override;

    // Unlike the three empty hooks after it, this one has a body defined elsewhere, so an override
    // that still wants the base start work must call it.
    virtual void onSystemStarted();
    virtual void onSystemStopped() {}
    virtual void onSystemPaused() {}
    virtual void onSystemResumed() {}
    // Replaces the stored scale and does not multiply into it: a rescale to 2 followed by one to 3
    // leaves 3. An override that skips the base call leaves getEmitterScale() at its former value.
    virtual void onSystemRescaled(const Vec3& scale) { _emitterScale = scale; }
    // Finds the emitted entity and records the derived position.
    virtual void prepare();
    virtual void unprepare();
    virtual void preUpdate(float /*elapsed*/) {}
    // Not empty like preUpdate(), so a subclass that overrides it has to call the base version to
    // keep what that does.
    virtual void postUpdate(float elapsed);
    // The answer is a whole number although a rate seldom gives one: 10 per second over a frame of
    // 1/60 s is about 0.17 of a particle.
    virtual unsigned int requestedParticleCount(float elapsed);
    virtual PUEmitter* clone() = 0;
    // The attributes are owned raw pointers, so the target must end up with attribute objects of
    // its own. Handing over the same pointers would make both emitters delete them.
    virtual void copyAttributesTo(PUEmitter* emitter);
    virtual void initParticlePosition(PUParticle3D* particle);
    virtual void initParticleDirection(PUParticle3D* particle);
    virtual void initParticleOrientation(PUParticle3D* particle);
    virtual void initParticleVelocity(PUParticle3D* particle);
    virtual void initParticleMass(PUParticle3D* particle);
    virtual void initParticleColor(PUParticle3D* particle);
    virtual void initParticleTextureCoords(PUParticle3D* particle);
    // The one init step that returns its value and gets no particle; storing the result is left to
    // the caller.
    virtual float initParticleTimeToLive();
    virtual void initParticleDimensions(PUParticle3D* particle);
    // The nine steps above, position first, dimensions last.
    virtual void initEmittedParticle(PUParticle3D* particle);

    // A period cycle of duration and repeat delay restarts from each enable.
    void setEnabled(bool enabled);
    // Not enabled and no repeat delay to come back from.
    bool isEmitterDone() const;
    const Vec3& getDerivedPosition();
    bool makeParticleLocal(PUParticle3D* particle);

    // The attribute setters take ownership and delete the attribute they replace.
    void setDynEmissionRate(PUDynamicAttribute* attribute);
    // An attribute handed to a setter belongs to this emitter from then on. It must come from new,
    // must not be deleted by the caller and must not be given to a second emitter or slot.
    void setDynTotalTimeToLive(PUDynamicAttribute* attribute);
    void setDynParticleMass(PUDynamicAttribute* attribute);
    void setDynAngle(PUDynamicAttribute* attribute);
    void setDynVelocity(PUDynamicAttribute* attribute);
    void setDynDuration(PUDynamicAttribute* attribute);
    void setDynRepeatDelay(PUDynamicAttribute* attribute);
    void setDynParticleAllDimensions(PUDynamicAttribute* attribute);
    void setDynParticleWidth(PUDynamicAttribute* attribute);
    void setDynParticleHeight(PUDynamicAttribute* attribute);
    void setDynParticleDepth(PUDynamicAttribute* attribute);
    // These getters lend the pointer. It dies when the matching setter replaces the attribute or
    // the emitter goes away, so fetch it again after a set instead of keeping it.
    PUDynamicAttribute* getDynEmissionRate() const { return _dynEmissionRate; }
    PUDynamicAttribute* getDynTotalTimeToLive() const { return _dynTotalTimeToLive; }
    PUDynamicAttribute* getDynParticleMass() const { return _dynParticleMass; }
    PUDynamicAttribute* getDynAngle() const { return _dynAngle; }
    PUDynamicAttribute* getDynVelocity() const { return _dynVelocity; }
    PUDynamicAttribute* getDynDuration() const { return _dynDuration; }
    PUDynamicAttribute* getDynRepeatDelay() const { return _dynRepeatDelay; }
    PUDynamicAttribute* getDynParticleAllDimensions() const { return _dynParticleAllDimensions; }
    PUDynamicAttribute* getDynParticleWidth() const { return _dynParticleWidth; }
    PUDynamicAttribute* getDynParticleHeight() const { return _dynParticleHeight; }
    PUDynamicAttribute* getDynParticleDepth() const { return _dynParticleDepth; }

    void setParticleDirection(const Vec3& direction);
    const Vec3& getParticleDirection() const { return _particleDirection; }
    const Vec3& getOriginalParticleDirection() const { return _originalParticleDirection; }
    // Stores the fixed orientation alone. The range ends and their flag stay as they are, so this
    // does not cancel a range set earlier; setParticleColor() and setParticleTextureCoords()
    // behave the same way towards their ranges.
    void setParticleOrientation(const Quaternion& orientation) { _particleOrientation = orientation; }
    const Quaternion& getParticleOrientation() const { return _particleOrientation; }
    void setParticleOrientationRangeStart(const Quaternion& orientation);
    void setParticleOrientationRangeEnd(const Quaternion& orientation);
    const Quaternion& getParticleOrientationRangeStart() const { return _particleOrientationRangeStart; }
    const Quaternion& getParticleOrientationRangeEnd() const { return _particleOrientationRangeEnd; }
    void setParticleColor(const Vec4& color) { _particleColor = color; }
    const Vec4& getParticleColor() const { return _particleColor; }
    void setParticleColorRangeStart(const Vec4& color);
    void setParticleColorRangeEnd(const Vec4& color);
    const Vec4& getParticleColorRangeStart() const { return _particleColorRangeStart; }
    const Vec4& getParticleColorRangeEnd() const { return _particleColorRangeEnd; }
    void setParticleTextureCoords(const uint16_t& textureCoords) { _particleTextureCoords = textureCoords; }
    void setParticleTextureCoordsRangeStart(const uint16_t& textureCoords);
    void setParticleTextureCoordsRangeEnd(const uint16_t& textureCoords);
    uint16_t getParticleTextureCoords() const { return _particleTextureCoords; }
    uint16_t getParticleTextureCoordsRangeStart() const { return _particleTextureCoordsRangeStart; }
    uint16_t getParticleTextureCoordsRangeEnd() const { return _particleTextureCoordsRangeEnd; }
    // Forgets the entity looked up for the previous name.
    void setEmitsName(const std::string& name);
    const std::string& getEmitsName() const { return _emitsName; }
    // Changes the kind without touching _emitsEntity, while setEmitsName() forgets it. Setting the
    // kind first and the name second therefore leaves no entity from the earlier choice.
    void setEmitsType(EmitsType type) { _emitsType = type; }
    EmitsType getEmitsType() const { return _emitsType; }
    Ref* getEmitsEntity() const { return _emitsEntity; }
    void setKeepLocal(bool keepLocal) { _keepLocal = keepLocal; }
    bool isKeepLocal() const { return _keepLocal; }
    void setAutoDirection(bool autoDirection) { _isAutoDirection = autoDirection; }
    bool isAutoDirection() const { return _isAutoDirection; }
    // Also the value every start restores; both done flags are cleared.
    void setForceEmission(bool forceEmission);
    bool isForceEmission() const { return _forceEmission; }
    void setName(const std::string& name) { _name = name; }
    const std::string& getName() const { return _name; }
    void setEmitterType(const std::string& type) { _emitterType = type; }
    const std::string& getEmitterType() const { return _emitterType; }
    // Writes the local position only; _derivedPosition keeps its value until it is worked out
    // again.
    void setLocalPosition(const Vec3& position) { _position = position; }
    const Vec3& getLocalPosition() const { return _position; }
    void setMarkedForEmission(bool isMarked) { _isMarkedForEmission = isMarked; }
    bool isMarkedForEmission() const { return _isMarkedForEmission; }
    const Vec3& getEmitterScale() const { return _emitterScale; }
    float getRemainder() const { return _remainder; }

    // A uniform share of the angle attribute (degrees) when it is fixed, in radians.
    float generateAngle() const;
    // `direction` turned by `angle` about a random axis perpendicular to it.
    static Vec3 randomDeviant(const Vec3& direction, const Vec3& up, float angle);
    static Vec3 perpendicular(const Vec3& v);

protected:
    // Protected because only a concrete emitter type, which supplies clone(), can be constructed.
    PUEmitter();

    PUParticleSystem3D* technique() const;
    float techniqueTime() const;
    // Restarts the emission period for the current enabled value.
    void initTimeBased();
    // Takes the slot by reference so that the member pointer itself is changed; one helper can
    // then serve all the attribute setters with the same ownership rule.
    static void replaceAttribute(PUDynamicAttribute*& slot, PUDynamicAttribute* attribute);

    Vec3 _position;
    Vec3 _latestPosition;
    Vec3 _latestPositionDiff;
    Vec3 _derivedPosition;
    Vec3 _emitterScale{1.f, 1.f, 1.f};
    std::string _emitterType;
    std::string _name;
    // Both directions start equal, along positive y, so the original one is meaningful even before
    // a direction has been given.
    Vec3 _particleDirection{0.f, 1.f, 0.f};
    Vec3 _originalParticleDirection{0.f, 1.f, 0.f};
    Quaternion _particleOrientation;
    Quaternion _particleOrientationRangeStart;
    Quaternion _particleOrientationRangeEnd;
    bool _particleOrientationRangeSet = false;
    PUDynamicAttribute* _dynAngle = nullptr;
    PUDynamicAttribute* _dynEmissionRate = nullptr;
    std::string _emitsName;
    PUDynamicAttribute* _dynTotalTimeToLive = nullptr;
    PUDynamicAttribute* _dynParticleMass = nullptr;
    PUDynamicAttribute* _dynVelocity = nullptr;
    PUDynamicAttribute* _dynDuration = nullptr;
    PUDynamicAttribute* _dynRepeatDelay = nullptr;
    PUDynamicAttribute* _dynParticleAllDimensions = nullptr;
    // A flag of its own records that the setting was given, so the question does not depend on
    // whether the pointer is null. Width, height, depth, duration and repeat delay follow the same
    // pattern.
    bool _dynParticleAllDimensionsSet = false;
    PUDynamicAttribute* _dynParticleWidth = nullptr;
    bool _dynParticleWidthSet = false;
    PUDynamicAttribute* _dynParticleHeight = nullptr;
    bool _dynParticleHeightSet = false;
    PUDynamicAttribute* _dynParticleDepth = nullptr;
    bool _dynParticleDepthSet = false;
    Vec3 _upVector;
    float _remainder = 0.f;
    float _durationRemain = 0.f;
    bool _dynDurationSet = false;
    float _repeatDelayRemain = 0.f;
    bool _dynRepeatDelaySet = false;
    bool _isAutoDirection = false;
    // The working value and the one a start restores are kept apart, so a change to _forceEmission
    // during a run does not lose the configured setting. The done flags are paired likewise.
    bool _forceEmission = false;
    bool _originalForceEmission = false;
    bool _forceEmissionExecuted = false;
    bool _originalForceEmissionExecuted = false;
    Vec4 _particleColor{1.f, 1.f, 1.f, 1.f};
    // Until they are set, the ends span 0 to 1 in the first three components, with the fourth
    // fixed at 1.
    Vec4 _particleColorRangeStart{0.f, 0.f, 0.f, 1.f};
    Vec4 _particleColorRangeEnd{1.f, 1.f, 1.f, 1.f};
    bool _particleColorRangeSet = false;
    bool _keepLocal = false;
    uint16_t _particleTextureCoords = 0;
    uint16_t _particleTextureCoordsRangeStart = 0;
    uint16_t _particleTextureCoordsRangeEnd = 0;
    // Needed because 0 is both the default and a valid index: the range values alone cannot tell
    // an unset range from one that runs from 0 to 0.
    bool _particleTextureCoordsRangeSet = false;
    bool _originEnabled = true;
    bool _originEnabledSet = false;
    EmitsType _emitsType = PUParticle3D::PT_VISUAL;
    // The pointer keeps nothing alive, so it may be used only while the entity's real owner still
    // holds it.
    Ref* _emitsEntity = nullptr;  // not retained
    bool _isMarkedForEmission = false;
};

} // namespace tessera
