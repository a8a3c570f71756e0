// The per-particle work of the affectors that change how a particle looks: colour over
// its life, size, texture-sheet cell and texture rotation.

#include <algorithm>
#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSRandom.h"
#include "tessera/particle3d/TSPUDynamicAttribute.h"
#include "tessera/particle3d/TSPUParticle3D.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"
#include "tessera/particle3d/TSPUSettingsAffector.h"

namespace tessera {

namespace {
// Wraps a plain number as an attribute, so that rotation and speed have usable defaults before a
// script sets them. The caller owns the result.
PUDynamicAttribute* appearanceFixed(float value) {
    auto* attribute = new PUDynamicAttributeFixed();
    attribute->setValue(value);
    return attribute;
}

// Puts an attribute into an owning slot and deletes the former one. Without the equality test,
// setting the same pointer again would delete the attribute and then keep the dead pointer.
void appearanceReplace(PUDynamicAttribute*& slot, PUDynamicAttribute* attribute) {
    if (slot == attribute) return;
    delete slot;
    slot = attribute;
}

// An affector without a system of the expected type gets time 0, so time-driven attributes are
// evaluated at their start.
float appearanceSystemTime(const PUAffector* affector) {
    auto* system = dynamic_cast<PUParticleSystem3D*>(affector->getParticleSystem());
    return system != nullptr ? system->getTimeElapsedSinceStart() : 0.f;
}
} // namespace

// ---- colour ----

Vec4 PUColorAffector::colorAt(float t) const {
    // No stops: white, which a multiply leaves as it was.
    if (_colorMap.empty()) return Vec4(1.0f, 1.0f, 1.0f, 1.0f);
    // upper_bound finds the first stop later than t, so the stop before it is the one t has
    // reached. With stops at 0, 0.5 and 1 and t at 0.25, next is 0.5, e1 is 0 and e2 is 0.5, which
    // gives a fraction of 0.5.
    auto next = _colorMap.upper_bound(t);
    auto e1 = next;
    // Past the last stop, e1 is that last stop; the map is known not to be empty here, so prev is
    // valid.
    if (next == _colorMap.end()) {
        e1 = std::prev(next);
    } else if (next != _colorMap.begin()) {
        e1 = std::prev(next);
    }
    auto e2 = std::next(e1);
    // No stop follows e1, so its colour holds to the end of life. A map with a single stop ends
    // here too.
    if (e2 == _colorMap.end()) return e1->second;
    const float fraction = (t - e1->first) / (e2->first - e1->first);
    return e1->second + (e2->second - e1->second) * fraction;
}

void PUColorAffector::applyToParticle(PUParticle3D* particle, float /*deltaTime*/) {
    if (_colorMap.empty()) return;
    // Age as a share of the whole life: 3 seconds left of 4 gives 0.25.
    const float t = (particle->totalTimeToLive - particle->timeToLive) / particle->totalTimeToLive;
    const Vec4 color = colorAt(t);
    if (_colorOperation == CAO_SET) {
        particle->color = color;
    } else {
        // The product starts from the colour kept in originalColor, not from the current one;
        // otherwise the factors would pile up from frame to frame.
        const Vec4& original = particle->originalColor;
        particle->color = Vec4(color.x * original.x, color.y * original.y, color.z * original.z, color.w * original.w);
    }
}

// ---- scale ----

void PUScaleAffector::applyToParticle(PUParticle3D* particle, float deltaTime) {
    // The rates are evaluated either over the system's running time, which is the same for all its
    // particles, or over the particle's own life.
    const float x = sinceStartSystem ? appearanceSystemTime(this) : particle->timeFraction;
    const Vec3& s = _affectorScale;
    float width = 0.f, height = 0.f, depth = 0.f;
    if (_dynScaleXYZSet) {
        // This is a size to add, not a factor. A rate of 2 with a deltaTime of 0.5 and a weight of
        // 1 adds 1 to an axis whose scale is 1.
        const float ds = PUDynamicAttributeHelper::calculateDynamicValue(_dynScaleXYZ, x) * deltaTime *
                         calculateAffectSpecialisationFactor(particle);
        // A negative rate shrinks the particle, and the clamp keeps the size from going below 0.
        width = std::max(particle->width + ds * s.x, 0.f);
        height = std::max(particle->height + ds * s.y, 0.f);
        depth = std::max(particle->depth + ds * s.z, 0.f);
    } else {
        // Computes one axis when each has its own rate. An axis without a rate yields 0, not its
        // current size.
        auto grown = [&](bool set, PUDynamicAttribute* rate, float current, float axisScale) {
            if (!set) return 0.f;
            const float value = current + PUDynamicAttributeHelper::calculateDynamicValue(rate, x) * deltaTime * axisScale;
            return value > 0.f ? value : 0.f;
        };
        width = grown(_dynScaleXSet, _dynScaleX, particle->width, s.x);
        height = grown(_dynScaleYSet, _dynScaleY, particle->height, s.y);
        depth = grown(_dynScaleZSet, _dynScaleZ, particle->depth, s.z);
    }
    // A 0 keeps the dimension as it is.
    particle->setOwnDimensions(width, height, depth);
}

// ---- texture animator ----

bool PUTextureAnimator::rangeUsable() {
    // Equal ends are accepted: that is a range of one cell.
    if (_textureCoordsEnd >= _textureCoordsStart) return true;
    // The check runs for every emitted particle and cell change, so the flag limits the message to
    // one per animator.
    if (!_rangeLogged) {
        log("PUTextureAnimator: last cell %u lies below first cell %u; the first cell is kept", _textureCoordsEnd,
            _textureCoordsStart);
        _rangeLogged = true;
    }
    return false;
}

// Picks a cell from first to last, both included. For cells 2 to 5 the span is 3.999, so the sum
// runs from 2 to 5.999 and truncates to 2, 3, 4 or 5. The 0.999 instead of 1 keeps the top draw
// from reaching 6.
uint16_t PUTextureAnimator::randomCell() const {
    const auto f = static_cast<float>(RandomHelper::getEngine()());
    const float first = _textureCoordsStart;
    const float span = static_cast<float>(_textureCoordsEnd) + 0.999f - first;
    return static_cast<uint16_t>(static_cast<unsigned>(first + span * f / 4294967296.f));
}

void PUTextureAnimator::initEmittedParticle(PUParticle3D* particle) {
    if (!rangeUsable()) {
        particle->textureCoordsCurrent = _textureCoordsStart;
        return;
    }
    particle->textureCoordsCurrent = _startRandom ? randomCell() : _textureCoordsStart;
    // With a set time step, the animator's own clock in preUpdate drives the cells, and no step
    // per particle is needed.
    if (_animationTimeStepSet) return;
    const int span = static_cast<int>(_textureCoordsEnd) - static_cast<int>(_textureCoordsStart);
    const float life = particle->timeToLive;
    switch (_textureAnimationType) {
    case TAT_LOOP:
        // Spreads one pass over the life: cells 0 to 3 give a span of 3, so a life of 2 seconds
        // shows each of the four cells for 0.5.
        particle->textureAnimationTimeStep = life / static_cast<float>(span + 1);
        break;
    case TAT_UP_DOWN:
        // A trip up and back through cells 0 to 3 shows 0, 1, 2, 3, 2, 1, 0, which is 2 * 3 + 1 =
        // 7 steps.
        particle->textureAnimationTimeStep = life / static_cast<float>(2 * span + 1);
        break;
    case TAT_RANDOM:
        // The step is as long as the life, so the cell chosen at emission is kept through it.
        particle->textureAnimationTimeStep = life;
        break;
    }
}

// Advances the clock shared by all particles and decides for the whole frame whether they change
// cell. It must run before applyToParticle, which reads _nextIndex.
void PUTextureAnimator::preUpdate(float deltaTime) {
    if (!_animationTimeStepSet) return;
    _nextIndex = false;
    _animationTimeStepCount += deltaTime;
    if (_animationTimeStepCount > _animationTimeStep) {
        // The remainder is carried over to hold the average pace: with a step of 0.1, a count of
        // 0.12 leaves 0.02. One update makes one step at most, however long deltaTime is.
        _animationTimeStepCount -= _animationTimeStep;
        _nextIndex = true;
    }
}

void PUTextureAnimator::applyToParticle(PUParticle3D* particle, float deltaTime) {
    if (_animationTimeStepSet) {
        // On the shared clock all particles change cell in the same frame; below, each one counts
        // its own time.
        if (_nextIndex) advanceCell(particle);
        return;
    }
    particle->textureAnimationTimeStepCount += deltaTime;
    if (particle->textureAnimationTimeStepCount > particle->textureAnimationTimeStep) {
        particle->textureAnimationTimeStepCount -= particle->textureAnimationTimeStep;
        advanceCell(particle);
    }
}

void PUTextureAnimator::advanceCell(PUParticle3D* particle) {
    // An inverted range has no cell to step to, so the particle keeps the first cell given at
    // emission.
    if (!rangeUsable()) return;
    uint16_t& cell = particle->textureCoordsCurrent;
    switch (_textureAnimationType) {
    case TAT_RANDOM:
        cell = randomCell();
        break;
    case TAT_UP_DOWN:
        if (particle->textureAnimationDirectionUp) {
            // At the last cell the direction turns and the step down happens at once, so in a
            // range of several cells the end cell is not shown twice running.
            if (cell < _textureCoordsEnd) {
                ++cell;
            } else {
                --cell;
                particle->textureAnimationDirectionUp = false;
            }
        } else {
            if (cell > _textureCoordsStart) {
                --cell;
            } else {
                ++cell;
                particle->textureAnimationDirectionUp = true;
            }
        }
        break;
    case TAT_LOOP:
        // After the last cell the loop starts again at the first.
        cell = cell < _textureCoordsEnd ? static_cast<uint16_t>(cell + 1) : _textureCoordsStart;
        break;
    }
}

// ---- texture rotator ----

PUTextureRotator::PUTextureRotator() : _rotation(appearanceFixed(0.f)), _rotationSpeed(appearanceFixed(10.f)) {}

// Both attributes belong to the rotator; the setters and copyAttributesTo keep to this, so no two
// rotators share one.
PUTextureRotator::~PUTextureRotator() {
    delete _rotation;
    delete _rotationSpeed;
}

PUTextureRotator* PUTextureRotator::create() {
    // The nothrow form gives null when memory runs out, which is why the type is set only after a
    // test.
    PUTextureRotator* affector = autoreleased(new (std::nothrow) PUTextureRotator());
    if (affector != nullptr) affector->setAffectorType("TextureRotator");
    return affector;
}

void PUTextureRotator::setRotation(PUDynamicAttribute* attribute) { appearanceReplace(_rotation, attribute); }

// Takes ownership of the attribute; the one held before is deleted.
void PUTextureRotator::setRotationSpeed(PUDynamicAttribute* attribute) {
    appearanceReplace(_rotationSpeed, attribute);
}

void PUTextureRotator::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    // A target of another class receives just the shared attributes copied above.
    auto* target = dynamic_cast<PUTextureRotator*>(affector);
    if (target == nullptr) return;
    // The attributes are cloned because each rotator deletes its own; a copied pointer would be
    // deleted twice.
    target->setRotation(_rotation != nullptr ? _rotation->clone() : nullptr);
    target->setRotationSpeed(_rotationSpeed != nullptr ? _rotationSpeed->clone() : nullptr);
    target->_useOwnRotationSpeed = _useOwnRotationSpeed;
}

