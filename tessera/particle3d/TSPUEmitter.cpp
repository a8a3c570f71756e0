/*
 * Decides how many particles an emitter releases each frame and fills in their starting state.
 * Starting the system restores the original settings; requestedParticleCount then runs the rate,
 * the duration and the repeat delay, switching the emitter on and off through setEnabled. Each new
 * particle passes through initEmittedParticle, whose steps read the dynamic attributes at the
 * technique's elapsed time. The emitter owns those attributes, and its setters delete the one they
 * replace. Position tracking links prepare and postUpdate, whose frame-to-frame movement
 * makeParticleLocal applies to particles.
 */
#include "tessera/particle3d/TSPUEmitter.h"

#include <cmath>
#include <cstdlib>

#include "tessera/core/TSRandom.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/particle3d/TSPUDynamicAttribute.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"

namespace tessera {

namespace {
// The C library's rand scaled to [0, 1).
float puEmitterRand01() { return static_cast<float>(rand()) * (1.f / 2147483648.f); }
// One draw of the shared Mersenne Twister scaled to [0, 1).
float puEmitterTwister01() { return static_cast<float>(RandomHelper::getEngine()()) * (1.f / 4294967296.f); }

// Returns a new attribute that the caller must own; here it goes straight into a slot that the
// destructor deletes.
PUDynamicAttribute* puEmitterFixed(float value) {
    auto* attribute = new PUDynamicAttributeFixed();
    attribute->setValue(value);
    return attribute;
}

// The fourth component is 0, so the vector is turned without any translation.
Vec3 puEmitterRotate(const Quaternion& orientation, const Vec3& v) {
    Mat4 rotation;
    Mat4::createRotation(orientation, &rotation);
    Vec3 result;
    rotation.transformVector(v.x, v.y, v.z, 0.f, &result);
    return result;
}
} // namespace

// Each slot starts with its own attribute, but the duration, repeat delay and size slots count
// only once their setters raise the matching flag.
PUEmitter::PUEmitter()
    : _dynAngle(puEmitterFixed(DEFAULT_ANGLE)),
      _dynEmissionRate(puEmitterFixed(DEFAULT_EMISSION_RATE)),
      _dynTotalTimeToLive(puEmitterFixed(DEFAULT_TIME_TO_LIVE)),
      _dynParticleMass(puEmitterFixed(DEFAULT_MASS)),
      _dynVelocity(puEmitterFixed(DEFAULT_VELOCITY)),
      _dynDuration(puEmitterFixed(DEFAULT_DURATION)),
      _dynRepeatDelay(puEmitterFixed(DEFAULT_REPEAT_DELAY)),
      _dynParticleAllDimensions(puEmitterFixed(0.f)),
      _dynParticleWidth(puEmitterFixed(0.f)),
      _dynParticleHeight(puEmitterFixed(0.f)),
      _dynParticleDepth(puEmitterFixed(0.f)) {}

// Slots other than the angle may hold null after a setter call, which delete accepts.
PUEmitter::~PUEmitter() {
    PUDynamicAttribute* owned[] = {_dynAngle, _dynEmissionRate, _dynTotalTimeToLive, _dynParticleMass,
                                   _dynVelocity, _dynDuration, _dynRepeatDelay, _dynParticleAllDimensions,
                                   _dynParticleWidth, _dynParticleHeight, _dynParticleDepth};
    for (PUDynamicAttribute* attribute : owned) delete attribute;
}

// Takes ownership of the new attribute. Passing the one already held does nothing; without that
// check the slot would keep a deleted object. The same attribute must not sit in two slots or two
// emitters, as each would delete it.
void PUEmitter::replaceAttribute(PUDynamicAttribute*& slot, PUDynamicAttribute* attribute) {
    if (slot == attribute) return;
    delete slot;
    slot = attribute;
}

// The cast is unchecked, so the stored system must be null or a PUParticleSystem3D.
PUParticleSystem3D* PUEmitter::technique() const { return static_cast<PUParticleSystem3D*>(_particleSystem); }

// Supplies the x at which the dynamic attributes are read; an emitter without a technique reads
// them at time 0.
float PUEmitter::techniqueTime() const {
    return technique() != nullptr ? technique()->getTimeElapsedSinceStart() : 0.f;
}

// ---- setters ----

void PUEmitter::setDynEmissionRate(PUDynamicAttribute* attribute) { replaceAttribute(_dynEmissionRate, attribute); }
void PUEmitter::setDynTotalTimeToLive(PUDynamicAttribute* attribute) {
    replaceAttribute(_dynTotalTimeToLive, attribute);
}
void PUEmitter::setDynParticleMass(PUDynamicAttribute* attribute) { replaceAttribute(_dynParticleMass, attribute); }
void PUEmitter::setDynAngle(PUDynamicAttribute* attribute) {
    // The angle step reads the attribute's kind: it is never left null.
    replaceAttribute(_dynAngle, attribute != nullptr ? attribute : puEmitterFixed(0.f));
}
void PUEmitter::setDynVelocity(PUDynamicAttribute* attribute) { replaceAttribute(_dynVelocity, attribute); }

// Raises the flag even for a null attribute, which then reads as a duration of 0. The period
// restarts at once, so on an enabled emitter the new duration takes effect immediately.
void PUEmitter::setDynDuration(PUDynamicAttribute* attribute) {
    replaceAttribute(_dynDuration, attribute);
    _dynDurationSet = true;
    initTimeBased();
}

// On a disabled emitter this starts the new delay at once. On an enabled one the delay is read
// later, when the emitter switches off.
void PUEmitter::setDynRepeatDelay(PUDynamicAttribute* attribute) {
    replaceAttribute(_dynRepeatDelay, attribute);
    _dynRepeatDelaySet = true;
    initTimeBased();
}

// Once this flag is up and the attribute is not null, the overall size wins over separate width,
// height and depth.
void PUEmitter::setDynParticleAllDimensions(PUDynamicAttribute* attribute) {
    replaceAttribute(_dynParticleAllDimensions, attribute);
    _dynParticleAllDimensionsSet = true;
}
void PUEmitter::setDynParticleWidth(PUDynamicAttribute* attribute) {
    replaceAttribute(_dynParticleWidth, attribute);
    _dynParticleWidthSet = true;
}
void PUEmitter::setDynParticleHeight(PUDynamicAttribute* attribute) {
    replaceAttribute(_dynParticleHeight, attribute);
    _dynParticleHeightSet = true;
}
void PUEmitter::setDynParticleDepth(PUDynamicAttribute* attribute) {
    replaceAttribute(_dynParticleDepth, attribute);
    _dynParticleDepthSet = true;
}

// The given vector is kept as it came, while the working direction has its length removed so that
// velocity alone sets the speed. The up vector is derived from the normalised direction and must
// change with it, as randomDeviant tilts around it.
void PUEmitter::setParticleDirection(const Vec3& direction) {
    _originalParticleDirection = direction;
    _particleDirection = direction;
    _particleDirection.normalize();
    _upVector = perpendicular(_particleDirection);
    _upVector.normalize();
}

// Setting either end switches orientation to the range; the other end keeps its current value.
void PUEmitter::setParticleOrientationRangeStart(const Quaternion& orientation) {
    _particleOrientationRangeStart = orientation;
    _particleOrientationRangeSet = true;
}

void PUEmitter::setParticleOrientationRangeEnd(const Quaternion& orientation) {
    _particleOrientationRangeEnd = orientation;
    _particleOrientationRangeSet = true;
}

void PUEmitter::setParticleColorRangeStart(const Vec4& color) {
    _particleColorRangeStart = color;
    _particleColorRangeSet = true;
}

void PUEmitter::setParticleColorRangeEnd(const Vec4& color) {
    _particleColorRangeEnd = color;
    _particleColorRangeSet = true;
}

void PUEmitter::setParticleTextureCoordsRangeStart(const uint16_t& textureCoords) {
    _particleTextureCoordsRangeStart = textureCoords;
    _particleTextureCoordsRangeSet = true;
}

void PUEmitter::setParticleTextureCoordsRangeEnd(const uint16_t& textureCoords) {
    _particleTextureCoordsRangeEnd = textureCoords;
    _particleTextureCoordsRangeSet = true;
}

// Dropping the cached target makes the next prepare look up the new name.
void PUEmitter::setEmitsName(const std::string& name) {
    _emitsName = name;
    _emitsEntity = nullptr;
}

// Also becomes the setting that a restart restores, and clears the executed marks so that the
// forced batch can go out again.
void PUEmitter::setForceEmission(bool forceEmission) {
    _forceEmission = forceEmission;
    _originalForceEmission = forceEmission;
    _forceEmissionExecuted = false;
    _originalForceEmissionExecuted = false;
}

// ---- enabling and the period cycle ----

void PUEmitter::setEnabled(bool enabled) {
    _isEnabled = enabled;
    if (!_originEnabledSet) {
        _originEnabled = enabled;
        _originEnabledSet = true;
    }
    initTimeBased();
}

// Loads the timer for the state just entered: the duration when enabled, the delay when disabled.
// Without a set duration an enabled emitter has no countdown and stays on; without a set delay a
// disabled one stays off.
void PUEmitter::initTimeBased() {
    if (_isEnabled) {
        if (_dynDurationSet) {
            _durationRemain = PUDynamicAttributeHelper::calculateDynamicValue(_dynDuration, techniqueTime(), 0.f);
        }
        if (_durationRemain > 0.f) {
            _isEnabled = true;
            _repeatDelayRemain = 0.f;
        }
    } else if (_dynRepeatDelaySet) {
        _repeatDelayRemain = PUDynamicAttributeHelper::calculateDynamicValue(_dynRepeatDelay, techniqueTime(), 0.f);
    }
}

// A disabled emitter with a repeat delay is not done, because it will switch itself on again.
bool PUEmitter::isEmitterDone() const { return !(_isEnabled || _dynRepeatDelaySet); }

// ---- the technique's calls ----

void PUEmitter::onSystemStarted() {
    _forceEmission = _originalForceEmission;
    _forceEmissionExecuted = _originalForceEmissionExecuted;
    _remainder = 0.f;
    _durationRemain = 0.f;
    _repeatDelayRemain = 0.f;
    setEnabled(_originEnabled);
}

// Resolves the emitted target by name once and marks it. A failed lookup leaves the entity null,
// so a later prepare tries again.
void PUEmitter::prepare() {
    PUParticleSystem3D* system = technique();
    if (_emitsEntity == nullptr && system != nullptr) {
        if (_emitsType == PUParticle3D::PT_TECHNIQUE) {
            PUParticleSystem3D* parent = system->getParentParticleSystem();
            if (parent != nullptr) {
                // A technique target is searched among the parent's children, and the first match
                // by name wins. Children that are not PUParticleSystem3D fail the dynamic cast and
                // are passed over.
                for (Node* child : parent->getChildren()) {
                    auto* candidate = dynamic_cast<PUParticleSystem3D*>(child);
                    if (candidate != nullptr && candidate->getName() == _emitsName) {
                        candidate->setMarkedForEmission(true);
                        _emitsEntity = candidate;
                        break;
                    }
                }
            }
        } else if (_emitsType == PUParticle3D::PT_EMITTER) {
            PUEmitter* emitter = system->getEmitterByName(_emitsName);
            if (emitter != nullptr) {
                emitter->setMarkedForEmission(true);
                _emitsEntity = emitter;
            }
        }
    }
    // Gives the first postUpdate a true starting point; otherwise its difference would be measured
    // from a stale position.
    _latestPosition = getDerivedPosition();
}

// Makes the current force setting the one a restart restores, with the forced batch counted as not
// yet sent.
void PUEmitter::unprepare() {
    _originalForceEmission = _forceEmission;
    _forceEmissionExecuted = false;
    _originalForceEmissionExecuted = false;
}

// Both steps use one saved position: the movement must be taken before the latest position is
// overwritten.
void PUEmitter::postUpdate(float /*elapsed*/) {
    const Vec3 derived = getDerivedPosition();
    _latestPositionDiff = derived - _latestPosition;
    _latestPosition = derived;
}

// Returns this frame's particle count and advances the period. With duration 1, delay 0.5 and
// frames of 0.25, four calls emit, the fourth switching off; the next two return 0, and the second
// of them switches on again.
unsigned int PUEmitter::requestedParticleCount(float elapsed) {
    if (!_isEnabled) {
        if (_dynRepeatDelaySet) {
            _repeatDelayRemain -= elapsed;
            // Switching on reloads the duration, but this call still returns 0, so emission
            // resumes with the next one.
            if (_repeatDelayRemain <= 0.f) setEnabled(true);
        }
        return 0;
    }
    float requested = 0.f;
    if (_dynEmissionRate != nullptr) {
        const float rate = _dynEmissionRate->getValue(techniqueTime());
        if (_forceEmission) {
            if (!_forceEmissionExecuted) {
                // In forced mode the rate is a plain count, not a rate per second: 12.7 gives 12
                // particles, once, until the executed mark is cleared.
                requested = std::trunc(rate);
                _forceEmissionExecuted = true;
            }
        } else {
            // The fraction is carried over so that low rates are not lost to rounding. At rate 10
            // and frames of 0.25 the sum is 2.5, giving 2 and keeping 0.5; the next frame reaches
            // 3 and keeps 0.
            _remainder += rate * elapsed;
            requested = std::trunc(_remainder);
        }
        // A rate below zero (a curve or an oscillation dipping under it) asks for
        // nothing and starts the fraction afresh, instead of a count that wraps.
        if (requested < 0.f || std::isnan(requested)) {
            requested = 0.f;
            _remainder = 0.f;
        } else {
            _remainder -= requested;
        }
    }
    // Counted down after the request is worked out, so the frame that ends the period still emits
    // its particles.
    if (_dynDurationSet) {
        _durationRemain -= elapsed;
        if (_durationRemain <= 0.f) setEnabled(false);
    }
    // As a float the limit rounds to 2^32, so any smaller request fits an unsigned int and larger
    // ones are capped before the conversion, which would be undefined for them.
    return requested >= 4294967295.f ? 4294967295u : static_cast<unsigned int>(requested);
}

// Copies plain settings directly and passes clones of the attributes through the setters, so each
// emitter owns its own set.
void PUEmitter::copyAttributesTo(PUEmitter* emitter) {
    if (emitter == nullptr || emitter == this) return;
    emitter->_name = _name;
    emitter->_emitterType = _emitterType;
    emitter->_emitsName = _emitsName;
    emitter->_emitsType = _emitsType;
    emitter->_position = _position;
    // Written directly rather than through setEnabled, which would also start a timer and might
    // record this state as the original one.
    emitter->_isEnabled = _isEnabled;
    emitter->_originEnabled = _originEnabled;
    emitter->_originEnabledSet = _originEnabledSet;
    emitter->_particleDirection = _particleDirection;
    emitter->_originalParticleDirection = _originalParticleDirection;
    emitter->_particleOrientation = _particleOrientation;
    emitter->_particleOrientationRangeStart = _particleOrientationRangeStart;
    emitter->_particleOrientationRangeEnd = _particleOrientationRangeEnd;
    emitter->_particleOrientationRangeSet = _particleOrientationRangeSet;
    emitter->_isMarkedForEmission = _isMarkedForEmission;
    // Must be set before the duration and delay setters below, because they read the new attribute
    // at this system's time.
    emitter->_particleSystem = _particleSystem;
    emitter->_isAutoDirection = _isAutoDirection;
    emitter->_dynParticleAllDimensionsSet = _dynParticleAllDimensionsSet;
    emitter->_dynParticleWidthSet = _dynParticleWidthSet;
    emitter->_dynParticleHeightSet = _dynParticleHeightSet;
    emitter->_dynParticleDepthSet = _dynParticleDepthSet;
    emitter->_emitterScale = _emitterScale;
    emitter->_particleColor = _particleColor;
    emitter->_particleColorRangeStart = _particleColorRangeStart;
    emitter->_particleColorRangeEnd = _particleColorRangeEnd;
    emitter->_particleColorRangeSet = _particleColorRangeSet;
    emitter->_keepLocal = _keepLocal;
    emitter->_particleTextureCoords = _particleTextureCoords;
    emitter->_particleTextureCoordsRangeStart = _particleTextureCoordsRangeStart;
    emitter->_particleTextureCoordsRangeEnd = _particleTextureCoordsRangeEnd;
    emitter->_particleTextureCoordsRangeSet = _particleTextureCoordsRangeSet;
    // The copy finds its own target by name when it is prepared.
    emitter->_emitsEntity = nullptr;
    emitter->setForceEmission(_forceEmission);
    auto cloned = [](PUDynamicAttribute* attribute) { return attribute != nullptr ? attribute->clone() : nullptr; };
    emitter->setDynEmissionRate(cloned(_dynEmissionRate));
    emitter->setDynTotalTimeToLive(cloned(_dynTotalTimeToLive));
    emitter->setDynVelocity(cloned(_dynVelocity));
    // The setter raises the target's flag as well, so an unset duration is skipped; passing it
    // would make the copy time-limited.
    if (_dynDurationSet) emitter->setDynDuration(cloned(_dynDuration));
    if (_dynRepeatDelaySet) emitter->setDynRepeatDelay(cloned(_dynRepeatDelay));
    emitter->setDynParticleMass(cloned(_dynParticleMass));
    emitter->setDynAngle(cloned(_dynAngle));
    if (_dynParticleAllDimensionsSet) emitter->setDynParticleAllDimensions(cloned(_dynParticleAllDimensions));
    if (_dynParticleWidthSet) emitter->setDynParticleWidth(cloned(_dynParticleWidth));
    if (_dynParticleHeightSet) emitter->setDynParticleHeight(cloned(_dynParticleHeight));
    if (_dynParticleDepthSet) emitter->setDynParticleDepth(cloned(_dynParticleDepth));
}

// ---- positions and directions ----

const Vec3& PUEmitter::getDerivedPosition() {
    PUParticleSystem3D* system = technique();
    // An emitter marked for emission, or one without a system, uses its position as it stands,
    // with neither scale nor system transform.
    if (_isMarkedForEmission || system == nullptr) {
        _derivedPosition = _position;
        return _derivedPosition;
    }
    const Vec3 scaled(_position.x * _emitterScale.x, _position.y * _emitterScale.y, _position.z * _emitterScale.z);
    _derivedPosition = system->getDerivedPosition() + puEmitterRotate(system->getDerivedOrientation(), scaled);
    return _derivedPosition;
}

// Returns true when the particle needs nothing more, which includes a null one. With keep-local
// on, the particle is shifted by the emitter's last movement, as measured by postUpdate.
bool PUEmitter::makeParticleLocal(PUParticle3D* particle) {
    if (particle == nullptr) return true;
    if (!_keepLocal) return false;
    particle->position += _latestPositionDiff;
    return true;
}

float PUEmitter::generateAngle() const {
    // The attribute holds degrees; the factor is pi / 180.
    float angle = PUDynamicAttributeHelper::calculateDynamicValue(_dynAngle, techniqueTime(), 0.f) * 0.017453292f;
    // A fixed angle is an upper limit, scaled by a fresh draw: 20 gives something between 0 and 20
    // degrees, and the particles fill a cone. Other kinds are used as they come.
    if (_dynAngle != nullptr && _dynAngle->getType() == PUDynamicAttribute::DAT_FIXED) angle *= puEmitterRand01();
    return angle;
}

Vec3 PUEmitter::perpendicular(const Vec3& v) {
    Vec3 p;
    Vec3::cross(v, Vec3(1.f, 0.f, 0.f), &p);
    // A vector along the X axis has a cross product of nearly zero length with it, so the Y axis
    // is used instead. For (1, 0, 0) the result then lies along the Z axis.
    if (p.x * p.x + p.y * p.y + p.z * p.z < 1e-12f) Vec3::cross(v, Vec3(0.f, 1.f, 0.f), &p);
    p.normalize();
    return p;
}

// Tilts the direction by the given angle towards a random side. The up vector is first spun around
// the direction by a random part of a full turn, then serves as the axis of the tilt. With up
// perpendicular to the direction, the result lies exactly the given angle away.
Vec3 PUEmitter::randomDeviant(const Vec3& direction, const Vec3& up, float angle) {
    // A zero up vector cannot serve as an axis, so a perpendicular one is made.
    Vec3 newUp = (up.x == 0.f && up.y == 0.f && up.z == 0.f) ? perpendicular(direction) : up;
    Quaternion q;
    Quaternion::createFromAxisAngle(direction, static_cast<float>(puEmitterRand01() * 6.283185307179586), &q);
    newUp = puEmitterRotate(q, newUp);
    Quaternion::createFromAxisAngle(newUp, angle, &q);
    return puEmitterRotate(q, direction);
}

// ---- the nine initialisation steps ----

void PUEmitter::initEmittedParticle(PUParticle3D* particle) {
    particle->parentEmitter = this;
    initParticlePosition(particle);
    initParticleDirection(particle);
    initParticleVelocity(particle);
    initParticleOrientation(particle);
    initParticleMass(particle);
    initParticleColor(particle);
    initParticleTextureCoords(particle);
    particle->totalTimeToLive = initParticleTimeToLive();
    particle->timeToLive = particle->totalTimeToLive;
    initParticleDimensions(particle);
}

void PUEmitter::initParticlePosition(PUParticle3D* particle) {
    const Vec3& derived = getDerivedPosition();
    // Original and latest positions start out equal to the current one, so a new particle has no
    // movement behind it.
    particle->position = derived;
    particle->originalPosition = derived;
    particle->latestPosition = derived;
}

void PUEmitter::initParticleDirection(PUParticle3D* particle) {
    const float angle = generateAngle();
    // A zero angle skips the deviation, and with it the random draw for the side.
    particle->direction = angle != 0.f ? randomDeviant(_particleDirection, _upVector, angle) : _particleDirection;
    particle->originalDirection = particle->direction;
    // Taken before velocity is applied, so it holds the unscaled length; initParticleVelocity
    // records the scaled one.
    particle->originalDirectionLength = particle->direction.length();
}

void PUEmitter::initParticleVelocity(PUParticle3D* particle) {
    const float velocity = PUDynamicAttributeHelper::calculateDynamicValue(_dynVelocity, techniqueTime(), 1.f);
    // From here on the direction carries the speed in its length. A null attribute leaves it
    // unchanged, as its default is 1.
    particle->direction *= velocity;
    particle->originalVelocity = velocity;
    particle->originalScaledDirectionLength = particle->direction.length();
}

void PUEmitter::initParticleOrientation(PUParticle3D* particle) {
    if (_particleOrientationRangeSet) {
        // One draw picks a point between the two orientations, so all components move together.
        Quaternion::lerp(_particleOrientationRangeStart, _particleOrientationRangeEnd, puEmitterRand01(),
                         &particle->orientation);
    } else {
        particle->orientation = _particleOrientation;
    }
    particle->originalOrientation = particle->orientation;
}

void PUEmitter::initParticleMass(PUParticle3D* particle) {
    particle->mass = PUDynamicAttributeHelper::calculateDynamicValue(_dynParticleMass, techniqueTime(),
                                                                     PUParticle3D::DEFAULT_MASS);
}

void PUEmitter::initParticleColor(PUParticle3D* particle) {
    if (_particleColorRangeSet) {
        // Each channel has its own draw, so colours fill the box between the ends rather than the
        // line joining them. The ends may come in either order: 0.8 and 0.2 with a draw of 0.5
        // give 0.2 + 0.6 * 0.5 = 0.5.
        auto draw = [](float s, float e) { return std::fmin(s, e) + std::fabs(e - s) * puEmitterTwister01(); };
        particle->color.x = draw(_particleColorRangeStart.x, _particleColorRangeEnd.x);
        particle->color.y = draw(_particleColorRangeStart.y, _particleColorRangeEnd.y);
        particle->color.z = draw(_particleColorRangeStart.z, _particleColorRangeEnd.z);
        particle->color.w = draw(_particleColorRangeStart.w, _particleColorRangeEnd.w);
    } else {
        particle->color = _particleColor;
    }
    particle->originalColor = particle->color;
}

void PUEmitter::initParticleTextureCoords(PUParticle3D* particle) {
    if (_particleTextureCoordsRangeSet) {
        const float start = _particleTextureCoordsRangeStart;
        const float end = _particleTextureCoordsRangeEnd;
        particle->textureCoordsCurrent =
            static_cast<uint16_t>(start + (end + 0.999f - start) * puEmitterTwister01());
    } else {
        particle->textureCoordsCurrent = _particleTextureCoords;
    }
}

float PUEmitter::initParticleTimeToLive() {
    return PUDynamicAttributeHelper::calculateDynamicValue(_dynTotalTimeToLive, techniqueTime(),
                                                           PUParticle3D::DEFAULT_TTL);
}

// Chooses the size by priority: the overall size, then separate axes, then the technique's
// defaults. The emitter's scale applies in every case.
void PUEmitter::initParticleDimensions(PUParticle3D* particle) {
    const float t = techniqueTime();
    if (_dynParticleAllDimensionsSet || _dynParticleWidthSet || _dynParticleHeightSet || _dynParticleDepthSet) {
        if (_dynParticleAllDimensionsSet && _dynParticleAllDimensions != nullptr) {
            const float size = _dynParticleAllDimensions->getValue(t);
            particle->setOwnDimensions(size * _emitterScale.x, size * _emitterScale.y, size * _emitterScale.z);
            return;
        }
        // An axis that was not set becomes 0 here, not the technique's default, once another axis
        // has been set.
        auto valueIfSet = [t](bool set, PUDynamicAttribute* attribute) {
            return set ? PUDynamicAttributeHelper::calculateDynamicValue(attribute, t) : 0.f;
        };
        const float width = valueIfSet(_dynParticleWidthSet, _dynParticleWidth);
        const float height = valueIfSet(_dynParticleHeightSet, _dynParticleHeight);
        const float depth = valueIfSet(_dynParticleDepthSet, _dynParticleDepth);
        if (_dynParticleWidthSet || _dynParticleHeightSet || _dynParticleDepthSet) {
            particle->setOwnDimensions(width * _emitterScale.x, height * _emitterScale.y, depth * _emitterScale.z);
        }
        return;
    }
    PUParticleSystem3D* system = technique();
    // Without a technique each side falls back to 50 before scaling.
    const float width = system != nullptr ? system->getDefaultWidth() : 50.f;
    const float height = system != nullptr ? system->getDefaultHeight() : 50.f;
    const float depth = system != nullptr ? system->getDefaultDepth() : 50.f;
    particle->width = _emitterScale.x * width;
    particle->height = _emitterScale.y * height;
    particle->depth = _emitterScale.z * depth;
    // The sides were written directly instead of through setOwnDimensions, so the radius has to be
    // brought up to date here.
    particle->calculateBoundingRadius();
}

} // namespace tessera