void PUTextureRotator::initEmittedParticle(PUParticle3D* particle) {
    // The start angle is looked up by the system's running time, so particles emitted at different
    // moments can start at different angles.
    particle->zRotation = PUDynamicAttributeHelper::calculateDynamicValue(_rotation, appearanceSystemTime(this));
    // This speed is stored once per particle and used later only if _useOwnRotationSpeed is set.
    particle->zRotationSpeed = PUDynamicAttributeHelper::calculateDynamicValue(_rotationSpeed, particle->timeFraction);
}

void PUTextureRotator::applyToParticle(PUParticle3D* particle, float deltaTime) {
    // The particle's own speed stays as drawn at emission, while the shared attribute is evaluated
    // anew as the particle ages.
    const float speed = _useOwnRotationSpeed
                            ? particle->zRotationSpeed
                            : PUDynamicAttributeHelper::calculateDynamicValue(_rotationSpeed, particle->timeFraction);
    float z = particle->zRotation + speed * deltaTime;
    // One turn at most per update; negative angles are left as they are.
    if (z > 6.2831855f) z -= 6.2831855f;
    particle->zRotation = z;
}

// Reads the one-value form of the properties. It returns false for an unknown name, an unusable
// value or a block that is not a texture rotator.
bool PUTextureRotatorTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* affector = ownerOf<PUTextureRotator>(node);
    if (affector == nullptr) return false;
    const std::string& name = property->name;
    if (nameIs(name, "use_own_rotation", "tex_rot_use_own_rotation")) {
        bool flag = false;
        if (!readBool(compiler, property, &flag)) return false;
        affector->setUseOwnRotationSpeed(flag);
        return true;
    }
    const bool speed = nameIs(name, "rotation_speed", "tex_rot_speed");
    // Names that are neither property leave here, before an attribute is allocated that nobody
    // would own.
    if (!speed && !nameIs(name, "rotation", "tex_rot_rotation")) return false;
    PUDynamicAttribute* attribute = readFixedAttribute(compiler, property);
    if (attribute == nullptr) return false;
    // Either setter takes over the new attribute, so nothing is deleted here.
    if (speed) {
        affector->setRotationSpeed(attribute);
    } else {
        affector->setRotation(attribute);
    }
    return true;
}

// Reads the block form of the same two properties, matched by the block's class word. The
// attribute passes from the block to the rotator.
bool PUTextureRotatorTranslator::translateTypeObject(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* block = static_cast<PUObjectAbstractNode*>(node);
    auto* affector = ownerOf<PUTextureRotator>(node);
    if (affector == nullptr) return false;
    if (nameIs(block->cls, "rotation_speed", "tex_rot_speed")) {
        affector->setRotationSpeed(translateAttributeBlock(compiler, block));
        return true;
    }
    if (nameIs(block->cls, "rotation", "tex_rot_rotation")) {
        affector->setRotation(translateAttributeBlock(compiler, block));
        return true;
    }
    return false;
}

} // namespace tessera
